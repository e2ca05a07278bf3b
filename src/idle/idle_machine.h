// A machine of the idle scene. A relay machine holds an arriving battery 2 s (charging it when it
// is a filler) and sends it on to nextPos inside the next machine's volume; the store machine
// shelves batteries for the AI character; the final machine takes the AI character's batteries
// and hands them to the player one every 0.3 s while the player stands there.
//
// Store and final machine: the children of nextPos are the machine slots, used in turn.
#pragma once

#include "platform/engine.h"

namespace game {

class IdleMachine : public engine::Component {
 public:
  engine::Ref<engine::Transform> nextPos;
  bool isFiller = false;
  bool isStore = false;
  bool isFinal = false;
  int childIndex = 0;  // batteries set down here so far

  // World position of the machine slot the next battery goes to (advances nothing); the machine's
  // own position when it has no slots.
  engine::Vector3 NextSlotPosition() const;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  static constexpr float kRelayHold = 2.0f;
  static constexpr float kRelayMove = 2.0f;
  static constexpr float kShelveMove = 0.5f;
  static constexpr float kPickInterval = 0.3f;

 private:
  engine::Routine MoveToNext(engine::Ref<engine::GameObject> tempObj);
  engine::Routine StartPickingBattery();
  bool picking = false;
};

}  // namespace game
