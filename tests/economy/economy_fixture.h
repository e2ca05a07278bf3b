// A fresh launch for the economy screens: the scripted primary ad SDK, whose adverts the test
// makes ready and pays by hand, the haptics simulator, and the real game scene (or a small scene
// of the test's own).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/max_ads_manager.h"
#include "economy/coin_system.h"
#include "economy/ui_manager.h"
#include "level/game_manager.h"
#include "platform/engine.h"
#include "platform/primary_ads.h"
#include "scenes/game_scene.h"
#include "scenes/game_screens.h"
#include "scenes/scenes.h"
#include "sdk/haptics_simulator.h"
#include "sdk/scripted_ads.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"

namespace economy_test {

class EconomyFixture : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    auto p = std::make_unique<sdk::ScriptedPrimaryAds>();
    primary = p.get();
    platform::PrimaryAds::Install(std::move(p));
    haptics = sdk::HapticsSimulator::Install();
    // Next-level loads land on empty scenes unless a test registers its own.
    engine::SceneManager::RegisterScene(game::GameManager::kRestartScene, "Restart", [] {});
    engine::SceneManager::RegisterScene(game::GameManager::kIdleScene, "Idle", [] {});
  }

  using Format = sdk::ScriptedPrimaryAds::Format;

  void StartAds() {
    game::MaxAdsManager::Instance()->InitializeMaxAds();
    primary->AnswerStarted();
  }
  // The primary SDK started, with a rewarded advert ready to show.
  void StartAdsWithRewarded() {
    StartAds();
    ReadyRewarded();
  }
  void ReadyRewarded() {
    primary->SetReady(Format::Rewarded, game::MaxAdsManager::Instance()->adUnitId);
  }
  void ReadyInterstitial() {
    primary->SetReady(Format::Interstitial, game::MaxAdsManager::Instance()->InterstitialadUnitId);
  }
  int Shows(Format format) const {
    return static_cast<int>(primary->CallsOf("Show", format).size());
  }
  // The rewarded advert on screen watched to the end: displayed, reward, hidden.
  void WatchRewarded() {
    primary->Displayed();
    primary->Reward();
    primary->Hidden();
  }
  // The rewarded advert on screen closed early: no reward.
  void CloseRewardedEarly() {
    primary->Displayed();
    primary->Hidden();
  }

  // The shipped game scene, entered and run for one frame.
  void EnterGame() {
    scenes::RegisterScenes();
    eng().LoadSceneNow(scenes::kGameScene);
    Frames(1);
  }

  game::UIManager& Ui() { return *game::UIManager::inst; }
  static bool Shown(const engine::Ref<engine::GameObject>& go) {
    return go && go->activeInHierarchy();
  }
  static engine::GameObject* Find(const char* name) { return engine::GameObject::Find(name); }
  static bool Visible(const char* name) {
    engine::GameObject* go = engine::GameObject::Find(name);
    return go && go->activeInHierarchy();
  }
  static bool Press(const char* name) { return engine::UI::PressButton(name); }
  static int Coins() { return game::GameConstants::Instance().Coins; }
  static std::string TextOf(const char* name) {
    engine::GameObject* go = engine::GameObject::Find(name);
    engine::Text* t = go ? go->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : "<no text " + std::string(name) + ">";
  }

  sdk::ScriptedPrimaryAds* primary = nullptr;
  std::shared_ptr<sdk::HapticsSimulator> haptics;
};

}  // namespace economy_test
