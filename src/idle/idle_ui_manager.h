// The idle scene's two panels (meta upgrades, more batteries) and the rewarded advert that
// grants more batteries.
#pragma once

#include <functional>

#include "platform/engine.h"

namespace game {

class IdleUIManager : public engine::Component {
 public:
  static engine::Ref<IdleUIManager> Instance;

  engine::Ref<engine::GameObject> upgradePanel;
  engine::Ref<engine::GameObject> moreBatteriesPanel;

  void ShowUpgradePanel();
  void HideUpgradePanel();
  void ShowMoreBatteryPanel();
  void HideMoreBatteryPanel();
  void HideAll();
  // Asks for a rewarded advert; its reward starts the more-batteries spawn.
  void AddMoreBatteries();

  void Awake() override;
  void OnDestroy() override;

 private:
  std::function<void()> moreBatteriesReward_;  // made once, reused for every request
};

}  // namespace game
