// A fresh launch with scripted ad SDKs, recording analytics sinks and the two managers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ads/admob_ads_manager.h"
#include "ads/ads_config.h"
#include "ads/max_ads_manager.h"
#include "analytics/ad_analytics.h"
#include "sdk/analytics_simulators.h"
#include "sdk/install_ad_sdks.h"
#include "sdk/scripted_sdks.h"
#include "startup/data.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"

namespace ads_test {

using PFormat = sdk::ScriptedPrimaryAds::Format;
using SFormat = platform::SecondaryAdFormat;

class AdsFixture : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    recorder = std::make_shared<sdk::EventRecorder>();
    sdk::ScriptedAdSdks ads = sdk::InstallScriptedAdSdks();
    primary = ads.primary;
    secondary = ads.secondary;
    platform::AppAnalytics::Install(std::make_unique<sdk::ScriptedAppAnalytics>(recorder));
    auto game = std::make_unique<sdk::GameplayAnalyticsSimulator>(recorder);
    game->Initialize();
    platform::GameplayAnalytics::Install(std::move(game));
    auto attribution = std::make_unique<sdk::AttributionSimulator>(recorder);
    attribution->Initialize();
    platform::Attribution::Install(std::move(attribution));
    SetAppAnalyticsReady(true);
  }

  // The app analytics SDK's dependency check has passed (or not).
  static void SetAppAnalyticsReady(bool ready) { game::Data::firebaseLoaded = ready; }

  game::MaxAdsManager& Max() { return *game::MaxAdsManager::Instance(); }
  game::AdmobAdsManager& Admob() { return *game::AdmobAdsManager::Instance(); }
  const game::AdsConfig& Settings() { return game::AdsConfig::Current(); }

  // The primary SDK started, with the formats set up and their first loads asked for.
  void StartPrimary() {
    Max().InitializeMaxAds();
    primary->AnswerStarted();
  }
  // The secondary manager's first rewarded and interstitial loads asked for.
  void StartSecondary() {
    secondary->AnswerStarted();
    Admob().InitializeAdmobAds();
  }

  std::vector<sdk::Json> AdEvents() const {
    std::vector<sdk::Json> out;
    for (const auto& e : recorder->Of("game_analytics"))
      if (e["kind"] == "ad") out.push_back(e);
    return out;
  }
  std::vector<sdk::Json> RevenueRecords() const {
    std::vector<sdk::Json> out;
    for (const auto& e : recorder->Of("attribution"))
      if (e["kind"] == "ad_revenue") out.push_back(e);
    return out;
  }

  std::shared_ptr<sdk::EventRecorder> recorder;
  sdk::ScriptedPrimaryAds* primary = nullptr;
  sdk::ScriptedSecondaryAds* secondary = nullptr;
};

}  // namespace ads_test
