/*
 * Runs the managers against simulated ad networks that load, show and close adverts by themselves
 * as time passes, so the tests wait for states instead of answering calls. Each test installs its
 * simulators from a profile first and starts the managers afterwards. The profile sets the seed,
 * the fill behaviour and the durations, which makes a run repeatable. The results are read from
 * the simulators' overlays and banner, the GameConstants flags, the log and the analytics
 * recorder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ads_fixture.h"
#include "engine/ui.h"
#include "sdk/primary_ads_simulator.h"
#include "sdk/secondary_ads_simulator.h"
#include "state/save_data_progress.h"

namespace ads_test {
namespace {

using game::GameConstants;
using sdk::AdNetworkProfile;

class SimulatedNetworksTest : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    InstallAnalytics();
  }
  // Kept apart from SetUp because the tests that call Relaunch run it again afterwards. It makes a
  // new recorder each time, so events from the previous launch are no longer seen through this
  // member.
  void InstallAnalytics() {
    recorder = std::make_shared<sdk::EventRecorder>();
    platform::AppAnalytics::Install(std::make_unique<sdk::ScriptedAppAnalytics>(recorder));
    auto game = std::make_unique<sdk::GameplayAnalyticsSimulator>(recorder);
    game->Initialize();
    platform::GameplayAnalytics::Install(std::move(game));
    auto attribution = std::make_unique<sdk::AttributionSimulator>(recorder);
    attribution->Initialize();
    platform::Attribution::Install(std::move(attribution));
    game::Data::firebaseLoaded = true;
  }
  // Shortens the adverts so that a test need not sit through full durations. It works on its own
  // copy, leaving the fill behaviour and the seed as the caller chose them.
  static AdNetworkProfile Quick(AdNetworkProfile p) {
    p.interstitialSeconds = 0.5f;
    p.rewardedSeconds = 2.0f;
    p.autoCloseSeconds = 0.1f;
    return p;
  }
  // Ownership moves to the platform layer and the caller keeps a plain pointer, which is good only
  // while this simulator stays installed. Installing another or resetting for a launch ends its
  // use.
  sdk::PrimaryAdsSimulator* InstallPrimary(const AdNetworkProfile& p) {
    auto sim = std::make_unique<sdk::PrimaryAdsSimulator>(p);
    auto* raw = sim.get();
    platform::PrimaryAds::Install(std::move(sim));
    return raw;
  }
  sdk::SecondaryAdsSimulator* InstallSecondary(const AdNetworkProfile& p) {
    auto sim = std::make_unique<sdk::SecondaryAdsSimulator>(p);
    auto* raw = sim.get();
    platform::SecondaryAds::Install(std::move(sim));
    return raw;
  }
  // The start routine's steps for both SDKs.
  void StartManagers() {
    game::MaxAdsManager::Instance()->InitializeMaxAds();
    // The secondary manager is set up inside the start callback, since it asks for its first loads
    // there and the SDK has to be running by then. The flag is raised before those loads.
    platform::SecondaryAds::Get().Start([] {
      GameConstants::isAdmobInitialized = true;
      game::AdmobAdsManager::Instance()->InitializeAdmobAds();
    });
  }

  // Twenty interstitial loads, each shown when it filled, against a fresh primary simulator:
  // every notification with its frame.
  std::vector<std::string> Trace(const AdNetworkProfile& profile) {
    sdk::PrimaryAdsSimulator* sim = InstallPrimary(Quick(profile));
    std::vector<std::string> trace;
    auto note = [&](const std::string& what) {
      // The frame number is part of each entry, so two traces are equal only if the same things
      // happened at the same frames, not merely in the same order.
      trace.push_back(std::to_string(engine::Time::frameCount()) + " " + what);
    };
    // Subscribed before Start, so that the start notification is part of the trace.
    auto& e = sim->events();
    e.started.Subscribe([&] { note("started"); });
    e.interstitial.loaded.Subscribe([&](const platform::PrimaryAdInfo& info) {
      char revenue[32];
      // Nine fixed decimals turn the revenue into text, so a different amount also makes two
      // traces differ.
      std::snprintf(revenue, sizeof revenue, "%.9f", info.revenue);
      note("loaded " + info.network + " " + revenue);
    });
    e.interstitial.loadFailed.Subscribe(
        [&](const std::string&, const platform::PrimaryAdError&) { note("load failed"); });
    e.interstitial.displayed.Subscribe([&](const platform::PrimaryAdInfo&) { note("displayed"); });
    e.interstitial.displayFailed.Subscribe(
        [&](const platform::PrimaryAdError&, const platform::PrimaryAdInfo&) {
          note("display failed");
        });
    e.interstitial.hidden.Subscribe([&](const platform::PrimaryAdInfo&) { note("hidden"); });
    sim->SetKey(game::AdsConfig::Current().MaxSDK_Key);
    sim->Start();
    EXPECT_TRUE(RunUntil([&] { return sim->IsStarted(); }));
    // Entries begin with a frame number, so the last one is recognised by its end. The leading
    // space in the suffixes keeps whole words apart.
    auto ends = [&](const char* suffix) {
      return !trace.empty() && trace.back().ends_with(suffix);
    };
    for (int i = 0; i < 20; ++i) {
      size_t before = trace.size();
      sim->Load(platform::PrimaryFormat::Interstitial, "unit");
      EXPECT_TRUE(RunUntil([&] { return trace.size() > before; }));
      // A failed load leaves nothing to show, so that round ends here and the next one asks again.
      if (!sim->IsReady(platform::PrimaryFormat::Interstitial, "unit")) continue;
      sim->Show(platform::PrimaryFormat::Interstitial, "unit");
      // A show ends in one of two ways, and waiting for either keeps the next load from starting
      // while an advert is still up.
      EXPECT_TRUE(RunUntil([&] { return ends(" hidden") || ends(" display failed"); }));
    }
    platform::PrimaryAds::ResetForLaunch();  // the handlers above hold this frame's locals
    return trace;
  }
  // Cuts off the frame number and compares the beginning of the rest, since \"loaded\" is followed
  // by network and revenue. The words do not overlap: \"load failed\" is not counted as
  // \"loaded\", nor \"display failed\" as \"displayed\".
  static int Count(const std::vector<std::string>& trace, const std::string& what) {
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const std::string& s) {
      return s.substr(s.find(' ') + 1).starts_with(what);
    }));
  }

  std::shared_ptr<sdk::EventRecorder> recorder;
};

struct ProfileCase {
  const char* name;
  AdNetworkProfile profile;
  // GoogleTest finds this when it prints a parameter, so a failure names the profile instead of
  // dumping the bytes of the struct.
  friend void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }
};

class ProfileTest : public SimulatedNetworksTest,
                    public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileTest, TheSameSeedGivesTheSameRunAndTheProfileItsKindOfRun) {
  const AdNetworkProfile profile = GetParam().profile;
  const std::vector<std::string> first = Trace(profile);
  // The second run needs a fresh launch because the entries hold frame numbers; continuing in the
  // same launch would shift every one of them.
  Relaunch();
  InstallAnalytics();
  EXPECT_EQ(Trace(profile), first);

  const std::string name = GetParam().name;
  if (name == "AlwaysFill") {
    EXPECT_EQ(Count(first, "loaded"), 20);
    EXPECT_EQ(Count(first, "hidden"), 20);
    EXPECT_EQ(Count(first, "display failed"), 0);
  } else if (name == "NeverFill") {
    EXPECT_EQ(Count(first, "load failed"), 20);
    EXPECT_EQ(Count(first, "displayed"), 0);
  } else {
    // For this profile the split depends on the seed, so the test asks only that each outcome
    // occurs at least once in twenty loads.
    EXPECT_GT(Count(first, "loaded"), 0);
    EXPECT_GT(Count(first, "load failed"), 0);
    EXPECT_GT(Count(first, "display failed"), 0);
    EXPECT_GT(Count(first, "hidden"), 0);
    // Relaunched here too, so that a difference comes from the other seed and not merely from a
    // later starting frame.
    Relaunch();
    InstallAnalytics();
    EXPECT_NE(Trace(AdNetworkProfile::Flaky(profile.seed + 1)), first);
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileTest,
                         ::testing::Values(ProfileCase{"AlwaysFill",
                                                       AdNetworkProfile::AlwaysFill(3)},
                                           ProfileCase{"NeverFill", AdNetworkProfile::NeverFill(3)},
                                           ProfileCase{"Flaky", AdNetworkProfile::Flaky(3)}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SimulatedNetworksTest, ARewardedAdvertPaysOnlyWhenWatchedToTheEnd) {
  sdk::PrimaryAdsSimulator* sim = InstallPrimary(Quick(AdNetworkProfile::AlwaysFill(3)));
  // With the secondary never filling, a payment in this test can only come from the primary
  // advert.
  InstallSecondary(AdNetworkProfile::NeverFill(3));
  StartManagers();
  game::MaxAdsManager& max = *game::MaxAdsManager::Instance();
  ASSERT_TRUE(RunUntil([&] { return max.Is_RewardedReady(); }));

  int closedEarly = 0;
  max.ShowRewardedAd([&] { ++closedEarly; });
  Frames(3);
  ASSERT_NE(sim->overlay(), nullptr);
  // The quick profile gives a rewarded advert 2 seconds. A few frames in, slightly less is left
  // and the text still says 2, so the countdown rounds up.
  EXPECT_EQ(sim->overlay()->countdownText(), "2");
  EXPECT_TRUE(engine::UI::PressButton(sdk::AdOverlay::kCloseButtonName));
  Seconds(1);
  EXPECT_EQ(sim->overlay(), nullptr);
  EXPECT_EQ(closedEarly, 0);
  // The event is sent for an advert that was closed early as well; it marks the closing, not the
  // reward.
  EXPECT_THAT(recorder->DesignTexts(), ::testing::Contains("MyAdEvent: AdWatched: Rewarded"));

  ASSERT_TRUE(RunUntil([&] { return max.Is_RewardedReady(); }));
  int watched = 0;
  max.ShowRewardedAd([&] { ++watched; });
  ASSERT_TRUE(RunUntil([&] { return watched > 0; }));
  ASSERT_TRUE(RunUntil([&] { return sim->overlay() == nullptr; }));
  // Waits on after the overlay has gone, so that a second payment arriving late would still be
  // counted.
  Seconds(1);
  EXPECT_EQ(watched, 1);
}

TEST_F(SimulatedNetworksTest, TheBannerIsAStripAtTheBottomInTheBannerColour) {
  sdk::PrimaryAdsSimulator* sim = InstallPrimary(AdNetworkProfile::AlwaysFill(5));
  InstallSecondary(AdNetworkProfile::NeverFill(5));
  // The game analytics feed is a subscription of its own, made before the managers start so that
  // the banner's impression cannot come ahead of it.
  platform::GameplayAnalytics::Get().SubscribeToImpressionRevenue();
  StartManagers();
  ASSERT_TRUE(RunUntil([] { return GameConstants::isMaxInitialized; }));
  game::MaxAdsManager& max = *game::MaxAdsManager::Instance();
  sdk::AdBannerStrip* strip = sim->banner(max.bannerAdUnitId);
  ASSERT_NE(strip, nullptr);
  // Setting up the format creates the strip but keeps it hidden; it appears only through
  // ShowBanner.
  EXPECT_FALSE(strip->visible());

  max.ShowBanner();
  Seconds(2);  // loaded by now
  EXPECT_TRUE(strip->visible());
  EXPECT_EQ(strip->color(), game::MaxAdsManager::BannerColor());
  EXPECT_THAT(strip->content(), ::testing::StartsWith("Advert from "));
  engine::GameObject* go = engine::GameObject::Find("AdBannerStrip");
  ASSERT_NE(go, nullptr);
  engine::Rect rect = engine::RectTransform::Of(*go).screenRect();
  // The lower edge at y = 0 is the bottom of the screen. Half a pixel of tolerance allows for
  // rounding in the layout.
  EXPECT_NEAR(rect.min.y, 0.0f, 0.5f);
  EXPECT_NEAR(rect.min.x, 0.0f, 0.5f);
  EXPECT_NEAR(rect.max.x, static_cast<float>(eng().config().screenWidth), 0.5f);
  EXPECT_GT(rect.height(), 0.0f);
  // The shown banner was paid for once: the report, and the game analytics SDK's own feed.
  ASSERT_EQ(recorder->Of("attribution").size(), 1u);
  auto feed = recorder->Of("game_analytics");
  ASSERT_EQ(std::count_if(feed.begin(), feed.end(),
                          [](const sdk::Json& e) { return e["kind"] == "impression"; }),
            1);
}

// The banner's words stay readable on whatever colour the strip is given.
TEST_F(SimulatedNetworksTest, TheBannerWordsContrastWithTheStrip) {
  // Weighted brightness from 0 for black to 1 for white. The banner colour comes to about 0.84, so
  // its words must stay below 0.34; the dark grey comes to about 0.17, so its words must be above
  // 0.67.
  auto luma = [](engine::Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; };
  sdk::AdBannerStrip* strip =
      sdk::AdBannerStrip::Create("Strip", game::MaxAdsManager::BannerColor(), false);
  engine::Text* words = strip->GetComponentInChildren<engine::Text>(true);
  ASSERT_NE(words, nullptr);
  for (engine::Color background :
       {game::MaxAdsManager::BannerColor(), engine::Color(0.16f, 0.17f, 0.2f, 1),
        engine::Color::White(), engine::Color::Black()}) {
    // The strip was created with one colour and is recoloured here, so the words must be chosen
    // again with each change and not just once at creation.
    strip->SetColor(background);
    EXPECT_GT(std::abs(luma(words->color) - luma(background)), 0.5f)
        << background.r << " " << background.g << " " << background.b;
  }
}

// On a phone a full-screen advert takes the app's focus and pauses it; our simulated networks do
// the same, whichever backend draws them, so the game stands still behind the advert and the
// save store writes on the focus loss and again on the return.
TEST_F(SimulatedNetworksTest, AFullScreenAdvertTakesFocusAndStopsTheGameUntilItCloses) {
  struct Case {
    const char* name;
    bool primaryFills;
  };
  for (Case c : {Case{"primary", true}, Case{"secondary", false}}) {
    SCOPED_TRACE(c.name);
    Relaunch();
    InstallAnalytics();
    AdNetworkProfile profile = Quick(AdNetworkProfile::AlwaysFill(7));
    // Longer than the quick 2 seconds, so that the advert is still up after the 14 seconds waited
    // below.
    profile.rewardedSeconds = 15.0f;
    // The network that is not being tested never fills, which forces the request to the other one.
    sdk::PrimaryAdsSimulator* primary =
        InstallPrimary(c.primaryFills ? profile : Quick(AdNetworkProfile::NeverFill(7)));
    sdk::SecondaryAdsSimulator* secondary =
        InstallSecondary(c.primaryFills ? Quick(AdNetworkProfile::NeverFill(7)) : profile);
    game::SaveDataProgress::LoadData();
    StartManagers();
    game::MaxAdsManager& max = *game::MaxAdsManager::Instance();
    ASSERT_TRUE(RunUntil([&] {
      return c.primaryFills ? max.Is_RewardedReady() : GameConstants::isAdmobRewardedAdReady;
    }));
    auto onScreen = [&] {
      return c.primaryFills ? primary->overlay() != nullptr : secondary->overlay() != nullptr;
    };
    // Saves made while starting up are in the log already, so the later checks count from here.
    const int savesBefore = log().Count("Data Saved.");
    int paid = 0;
    max.ShowRewardedAd([&] { ++paid; });
    Frames(1);
    ASSERT_TRUE(onScreen());
    EXPECT_FALSE(engine::Application::isFocused());
    EXPECT_TRUE(engine::Application::isPaused());
    EXPECT_EQ(log().Count("Data Saved."), savesBefore + 1) << "the focus loss saves";

    // Read once the overlay is up and the game is paused. The waiting below lets 14 seconds pass
    // for the advert while this clock must not move at all.
    const double gameTime = engine::Time::timeAsDouble();
    Seconds(14);
    EXPECT_TRUE(onScreen());
    EXPECT_DOUBLE_EQ(engine::Time::timeAsDouble(), gameTime) << "no game time behind the advert";
    ASSERT_TRUE(RunUntil([&] { return !onScreen(); }));
    EXPECT_TRUE(engine::Application::isFocused());
    EXPECT_FALSE(engine::Application::isPaused());
    EXPECT_EQ(log().Count("Data Saved."), savesBefore + 2) << "and so does the return";
    Seconds(1);
    EXPECT_EQ(paid, 1);
    // After the advert closes, one second is waited and the game clock must follow it. The margin
    // of 0.9 leaves room for the frames around the return.
    EXPECT_GT(engine::Time::timeAsDouble(), gameTime + 0.9);
  }
}

TEST_F(SimulatedNetworksTest, WithThePrimaryNeverFillingTheSecondaryAdvertServesAndPaysOnce) {
  InstallPrimary(Quick(AdNetworkProfile::NeverFill(11)));
  sdk::SecondaryAdsSimulator* secondary = InstallSecondary(Quick(AdNetworkProfile::AlwaysFill(11)));
  StartManagers();
  // The secondary flag is awaited before the request, since a request made while neither SDK has
  // an advert is dropped and not served later.
  ASSERT_TRUE(RunUntil([] { return GameConstants::isAdmobRewardedAdReady; }));

  int paid = 0;
  game::MaxAdsManager::Instance()->ShowRewardedAd([&] { ++paid; });
  Frames(2);
  ASSERT_NE(secondary->overlay(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return secondary->overlay() == nullptr; }));
  Seconds(1);
  EXPECT_EQ(paid, 1);
  // The payment and the impression are counted separately: one advert was shown, so exactly one
  // revenue report is expected even though the request passed through both managers.
  EXPECT_EQ(recorder->Named("ad_impression").size(), 1u);
  EXPECT_TRUE(log().Contains("Rewarded ad full screen content closed."));

  // The whole run never wrote the key.
  const std::string& key = game::AdsConfig::Current().MaxSDK_Key;
  for (const auto& line : log().lines())
    EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
}

}  // namespace
}  // namespace ads_test
