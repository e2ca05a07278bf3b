// The idle scene's pool of batteries and cash bundles. It makes poolCount of each when the scene
// loads, hands out any that is switched off (making a new one when all are in use, for good), and
// takes objects back a moment later so their last jump can finish on screen.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace game {

class ObjectPool : public engine::Component {
 public:
  static engine::Ref<ObjectPool> _instance;

  // ---- scene configuration ----
  engine::Template prefabBattery;  // carries the battery component
  engine::Template prefabCash;
  int poolCount = 20;

  // ---- state: every object ever made, in making order ----
  std::vector<engine::Ref<engine::GameObject>> pooledBatteries;
  std::vector<engine::Ref<engine::GameObject>> pooledCash;

  // A switched-off battery tagged "Battery"; the caller places it and switches it on.
  engine::GameObject* GetPooledBattery();
  // A free cash bundle; the caller places it and switches it on.
  engine::GameObject* GetPooledCash();
  // Switched off (and back under the pool) 0.5 s / 0.15 s later.
  void ReturnPooledBattery(engine::GameObject* returnedObject);
  void ReturnPooledCash(engine::GameObject* returnedObject);
  void PoolObjects();

  void Awake() override;
  void OnDestroy() override;

  static constexpr float kBatteryScale = 0.06f;
  static constexpr float kBatteryReturnDelay = 0.5f;
  static constexpr float kCashReturnDelay = 0.15f;

 private:
  engine::GameObject* MakeBattery();
  engine::GameObject* MakeCash();
  engine::Routine FalseBatteryObject(engine::Ref<engine::GameObject> tempObj);
  engine::Routine FalseCashObject(engine::Ref<engine::GameObject> tempObj);
};

}  // namespace game
