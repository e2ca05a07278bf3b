/*
 * Runs the character's round trip and its stack of carried batteries. MoveToNextPos starts a trip
 * only when the character is neither moving nor carrying; HoldBattery fills the slots on the way,
 * and PutBattery empties them at a machine. isMoving covers the trip and hasBattery_ the load, and
 * each is cleared on its own, so a new trip has to wait for both.
 */
#include "idle/ai_character.h"

#include <string>
#include <vector>

#include "idle/idle_machine.h"
#include "idle/idle_manager.h"
#include "platform/tween.h"
#include "state/game_constants.h"

namespace game {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
namespace tw = engine::tween;

// The machine to face is the parent of point; without a parent the character keeps its heading.
void AICharacter::Face(const Transform* point) {
  const Transform* machine = point ? point->parent() : nullptr;
  if (!machine) return;
  // Turn about the vertical only: a machine higher or lower than the character must not tilt it.
  Vector3 at = machine->position();
  at.y = transform().position().y;
  // LookAt needs a direction, and a machine straight above or below leaves none once the heights
  // are levelled.
  if (Vector3 d = at - transform().position(); glm::dot(d, d) > 1e-8f) transform().LookAt(at);
}

void AICharacter::Start() {
  startPos = nextPos;
  Face(nextPos.get());
}

void AICharacter::MoveToNextPos(Transform* pos) {
  engine::Debug::Log("Start Moving ");
  // The target is stored even when the trip is refused below. Home is not affected, because Start
  // copied it to startPos.
  nextPos = pos;
  if (!pos || isMoving || hasBattery_) return;
  isMoving = true;
  Face(pos);
  const float leg = GameConstants::Instance().AiCharacterSpeed;
  // The callbacks run seconds later, when the character may be gone, so they hold a Ref and look
  // it up again.
  engine::Ref<AICharacter> self(this);
  Transform* home = startPos.get();
  tw::Sequence trip = tw::NewSequence().SetTarget(*this);
  trip.Append(tw::Move(transform(), pos->position(), leg)).AppendInterval(kStorePause);
  trip.AppendCallback([self] {
    if (AICharacter* live = self.get()) live->Face(live->startPos.get());
  });
  if (home) trip.Append(tw::Move(transform(), home->position(), leg));
  trip.OnComplete([self] {
    if (AICharacter* live = self.get()) live->isMoving = false;
  });
}

void AICharacter::HoldBattery(GameObject* battery) {
  Transform* slots = holder.get();
  if (!battery || !slots || slots->childCount() == 0) {
    engine::Debug::LogWarning("The AI character has no carry slots; it cannot take a battery.");
    return;
  }
  hasBattery_ = true;
  tw::KillTweensOf(*battery);
  int index = holderIndex;
  // With 3 slots the fourth battery has index 3 and goes to slot 2, while holderIndex still rises
  // to 4, so carried() counts it too.
  if (index >= slots->childCount()) {
    // More batteries than slots: stack the rest on the last slot rather than drop them.
    if (!warnedSlots_)
      engine::Debug::LogWarning(
          "The AI character carries more batteries than it has carry slots (" +
          std::to_string(slots->childCount()) + ").");
    warnedSlots_ = true;
    index = slots->childCount() - 1;
  }
  Transform* slot = slots->children()[static_cast<size_t>(index)];
  battery->transform().SetParent(slot, true);
  ++holderIndex;
  engine::Ref<GameObject> handle(battery);
  tw::LocalJump(battery->transform(), Vector3(0, 0, 0), 0.1f, 1, kPickJump).OnComplete([handle] {
    if (GameObject* b = handle.get()) b->transform().SetLocalPosition(Vector3(0, 0, 0));
  });
}

void AICharacter::PutBattery(IdleMachine* table) {
  if (!table) return;
  engine::Debug::Log("Child Index  " + std::to_string(table->childIndex));
  if (!hasBattery_) return;
  IdleManager* manager = IdleManager::Instance.get();
  if (Transform* slots = holder.get()) {
    // The loops walk copies of the child lists, because SetParent(nullptr) below takes batteries
    // out of a slot while it is being walked.
    for (Transform* slot : std::vector<Transform*>(slots->children())) {
      // Each slot holds one battery; a slot that had to take extras gives them all up, in order.
      for (Transform* held : std::vector<Transform*>(slot->children())) {
        GameObject& battery = held->gameObject();
        tw::KillTweensOf(battery);
        // The position is read before childIndex rises; the next battery then gets the following
        // slot.
        tw::Move(battery.transform(), table->NextSlotPosition(), kSetDownMove);
        ++table->childIndex;
        if (manager) manager->ClearBattery(&battery);
        battery.transform().SetParent(nullptr, true);
      }
    }
  }
  holderIndex = 0;
  hasBattery_ = false;
}

}  // namespace game
