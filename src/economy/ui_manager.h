// The panel switcher of the game scene: turns the screens on and off as a run goes from the
// start screen to play, completion and the rocket-unlock screen, and carries the start screen's
// internet check. Every field but inst is a scene reference.
#pragma once

#include "platform/engine.h"

namespace game {

class UIManager : public engine::Component {
 public:
  static engine::Ref<UIManager> inst;

  engine::Ref<engine::GameObject> startPanel;
  engine::Ref<engine::GameObject> completePanel;
  engine::Ref<engine::GameObject> upgradePanel;
  engine::Ref<engine::GameObject> settingPanel;
  engine::Ref<engine::GameObject> gamePlayPanel;
  engine::Ref<engine::GameObject> internetPanel;
  engine::Ref<engine::GameObject> boosterBtn;
  engine::Ref<engine::GameObject> extraBatteryPanel;
  engine::Ref<engine::GameObject> rocketUpgradePopup;
  engine::Ref<engine::GameObject> rocketUnlockPanel;

  // Hides every screen but the extras panel and the unlock screen, and the booster button.
  void HideAll();
  void ShowStartPanel();
  void HideStartPanel();
  void ShowGamePanel();
  void HideGamePanel();
  void CheckConnection();
  void ShowNoInternetPanel();
  void HideNoInternetPanel();
  void ShowCompletePanel();
  void HideCompletePanel();
  void ShowUpgradePanel();
  void HideUpgradePanel();
  void ShowSettingPanel();
  void HideSettingPanel();
  void ShowBoosterBtn();
  void HideBoosterBtn();
  void ShowExtrasPanel();
  void HideExtrasPanel();

  void Awake() override;
  void OnDestroy() override;

  // Shows or hides a referenced object; a reference the scene left empty is skipped.
  static void SetShown(const engine::Ref<engine::GameObject>& object, bool shown);
};

}  // namespace game
