/*
 * Drives the primary ad manager against scripted SDKs and checks which SDK calls it makes, which
 * launch flags it changes and what it reports. The tests play the SDK's side themselves: they
 * answer the start and the loads, then announce that an advert was displayed, rewarded, hidden or
 * failed. A typical test starts one or both managers, makes an advert ready, asks for a show and
 * counts the recorded calls. The static flags of GameConstants are shared with the managers, so
 * tests read them as results and also set them to steer a route.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "ads_fixture.h"

namespace ads_test {
namespace {

using game::GameConstants;

// Adds nothing to the fixture; it gives these tests their own suite name, apart from the
// parameterised suites below.
class MaxAdsManagerTest : public AdsFixture {};

// ---------------------------------------------------------------- start

TEST_F(MaxAdsManagerTest, StartsTheSdkOnceWithTheConfiguredKeyAndSetsEachFormatUpOnce) {
  Max().InitializeMaxAds();
  Max().InitializeMaxAds();  // a level change while the start is under way
  EXPECT_EQ(primary->startCalls(), 1);
  EXPECT_EQ(primary->key(), Settings().MaxSDK_Key);
  EXPECT_EQ(primary->userId(), "USER_ID");
  // The request to start does not count as started: the flag waits for the SDK's answer.
  EXPECT_FALSE(GameConstants::isMaxInitialized);

  primary->AnswerStarted();
  // A repeated answer must not set the formats up again, or the counts of one load per format and
  // one banner below would become two.
  primary->AnswerStarted();  // an SDK that reports its start twice
  EXPECT_TRUE(GameConstants::isMaxInitialized);
  for (PFormat f : {PFormat::Interstitial, PFormat::Rewarded, PFormat::AppOpen})
    EXPECT_EQ(primary->CallsOf("Load", f).size(), 1u);
  ASSERT_EQ(primary->CallsOf("CreateBanner", PFormat::Banner).size(), 1u);
  EXPECT_EQ(primary->CallsOf("CreateBanner", PFormat::Banner)[0].unit, Settings().bannerUid);
  EXPECT_EQ(primary->bannerPosition(), platform::PrimaryBannerPosition::BottomCenter);
  EXPECT_EQ(primary->bannerColor(), engine::Color(1.0f, 0.92156863f, 0.015686275f, 1.0f));
  EXPECT_EQ(primary->CallsOf("ShowBanner", PFormat::Banner).size(), 0u);  // not before ShowBanner

  // Asking again after the start is ignored as well, just as it was while the start was pending.
  Max().InitializeMaxAds();
  EXPECT_EQ(primary->startCalls(), 1);
}

// ---------------------------------------------------------------- back-off

class MaxBackOffTest : public AdsFixture, public ::testing::WithParamInterface<PFormat> {};

// The delay doubles with each failure in a row and stops at 64 s: the first failure waits 2 s, the
// fifth 32 s, the sixth 64 s, and the seventh would be 128 s but stays at 64 s. Both formats run
// through the same steps.
TEST_P(MaxBackOffTest, FailedLoadsRetryAfterDoublingDelaysUpTo64AndASuccessStartsAgainAt2) {
  const PFormat format = GetParam();
  StartPrimary();
  auto loads = [&] { return primary->CallsOf("Load", format).size(); };
  auto failAndTimeRetry = [&] {
    // The count and the time are taken before the failure is announced, so that a retry made at
    // any point afterwards is seen and measured from the right moment.
    size_t before = loads();
    double failedAt = engine::Time::timeAsDouble();
    primary->AnswerLoad(format, false);
    EXPECT_TRUE(RunUntil([&] { return loads() > before; }, 60 * 70));
    // Uses the time the scripted SDK noted for the newest load, so the result does not depend on
    // when the waiting loop noticed it.
    return primary->CallsOf("Load", format).back().time - failedAt;
  };

  std::vector<double> delays;
  // Seven failures reach the limit twice, which shows that the delay stays there and neither grows
  // further nor starts over.
  for (int i = 0; i < 7; ++i) delays.push_back(failAndTimeRetry());
  const double expected[] = {2, 4, 8, 16, 32, 64, 64};
  for (size_t i = 0; i < delays.size(); ++i)
    EXPECT_NEAR(delays[i], expected[i], 0.05) << "retry " << i + 1;

  // A successful load leaves no request to fail, so the advert has to be used up before the next
  // failure can be timed.
  primary->AnswerLoad(format, true);
  // The advert is shown and hidden, which asks for the next one.
  if (format == PFormat::Interstitial)
    Max().ShowInterstitial();
  else
    Max().ShowRewardedAd([] {});
  primary->Hidden();
  // Without the reset on success this eighth failure would still wait 64 s.
  EXPECT_NEAR(failAndTimeRetry(), 2.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Formats, MaxBackOffTest,
                         ::testing::Values(PFormat::Interstitial, PFormat::Rewarded));

// ---------------------------------------------------------------- rewarded

TEST_F(MaxAdsManagerTest, NothingReadyAnywhereDropsTheCallbackForGood) {
  StartPrimary();
  StartSecondary();
  int dropped = 0, later = 0;
  // Neither SDK has had a load answered yet, so there is nobody to serve this request, and its
  // callback must not be stored for a later advert.
  Max().ShowRewardedAd([&] { ++dropped; });
  EXPECT_TRUE(primary->CallsOf("Show", PFormat::Rewarded).empty());
  EXPECT_TRUE(log().Contains("No rewarded advert is ready"));

  // Adverts arrive afterwards: only the request made then is paid.
  primary->AnswerLoad(PFormat::Rewarded, true);
  // This advert was not shown for any request, so its reward has no callback to pay. A callback
  // left over from the first request would raise dropped here or at the reward below.
  secondary->AnswerLoad(SFormat::Rewarded, true)->PayReward();
  Max().ShowRewardedAd([&] { ++later; });
  primary->Displayed();
  primary->Reward();
  primary->Hidden();
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(later, 1);
}

// Who serves a rewarded request: the primary SDK when it has one and may show it, else the
// secondary manager when allowed and ready, else nobody.
struct RouteCase {
  // The name becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores. The two show counts are the expected result, and at most one of them is 1.
  const char* name;
  bool primaryReady, canShowMax, canShowSecondary;
  int primaryShows, secondaryShows;
};

class RewardedRouteTest : public AdsFixture, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RewardedRouteTest, TheRequestGoesWhereTheFlagsAllow) {
  const RouteCase c = GetParam();
  StartPrimary();
  StartSecondary();
  if (c.primaryReady) primary->AnswerLoad(PFormat::Rewarded, true);
  // The secondary advert is ready in each case, so whether it is used depends on the primary's
  // state and on the two flags.
  auto fallback = secondary->AnswerLoad(SFormat::Rewarded, true);
  GameConstants::canShowMaxAds = c.canShowMax;
  GameConstants::canShowAdmobeAds = c.canShowSecondary;
  int paid = 0;
  Max().ShowRewardedAd([&] { ++paid; });
  EXPECT_EQ(static_cast<int>(primary->CallsOf("Show", PFormat::Rewarded).size()), c.primaryShows);
  EXPECT_EQ(fallback->showCalls(), c.secondaryShows);
  // Both SDKs report a reward no matter which one showed an advert. The request is paid once if it
  // was served (0 + 1 for "PrimaryEmpty") and not at all for "NeitherAllowed", where the sum is 0.
  fallback->PayReward();
  primary->Reward();
  EXPECT_EQ(paid, c.primaryShows + c.secondaryShows);
}

INSTANTIATE_TEST_SUITE_P(Routes, RewardedRouteTest,
                         ::testing::Values(RouteCase{"Primary", true, true, true, 1, 0},
                                           RouteCase{"PrimaryNotAllowed", true, false, true, 0, 1},
                                           RouteCase{"PrimaryEmpty", false, true, true, 0, 1},
                                           RouteCase{"NeitherAllowed", false, true, false, 0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MaxAdsManagerTest, DisplayFailureHandsTheSameCallbackToTheSecondaryAdvertWhichPaysOnce) {
  StartPrimary();
  StartSecondary();
  primary->AnswerLoad(PFormat::Rewarded, true);
  auto fallback = secondary->AnswerLoad(SFormat::Rewarded, true);
  // Stops the test here if the fallback is not ready, since the later checks would then fail for a
  // different reason.
  ASSERT_TRUE(GameConstants::isAdmobRewardedAdReady);

  int paid = 0;
  Max().ShowRewardedAd([&] { ++paid; });
  ASSERT_EQ(primary->CallsOf("Show", PFormat::Rewarded).size(), 1u);
  primary->DisplayFailed();
  EXPECT_EQ(fallback->showCalls(), 1);
  // One load came from the start and the second from the display failure; the primary does not
  // wait for the fallback advert to finish.
  EXPECT_EQ(primary->CallsOf("Load", PFormat::Rewarded).size(), 2u);  // the primary reloads
  EXPECT_EQ(paid, 0);

  // Three reward reports follow for one request. The first one uses the callback up, so the repeat
  // and the late report from the failed advert find nothing to pay.
  fallback->PayReward();
  fallback->PayReward();  // the secondary SDK reports the reward twice
  primary->Reward();      // and the failed primary advert reports one late
  EXPECT_EQ(paid, 1);
}

TEST_F(MaxAdsManagerTest, DisplayFailureWithoutASecondaryAdvertPaysNothing) {
  StartPrimary();
  primary->AnswerLoad(PFormat::Rewarded, true);
  int paid = 0;
  Max().ShowRewardedAd([&] { ++paid; });
  primary->DisplayFailed();
  // The failed advert still reports a reward. With no fallback to take the callback over, it has
  // to be gone by now rather than wait for this report.
  primary->Reward();
  EXPECT_EQ(paid, 0);
  // The secondary manager was not started, and the failed display must not make it load an advert
  // on the side.
  EXPECT_TRUE(secondary->loads().empty());
}

TEST_F(MaxAdsManagerTest, ARewardPaysOnlyItsOwnRequestAndOnlyOnce) {
  StartPrimary();
  int first = 0, second = 0;
  primary->AnswerLoad(PFormat::Rewarded, true);
  Max().ShowRewardedAd([&] { ++first; });
  // Copied while the first advert is on screen, because its details are needed again once the
  // second advert has taken its place.
  const platform::PrimaryAdInfo firstAdvert = *primary->onScreen();
  primary->Displayed();
  primary->Reward("coins", 5);
  primary->Reward("coins", 5);  // reported twice
  primary->Hidden();
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(log().Contains("Rewarded user: 5 coins"));

  // The next advert is closed early; the first advert's reward turns up late once more.
  primary->AnswerLoad(PFormat::Rewarded, true);
  Max().ShowRewardedAd([&] { ++second; });
  primary->Displayed();
  // Raised directly on the event so that it carries the first advert's details while the second is
  // on screen. Matching the reward to its advert is what keeps second at 0; paying whatever
  // request is open would raise it to 1.
  primary->events().rewarded.rewardReceived.Invoke({"coins", 5}, firstAdvert);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  primary->Reward();  // its own reward
  EXPECT_EQ(second, 1);
}

TEST_F(MaxAdsManagerTest, AThrowingRewardCallbackIsLoggedAndTheAdvertStillReloads) {
  StartPrimary();
  primary->AnswerLoad(PFormat::Rewarded, true);
  // The callback belongs to the game and may throw. The exception must end inside the manager,
  // because the hidden notification that follows still has to send its event and ask for the next
  // load.
  Max().ShowRewardedAd([] { throw std::runtime_error("shop closed"); });
  primary->Displayed();
  primary->Reward();
  EXPECT_TRUE(log().Contains("shop closed"));
  primary->Hidden();
  EXPECT_EQ(primary->CallsOf("Load", PFormat::Rewarded).size(), 2u);
  EXPECT_THAT(recorder->DesignTexts(), ::testing::Contains("MyAdEvent: AdWatched: Rewarded"));
}

TEST_F(MaxAdsManagerTest, RewardedNotificationsSendTheirEventsWithTheNotifiedUnit) {
  StartPrimary();
  primary->AnswerLoad(PFormat::Rewarded, true);
  Max().ShowRewardedAd([] {});
  primary->Displayed();
  primary->Reward();
  const std::string unit = Settings().rewardedUid;
  const std::string sdkName = Settings().reporting.primaryAdEventSdk;
  auto events = AdEvents();
  // Display and reward give one event each, in that order. The advert is not hidden in this test,
  // so nothing from closing it is mixed in.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["action"], "Show");
  EXPECT_EQ(events[1]["action"], "RewardReceived");
  for (const auto& e : events) {
    EXPECT_EQ(e["adType"], "RewardedVideo");
    EXPECT_EQ(e["network"], sdkName);
    EXPECT_EQ(e["placement"], unit);
  }
  // The display and the reward together make a single bookkeeping event, unlike the two ad events
  // above.
  auto bookkeeping = recorder->Named(Settings().reporting.primaryBookkeepingEvent);
  ASSERT_EQ(bookkeeping.size(), 1u);
  EXPECT_EQ(bookkeeping[0]["params"]["Rewarded_Ad_Id"], unit);
}

// Every notification of the primary SDK that carries an ad event sends it with the texts the
// game analytics backend expects: action, ad type, "MaxAd", and the unit the SDK named.
TEST_F(MaxAdsManagerTest, EachPrimaryNotificationSendsItsAdEvent) {
  struct Case {
    const char* name;
    PFormat format;  // what is shown first (Banner: nothing)
    // Each case raises its own notification, so the loop below needs no knowledge of which SDK
    // event is meant. The unit is passed in for the banner cases, which have no advert on screen
    // to take it from.
    std::function<void(sdk::ScriptedPrimaryAds&, const std::string& unit)> notify;
    const char* action;  // nullptr: no ad event
    const char* adType;
  };
  // Banner events are raised by hand, so their details have to be built here; the unit is the part
  // that the placement check relies on.
  auto bannerInfo = [](const std::string& unit) {
    platform::PrimaryAdInfo info;
    info.unit = unit;
    info.format = "BANNER";
    return info;
  };
  const Case cases[] = {
      {"InterstitialDisplayed", PFormat::Interstitial,
       [](sdk::ScriptedPrimaryAds& p, const std::string&) { p.Displayed(); }, "Show",
       "Interstitial"},
      {"InterstitialDisplayFailed", PFormat::Interstitial,
       [](sdk::ScriptedPrimaryAds& p, const std::string&) { p.DisplayFailed(); }, "FailedShow",
       "Interstitial"},
      {"InterstitialClicked", PFormat::Interstitial,
       [](sdk::ScriptedPrimaryAds& p, const std::string&) { p.Clicked(); }, "Clicked",
       "Interstitial"},
      {"RewardedDisplayed", PFormat::Rewarded,
       [](sdk::ScriptedPrimaryAds& p, const std::string&) { p.Displayed(); }, "Show",
       "RewardedVideo"},
      {"RewardedDisplayFailed", PFormat::Rewarded,
       [](sdk::ScriptedPrimaryAds& p, const std::string&) { p.DisplayFailed(); }, "FailedShow",
       "RewardedVideo"},
      {"RewardedClicked", PFormat::Rewarded,
       [](sdk::ScriptedPrimaryAds& p, const std::string&) { p.Clicked(); }, nullptr, nullptr},
      {"BannerClicked", PFormat::Banner,
       [&](sdk::ScriptedPrimaryAds& p, const std::string& unit) {
         p.events().banner.clicked.Invoke(bannerInfo(unit));
       },
       "Clicked", "Banner"},
      {"BannerLoadFailed", PFormat::Banner,
       [](sdk::ScriptedPrimaryAds& p, const std::string& unit) {
         p.events().banner.loadFailed.Invoke(unit, platform::PrimaryAdError{204, "No fill."});
       },
       "FailedShow", "Banner"},
  };
  StartPrimary();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string unit = Settings().bannerUid;
    if (c.format == PFormat::Interstitial) {
      unit = Settings().interUid;
      // Makes the advert ready without answering a load, so a case does not depend on whether the
      // one before it left a request open.
      primary->SetReady(c.format, unit);
      Max().ShowInterstitial();
    } else if (c.format == PFormat::Rewarded) {
      unit = Settings().rewardedUid;
      primary->SetReady(c.format, unit);
      Max().ShowRewardedAd([] {});
    }
    // The recorder keeps the events of all earlier cases. Counting after the show request and
    // before the notification leaves just what the notification itself sends.
    const size_t before = AdEvents().size();
    c.notify(*primary, unit);
    auto all = AdEvents();
    std::vector<sdk::Json> events(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    if (!c.action) {
      // A click on a rewarded advert is expected to send no ad event, so there are no texts to
      // compare.
      EXPECT_TRUE(events.empty());
      continue;
    }
    // A failed interstitial falls back to the secondary manager, which reports its own failure.
    ASSERT_EQ(events.size(), std::string(c.name) == "InterstitialDisplayFailed" ? 2u : 1u);
    EXPECT_EQ(events[0]["action"], c.action);
    EXPECT_EQ(events[0]["adType"], c.adType);
    EXPECT_EQ(events[0]["network"], "MaxAd");
    EXPECT_EQ(events[0]["placement"], unit);
  }
}

// ---------------------------------------------------------------- interstitial

TEST_F(MaxAdsManagerTest, InterstitialFallsBackToTheSecondaryManagerWhenThePrimaryHasNone) {
  StartPrimary();
  StartSecondary();
  auto fallback = secondary->AnswerLoad(SFormat::Interstitial, true);
  // Uses up the one secondary advert, so that the next request finds nothing on either side.
  Max().ShowInterstitial();
  EXPECT_TRUE(primary->CallsOf("Show", PFormat::Interstitial).empty());
  EXPECT_EQ(fallback->showCalls(), 1);

  // Neither has one: the secondary manager reports the failed show.
  Max().ShowInterstitial();
  EXPECT_TRUE(log().Contains("Interstitial ad is not ready yet."));
  auto events = AdEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["action"], "FailedShow");
  // The secondary manager's failed show carries the fixed text "Inter" as its placement, not a
  // unit id as the primary's events do.
  EXPECT_EQ(events.back()["placement"], "Inter");
}

TEST_F(MaxAdsManagerTest, InterstitialDisplayFailureFallsBackAndReloads) {
  StartPrimary();
  StartSecondary();
  primary->AnswerLoad(PFormat::Interstitial, true);
  auto fallback = secondary->AnswerLoad(SFormat::Interstitial, true);
  Max().ShowInterstitial();
  primary->DisplayFailed();
  EXPECT_EQ(fallback->showCalls(), 1);
  // The start made the first load and the failure the second, although the fallback advert is on
  // its way to the screen.
  EXPECT_EQ(primary->CallsOf("Load", PFormat::Interstitial).size(), 2u);
}

TEST_F(MaxAdsManagerTest, HiddenInterstitialSendsItsDesignEventReloadsAndAllowsAppOpenAfter3s) {
  StartPrimary();
  primary->AnswerLoad(PFormat::Interstitial, true);
  Max().ShowInterstitial();
  primary->Displayed();
  // The block begins when the advert is displayed and outlasts its closing, so the two steps are
  // checked apart.
  EXPECT_FALSE(GameConstants::canShowAppOpenAd);
  primary->Hidden();
  EXPECT_THAT(recorder->DesignTexts(), ::testing::Contains("AdWatched: AdWatched: Interstitial"));
  EXPECT_EQ(primary->CallsOf("Load", PFormat::Interstitial).size(), 2u);
  // The two waits bracket the 3 s limit: at 2.9 s app-open adverts are still held back, and at 3.1
  // s they are allowed again.
  Seconds(2.9);
  EXPECT_FALSE(GameConstants::canShowAppOpenAd);
  Seconds(0.2);
  EXPECT_TRUE(GameConstants::canShowAppOpenAd);
}

// ---------------------------------------------------------------- banner and app-open

TEST_F(MaxAdsManagerTest, ShowBannerSendsItsEventAlsoWhenNoBannerMayBeShown) {
  StartPrimary();
  GameConstants::canShowMaxAds = false;
  // The event is sent for the request, whether or not a banner appears: here the flag forbids the
  // banner and the event still goes out.
  Max().ShowBanner();
  EXPECT_TRUE(primary->CallsOf("ShowBanner", PFormat::Banner).empty());
  auto events = recorder->Named(Settings().reporting.primaryBookkeepingEvent);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["params"]["Banner_Ad_Id"], Settings().bannerUid);

  GameConstants::canShowMaxAds = true;
  // The opposite case: the banner is shown, but with app analytics not ready no event is added, so
  // the count stays at the 1 from the first call.
  SetAppAnalyticsReady(false);
  Max().ShowBanner();
  EXPECT_EQ(primary->CallsOf("ShowBanner", PFormat::Banner).size(), 1u);
  EXPECT_EQ(recorder->Named(Settings().reporting.primaryBookkeepingEvent).size(), 1u);
}

TEST_F(MaxAdsManagerTest, AppOpenIsSwitchedOffLoadedWhenMissingAndShownWhenReady) {
  StartPrimary();
  // The start has already asked for an app-open advert, so later counts are compared with this
  // number rather than with zero.
  const size_t initialLoads = primary->CallsOf("Load", PFormat::AppOpen).size();

  // This switch is a saved field of the state object, not one of the static launch flags. While it
  // is on, the call must neither show nor load.
  GameConstants::Instance().offAppOpenAd = true;
  log().Clear();
  game::MaxAdsManager::ShowAdIfReady();
  EXPECT_TRUE(log().Contains("App Open"));
  EXPECT_EQ(primary->CallsOf("Load", PFormat::AppOpen).size(), initialLoads);

  GameConstants::Instance().offAppOpenAd = false;
  game::MaxAdsManager::ShowAdIfReady();
  // With nothing ready, the call turns into a load request and shows nothing; the advert is left
  // for a later call.
  EXPECT_EQ(primary->CallsOf("Load", PFormat::AppOpen).size(), initialLoads + 1);
  EXPECT_TRUE(primary->CallsOf("Show", PFormat::AppOpen).empty());

  primary->AnswerLoad(PFormat::AppOpen, true);
  game::MaxAdsManager::ShowAdIfReady();
  ASSERT_EQ(primary->CallsOf("Show", PFormat::AppOpen).size(), 1u);
  EXPECT_EQ(primary->CallsOf("Show", PFormat::AppOpen)[0].unit, Settings().appOpenUid);
  primary->Hidden();
  // Two more than at the start: one from the call that found nothing ready, one from closing the
  // advert.
  EXPECT_EQ(primary->CallsOf("Load", PFormat::AppOpen).size(), initialLoads + 2);
}

// Closing an app-open advert returns to the game, which the start-up manager reads as a resume
// and asks for one again: the advert just closed does not come straight back, however fast the
// next one loads; 3 s on, a resume shows it.
TEST_F(MaxAdsManagerTest, AnAppOpenAdvertDoesNotShowAgainStraightAfterOneCloses) {
  StartPrimary();
  primary->AnswerLoad(PFormat::AppOpen, true);
  game::MaxAdsManager::ShowAdIfReady();
  ASSERT_EQ(primary->CallsOf("Show", PFormat::AppOpen).size(), 1u);
  primary->Displayed();
  EXPECT_FALSE(GameConstants::canShowAppOpenAd);
  primary->Hidden();
  primary->AnswerLoad(PFormat::AppOpen, true);  // the next one is there at once
  game::MaxAdsManager::ShowAdIfReady();         // the resume its closing makes
  // An advert is ready at this point, so the count of 1 shows that the waiting time holds it back
  // and not a missing load.
  EXPECT_EQ(primary->CallsOf("Show", PFormat::AppOpen).size(), 1u);
  Seconds(2.9);
  // At 2.9 s after closing the request is refused; the same request at 3.1 s is served and brings
  // the count to 2.
  game::MaxAdsManager::ShowAdIfReady();
  EXPECT_EQ(primary->CallsOf("Show", PFormat::AppOpen).size(), 1u);
  Seconds(0.2);
  game::MaxAdsManager::ShowAdIfReady();
  EXPECT_EQ(primary->CallsOf("Show", PFormat::AppOpen).size(), 2u);
}

// Only an advert that is displayed holds the app-open advert back; requests that show nothing,
// and a secondary advert that fails to open, leave it allowed.
TEST_F(MaxAdsManagerTest, ARequestThatShowsNothingLeavesAppOpenAdvertsAllowed) {
  StartPrimary();
  StartSecondary();
  ASSERT_TRUE(GameConstants::canShowAppOpenAd);
  Max().ShowInterstitial();  // nothing ready on either SDK
  EXPECT_TRUE(GameConstants::canShowAppOpenAd);
  Max().ShowRewardedAd([] {});
  EXPECT_TRUE(GameConstants::canShowAppOpenAd);

  auto interstitial = secondary->AnswerLoad(SFormat::Interstitial, true);
  Max().ShowInterstitial();  // shown by the secondary SDK, which then fails to open it
  // The secondary SDK accepted the show but nothing reached the screen. If the block began with
  // the show request, no closing would follow to lift it again.
  interstitial->FailToOpen();
  EXPECT_TRUE(GameConstants::canShowAppOpenAd);
  auto rewarded = secondary->AnswerLoad(SFormat::Rewarded, true);
  Max().ShowRewardedAd([] {});
  rewarded->FailToOpen();
  EXPECT_TRUE(GameConstants::canShowAppOpenAd);

  primary->AnswerLoad(PFormat::AppOpen, true);
  // Checks the effect and not just the flag: after all the requests that came to nothing, a ready
  // app-open advert is really shown.
  game::MaxAdsManager::ShowAdIfReady();
  EXPECT_EQ(primary->CallsOf("Show", PFormat::AppOpen).size(), 1u) << "the return shows it";

  // A displayed advert does hold it back, on either SDK.
  GameConstants::canShowAppOpenAd = true;
  primary->AnswerLoad(PFormat::Interstitial, true);
  Max().ShowInterstitial();
  EXPECT_TRUE(GameConstants::canShowAppOpenAd) << "asked for, not yet on screen";
  primary->Displayed();
  EXPECT_FALSE(GameConstants::canShowAppOpenAd);
  // Set back by hand so that the next check sees the secondary advert's effect and not what the
  // primary advert left behind.
  GameConstants::canShowAppOpenAd = true;
  auto opened = secondary->AnswerLoad(SFormat::Interstitial, true);
  // Opened without a show request from the manager: the SDK's own notice that the advert is on
  // screen is enough to hold app-open adverts back.
  opened->Open();
  EXPECT_FALSE(GameConstants::canShowAppOpenAd);
}

TEST_F(MaxAdsManagerTest, ReadinessNeedsTheStartedSdkAndAnAdvertOfThatFormat) {
  Max();
  Frames(1);
  // The SDK already has an advert before it is started, so the first check can fail on nothing but
  // the missing start. After the start the same advert counts as ready.
  primary->SetReady(PFormat::Rewarded, Settings().rewardedUid);
  EXPECT_FALSE(Max().Is_RewardedReady());  // not started yet
  StartPrimary();
  EXPECT_TRUE(Max().Is_RewardedReady());
  // Readiness is judged for each format separately: the rewarded advert does not make an
  // interstitial ready.
  EXPECT_FALSE(Max().Is_InterstitialReady());
}

}  // namespace
}  // namespace ads_test
