// The AI character: shuttles between its home point at the final machine and the store machine,
// fetching stored batteries and setting them down at the final machine for the player. Each leg
// takes GameConstants::AiCharacterSpeed seconds whatever the distance, with a 0.8 s pause at the
// store. Batteries change hands through trigger contacts: the home point must lie inside the
// final machine's volume, the store point inside the store's.
//
// Scene layout: the children of holder are the carry slots (one battery each, as its first child).
#pragma once

#include "platform/engine.h"

namespace game {

class IdleMachine;

class AICharacter : public engine::Component {
 public:
  engine::Ref<engine::Transform> nextPos;  // the home point in the scene; then the latest target
  engine::Ref<engine::Transform> holder;
  bool isMoving = false;

  void MoveToNextPos(engine::Transform* pos);
  void HoldBattery(engine::GameObject* battery);
  void PutBattery(IdleMachine* table);

  bool hasBattery() const { return hasBattery_; }
  int carried() const { return holderIndex; }
  engine::Transform* home() const { return startPos.get(); }

  void Start() override;

  static constexpr float kStorePause = 0.8f;
  static constexpr float kPickJump = 0.4f;
  static constexpr float kSetDownMove = 0.4f;

 private:
  void Face(const engine::Transform* point);
  engine::Ref<engine::Transform> startPos;
  bool hasBattery_ = false;
  int holderIndex = 0;
  bool warnedSlots_ = false;
};

}  // namespace game
