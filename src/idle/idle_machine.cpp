/*
 * Reacts to tagged bodies entering the machine's volume, choosing the branch by tag and by the
 * isStore and isFinal flags. Batteries are relayed or shelved here, while hand-overs to the AI
 * character and the player go through IdleManager, which keeps the lists.
 */
#include "idle/idle_machine.h"

#include "idle/idle_manager.h"
#include "level/battery.h"
#include "platform/tween.h"

namespace game {

using engine::GameObject;
namespace tw = engine::tween;

// childIndex wraps over the slots: with 4 slots, index 5 goes to slot 1. Callers raise childIndex
// themselves, after reading the position.
engine::Vector3 IdleMachine::NextSlotPosition() const {
  engine::Transform* slots = nextPos.get();
  if (!slots || slots->childCount() == 0) return transform().position();
  return slots->children()[static_cast<size_t>(childIndex % slots->childCount())]->position();
}

void IdleMachine::OnTriggerEnter(engine::Collider& other) {
  GameObject& go = other.gameObject();
  IdleManager* manager = IdleManager::Instance.get();
  if (go.CompareTag("Battery") && !isStore) {
    StartCoroutine(MoveToNext(&go));
  } else if (go.CompareTag("Battery") && isStore) {
    // Without the tag the battery is not shelved a second time, and it starts no relay move when
    // the AI character carries it into the final machine.
    go.tag = "Untagged";
    tw::KillTweensOf(go);
    tw::Move(go.transform(), NextSlotPosition(), kShelveMove);
    ++childIndex;
    if (manager) manager->AddBatteryInStore(&go);
  } else if (go.CompareTag("AI") && isStore) {
    if (manager) manager->AiCollectBattery();
  } else if (go.CompareTag("AI") && isFinal) {
    if (manager) manager->PlaceBattery(this);
  } else if (go.CompareTag("Player") && isFinal && childIndex > 0 && !picking) {
    picking = true;
    StartCoroutine(StartPickingBattery());
  }
}

void IdleMachine::OnTriggerExit(engine::Collider& other) {
  if (other.CompareTag("Player") && isFinal) picking = false;
}

engine::Routine IdleMachine::MoveToNext(engine::Ref<GameObject> tempObj) {
  co_await engine::Seconds(kRelayHold);
  // The battery may have been destroyed during the hold, so the Ref is looked up only now.
  GameObject* battery = tempObj.get();
  if (!battery) co_return;
  if (isFiller)
    if (Battery* b = battery->GetComponent<Battery>()) b->FullBattery();
  if (engine::Transform* next = nextPos.get())
    tw::Move(battery->transform(), next->position(), kRelayMove);
}

engine::Routine IdleMachine::StartPickingBattery() {
  while (true) {
    // The wait comes first, so the first battery arrives 0.3 s after contact rather than at once.
    co_await engine::Seconds(kPickInterval);
    if (IdleManager* manager = IdleManager::Instance.get()) manager->PickBattery();
    if (!picking) co_return;
  }
}

}  // namespace game
