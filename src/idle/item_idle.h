// A station of the idle scene: a locked piece with a price. While the player stands on it coins
// drain into it in shrinking instalments until it is paid, then it unlocks; an advert station
// fills the same way without taking coins and unlocks through a rewarded advert. Its remaining
// price reaches the saved list through the idle manager.
//
// The station object carries a trigger collider (on while locked) and its child 0 is where
// GenerateCash throws bundles to.
#pragma once

#include "platform/engine.h"

namespace game {

class ItemIdle : public engine::Component {
 public:
  // ---- scene configuration ----
  engine::Ref<engine::GameObject> objToUnlock;
  engine::Ref<engine::GameObject> objBefore;
  engine::Ref<engine::Image> imageToFill;
  engine::Ref<engine::Text> priceText;
  engine::Ref<engine::GameObject> adBtn;
  bool withAd = false;
  int totalPrice = 100;
  engine::Ref<engine::ParticleSystem> confetiParticle;

  // ---- state ----
  bool unlocked = false;
  int itemPrice = 100;  // 0 or less: paid
  bool inTrigger = false;

  void UpdateUI();
  void GenerateCash();

  void OnEnable() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  // The instalment the player pays next towards `price` from a balance of `coins`.
  static int Instalment(int price, int coins);
  // The price the saved list keeps for this station. An advert station is paid only by its
  // advert's reward: filled but still locked, it is saved at its full price, which is what
  // stepping off it gives too, so a later visit does not find it unlocked for nothing.
  int SavedPrice() const { return withAd && !unlocked && itemPrice <= 0 ? totalPrice : itemPrice; }

 private:
  void ActivateObject();
  void UnlockObject();
  engine::Routine UnlockingItem();
  void SetCollider(bool on);
};

}  // namespace game
