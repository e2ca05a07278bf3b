/*
 * A pick-up accepts only objects tagged Body, and its effect on the chain is immediate: one cell
 * is added through the player. The hop that follows is only for show, and disabling the pick-up
 * ends its tweens.
 */
#include "level/cell.h"

#include "level/battery.h"
#include "level/player_controller.h"
#include "platform/haptics.h"
#include "platform/tween.h"

namespace game {

namespace tween = engine::tween;

void Cell::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& go = other.gameObject();
  if (!go.CompareTag("Body")) return;
  if (engine::Collider* own = GetComponent<engine::Collider>()) {
    if (!own->enabled()) return;  // a second battery in the same step
    own->SetEnabled(false);
  }
  followTarget = &go.transform();
  target = transform().childCount() > 0 ? transform().GetChild(0) : nullptr;

  Battery* battery = go.GetComponent<Battery>();
  PlayerController* pc = battery ? battery->Player.get() : nullptr;
  // The touching object may give no player, so the scene is searched; without one the cell still
  // hops but charges nothing.
  if (!pc) pc = engine::FindObjectOfType<PlayerController>();
  if (pc) pc->AddCellToCurrentBattery();

  if (engine::Transform* cell = target.get()) {
    Battery* current = pc ? pc->currentBattery.get() : nullptr;
    if (current) cell->SetParent(&current->transform());
    // The jump ends half a second later, when the cell may be gone, so the callback holds a Ref.
    engine::Ref<engine::Transform> shown = cell;
    tween::LocalJump(*cell, {0, 0.5f, 0}, 4.0f, 1, 0.5f).OnComplete([shown] {
      if (engine::Transform* t = shown.get()) t->gameObject().SetActive(false);
    });
    tween::LocalRotate(*cell, {0, 0, 0}, 0.3f);
  }
  platform::Haptics::Play(platform::HapticType::RigidImpact);
}

void Cell::OnDisable() {
  tween::KillTweensOf(gameObject(), true);
  if (engine::Transform* cell = target.get()) tween::KillTweensOf(*cell, true);
}

}  // namespace game
