// The coin counter of the game scene: the one way the scene earns and spends coins, shown in the
// short number format, and a fixed pool of coin pictures that fly into the counter on payouts.
//
// Scene layout it relies on: m_cashText's parent is the counter group; the group's child 0 is
// the coin icon (shaken as coins arrive) and child 1 the point AnimateCoins flies to.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

namespace game {

class CoinSystem : public engine::Component {
 public:
  static engine::Ref<CoinSystem> Instance;

  // ---- scene configuration ----
  engine::Ref<engine::Text> m_cashText;
  engine::Template m_CoinPref;
  int coinsCount = 15;
  // How far a coin scatters (world units) before it flies; the game screens widen it to suit
  // their canvas.
  float scatterX = 0.5f;
  float scatterY = 0.3f;

  // ---- state ----
  std::vector<engine::Ref<engine::GameObject>> coins;  // the pool, in creation order
  engine::Ref<engine::GameObject> tempObj;

  // Adds x to the saved balance (never below 0, never wrapping) and refreshes the counter of the
  // registered instance. Static because the balance lives in the game state: a purchase made
  // while no counter is on screen still costs its price. Does not save.
  static void UpdateCoins(int x);
  // The short number format: 998, 0.9k, 1k, 1.1k, 12.3k, 0.9M, 2.1B ...
  static std::string ScoreShow(int p_coins);

  // Flies one pooled coin from _Pos (world space) to the counter's target point; credits nothing.
  void AnimateCoins(engine::Vector3 _Pos);
  // Flies one pooled coin, starting at double size, to the icon; credits 10 coins on arrival.
  void AnimateParkCoins(engine::Vector3 _Pos);
  // The first pooled coin that is not in flight (switched off itself, whatever its parents), or
  // nullptr when all are.
  engine::GameObject* GetCoin();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void PoolCoins();
  engine::Transform* Group() const;
  engine::Transform* GroupChild(int index) const;
  // The arrival beat shared by both flights: the coin's own shake and a light haptic.
  static void Arrive(engine::Transform& coin);
};

}  // namespace game
