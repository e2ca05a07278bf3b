// A fresh launch for the economy screens: a scripted primary ad SDK whose rewarded adverts the
// test loads and pays by hand, the haptics simulator, and the real game scene (or a small scene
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
#include "state/game_constants.h"
#include "support/game_fixture.h"

namespace economy_test {

// The primary ad SDK as a test drives it: it starts, loads and shows only when told, and tells
// the game what happened through the real notifications, one advert id per shown advert.
class ScriptedPrimary final : public platform::PrimaryAds {
 public:
  enum Format { Interstitial, Rewarded, AppOpen };

  void SetSdkKey(const std::string&) override {}
  void SetUserId(const std::string&) override {}
  void SetHasUserConsent(bool) override {}
  void SetDoNotSell(bool) override {}
  void InitializeSdk() override { ++initializeCalls; }
  bool IsInitialized() const override { return started; }

  void LoadInterstitial(const std::string&) override {}
  bool IsInterstitialReady(const std::string&) const override { return ready[Interstitial]; }
  uint64_t ShowInterstitial(const std::string& unit) override { return Show(Interstitial, unit); }
  void LoadRewardedAd(const std::string&) override {}
  bool IsRewardedAdReady(const std::string&) const override { return ready[Rewarded]; }
  uint64_t ShowRewardedAd(const std::string& unit) override { return Show(Rewarded, unit); }
  void LoadAppOpenAd(const std::string&) override {}
  bool IsAppOpenAdReady(const std::string&) const override { return ready[AppOpen]; }
  uint64_t ShowAppOpenAd(const std::string& unit) override { return Show(AppOpen, unit); }
  void CreateBanner(const std::string&, platform::PrimaryBannerPosition) override {}
  void SetBannerBackgroundColor(const std::string&, engine::Color) override {}
  void ShowBanner(const std::string&) override {}
  void HideBanner(const std::string&) override {}
  void DestroyBanner(const std::string&) override {}

  // ---- answers ----
  void AnswerStarted() {
    started = true;
    events().sdkInitialized.Invoke();
  }
  // The rewarded advert on screen was watched to the end: displayed, reward, hidden.
  void WatchRewarded() {
    platform::PrimaryAdInfo info = onScreen;
    events().rewarded.displayed.Invoke(info);
    events().rewarded.rewardReceived.Invoke(platform::PrimaryReward{"coins", 1}, info);
    events().rewarded.hidden.Invoke(info);
  }
  // The rewarded advert on screen was closed early: no reward.
  void CloseRewardedEarly() {
    platform::PrimaryAdInfo info = onScreen;
    events().rewarded.displayed.Invoke(info);
    events().rewarded.hidden.Invoke(info);
  }

  bool started = false;
  int initializeCalls = 0;
  bool ready[3] = {false, false, false};
  int shows[3] = {0, 0, 0};
  platform::PrimaryAdInfo onScreen;

 private:
  uint64_t Show(Format format, const std::string& unit) {
    if (!ready[format]) return 0;
    ready[format] = false;
    ++shows[format];
    onScreen = {};
    onScreen.adId = ++lastId_;
    onScreen.adUnitIdentifier = unit;
    onScreen.format = format == Rewarded       ? "REWARDED"
                      : format == Interstitial ? "INTER"
                                               : "APPOPEN";
    return onScreen.adId;
  }
  uint64_t lastId_ = 0;
};

class EconomyFixture : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    auto p = std::make_unique<ScriptedPrimary>();
    primary = p.get();
    platform::PrimaryAds::Install(std::move(p));
    haptics = sdk::HapticsSimulator::Install();
    // Next-level loads land on empty scenes unless a test registers its own.
    engine::SceneManager::RegisterScene(game::GameManager::kRestartScene, "Restart", [] {});
    engine::SceneManager::RegisterScene(game::GameManager::kIdleScene, "Idle", [] {});
  }

  // The primary SDK started, with a rewarded advert ready to show.
  void StartAdsWithRewarded() {
    game::MaxAdsManager::Instance()->InitializeMaxAds();
    primary->AnswerStarted();
    primary->ready[ScriptedPrimary::Rewarded] = true;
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

  ScriptedPrimary* primary = nullptr;
  std::shared_ptr<sdk::HapticsSimulator> haptics;
};

}  // namespace economy_test
