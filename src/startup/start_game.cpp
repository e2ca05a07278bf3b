/*
 * Decides at launch whether the policy panel or the loading scene comes next, from one stored
 * number. Start and AcceptButton share leaving_, which marks that a scene change has been asked
 * for.
 */
#include "startup/start_game.h"

#include "platform/preference_store.h"
#include "startup/startup_config.h"

namespace game {

void StartGame::Start() {
  if (ui_policyPanel) ui_policyPanel->SetActive(false);
  if (engine::Prefs::GetInt(kPolicyKey, 0) != 0) {
    // Set on this path too, so an accept press during the scene change neither stores anything nor
    // loads again.
    leaving_ = true;
    engine::SceneManager::LoadScene(kLoadingSceneIndex);
    return;
  }
  ShowPolicyPanel();
}

void StartGame::ShowPolicyPanel() {
  if (!ui_policyPanel) {
    // Without a panel the player could never go on. Nothing was accepted, so nothing is stored:
    // the next launch asks again.
    engine::Debug::LogWarning("The launch scene has no policy panel; going on to the game.");
    leaving_ = true;
    engine::SceneManager::LoadScene(kLoadingSceneIndex);
    return;
  }
  ui_policyPanel->SetActive(true);
}

void StartGame::AcceptButton() {
  if (leaving_) return;
  leaving_ = true;
  // Any nonzero value makes the next Start skip the panel; it is set before the scene change is
  // requested.
  engine::Prefs::SetInt(kPolicyKey, 1);
  engine::SceneManager::LoadScene(kLoadingSceneIndex);
}

void StartGame::VisitWebSite() {
  if (!IsWebAddress(privacyPolicyUrl)) {
    engine::Debug::LogWarning("The privacy-policy address \"" +
                              engine::EscapeForLog(privacyPolicyUrl) +
                              "\" is not a web address; nothing is opened.");
    return;
  }
  engine::Application::OpenURL(privacyPolicyUrl);
}

}  // namespace game
