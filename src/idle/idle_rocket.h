// The idle rocket: takes the batteries the player carries, one every 0.2 s, until its count is
// reached; then it flies, lays cash bundles into its cash slots and, when the player comes to
// collect them, pays 3 coins a bundle (newest first) and gets ready again with a new count.
//
// Scene layout: the children of cashPos are the cash slots (one bundle each, as its child; at
// least 16); batteryText's parent is the count sign; rocketAnimator has the bool "Fly".
#pragma once

#include "platform/engine.h"

namespace game {

class IdleRocket : public engine::Component {
 public:
  // ---- scene configuration ----
  engine::Ref<engine::GameObject> rocket;
  engine::Ref<engine::GameObject> cashPos;
  engine::Ref<engine::TextMesh> batteryText;
  engine::Ref<engine::Animator> rocketAnimator;

  // ---- state ----
  int batteryCount = 2;  // batteries still needed before the flight
  int cashIndex = 0;     // bundles laid out and not yet collected; the next slot to fill

  bool isReady() const { return isReady_; }
  int rewardCash() const { return rewardCash_; }
  void FlyRocket();

  void OnEnable() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  static constexpr int kCoinsPerBundle = 3;

 private:
  engine::Routine FillRocket();
  engine::Routine Flying();
  engine::Routine CashToPlayer(engine::Ref<engine::Transform> _playerCash);
  void ShowCount();
  void SetFly(bool fly);
  int SlotCount() const;
  engine::Transform* CountSign() const;

  bool inTrigger = false;
  bool isReady_ = true;
  int rewardCash_ = 0;
  engine::Ref<engine::Transform> cashObj;
};

}  // namespace game
