/*
 * Each trigger contact either moves one attached battery into the next socket or, with no socket
 * left, switches the animation on. childIndex is both the number taken and the next socket's
 * index, so it advances only after RemoveFromStack succeeds. The contact that fills the last
 * socket returns early, leaving the animation to a later contact.
 */
#include "level/robot.h"

#include "level/battery.h"
#include "level/player_controller.h"
#include "level/player_movement.h"
#include "platform/tween.h"
#include "state/game_constants.h"

namespace game {

namespace tween = engine::tween;

void Robot::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& go = other.gameObject();
  engine::Transform* sockets = socket.get();
  const int count = sockets ? sockets->childCount() : 0;
  Battery* battery = go.CompareTag("Body") ? go.GetComponent<Battery>() : nullptr;
  if (battery && battery->isAttached && childIndex < count) {
    if (!battery->RemoveFromStack()) return;  // the head stays with the player
    engine::Transform& t = go.transform();
    t.SetParent(sockets->GetChild(childIndex));
    // Needs the new parent first: local zero is then the socket's own origin.
    tween::LocalJump(t, {0, 0, 0}, 2.0f, 1, 0.6f);
    tween::LocalRotate(t, {180, 0, 90}, 0.6f);
    const float level = static_cast<float>(GameConstants::Instance().currentBatteryIndex);
    // Height follows the current battery index: index 2 gives 0.7 + 0.2 = 0.9.
    tween::Scale(t, {0.7f, 0.7f + 0.1f * level, 0.7f}, 0.4f);
    ++childIndex;
    PlayerController* pc = battery->Player.get();
    if (!pc) pc = engine::FindObjectOfType<PlayerController>();
    if (PlayerMovement* move = pc ? pc->GetComponent<PlayerMovement>() : nullptr)
      move->playerSpeed = 3;
    return;
  }
  if (childIndex >= count)
    if (engine::Animation* anim = GetComponent<engine::Animation>()) anim->SetEnabled(true);
}

}  // namespace game
