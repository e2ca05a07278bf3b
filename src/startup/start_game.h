// The launch gate of the launch scene. A first launch (no "policy" in the preference store)
// shows the policy panel and waits for its accept control; once accepted, later launches go
// straight on to the loading scene.
#pragma once

#include <string>

#include "platform/engine.h"

namespace game {

inline constexpr int kLoadingSceneIndex = 1;

class StartGame : public engine::Component {
 public:
  // ---- scene configuration ----
  engine::Ref<engine::GameObject> ui_policyPanel;
  // The page the link control opens (from the start-up settings).
  std::string privacyPolicyUrl;

  static constexpr const char* kPolicyKey = "policy";

  void Start() override;
  // The panel's accept control: remembers the acceptance and goes on to the loading scene.
  void AcceptButton();
  // The panel's link control: the privacy-policy page in the device's browser.
  void VisitWebSite();

 private:
  void ShowPolicyPanel();
  bool leaving_ = false;  // a second press while the scene changes loads nothing more
};

}  // namespace game
