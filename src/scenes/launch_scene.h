// The launch scene (build index 0): the persistent services (start-up manager, event sender,
// remote configuration), the title screen and the launch gate with its policy panel.
#pragma once

namespace scenes {

inline constexpr int kLaunchScene = 0;

// Object names the panel's controls answer to (UI::PressButton).
inline constexpr const char* kPolicyPanelName = "PolicyPanel";
inline constexpr const char* kAcceptButtonName = "AcceptButton";
inline constexpr const char* kPrivacyPolicyButtonName = "PrivacyPolicyButton";

// Builds the scene into the current scene load (the registered builder of index 0).
void BuildLaunchScene();

}  // namespace scenes
