/*
 * Drives the secondary ad manager against a scripted SDK. A test starts the manager, answers its
 * pending loads with success or failure, plays the advert's open, reward, close and failure
 * callbacks by hand, and then reads the recorded loads, the log, the ready flags and the analytics
 * events. Retry waits come from the engine time stored with each load. A load must be pending
 * before it can be answered, and recorded events add up within a test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ads_fixture.h"

namespace ads_test {
namespace {

using game::GameConstants;

class AdmobAdsManagerTest : public AdsFixture {
 protected:
  // Fails the pending load of `format` and returns the delay until the manager asks again.
  double FailAndTimeRetry(SFormat format) {
    // Counted before the failure is delivered, so that the retry shows up as growth of the list.
    size_t before = secondary->LoadsOf(format).size();
    double failedAt = engine::Time::timeAsDouble();
    secondary->AnswerLoad(format, false);
    // The limit has to outlast the longest expected wait, 64 s. If no retry comes, the last load
    // is still the failed one, so the returned delay is not positive and the caller's check fails
    // too.
    EXPECT_TRUE(RunUntil([&] { return secondary->LoadsOf(format).size() > before; }, 60 * 70));
    return secondary->LoadsOf(format).back().time - failedAt;
  }
  // Needs at least one recorded load of the format, because back() on an empty list is undefined.
  std::string LastUnit(SFormat format) { return secondary->LoadsOf(format).back().unit; }
};

// The order matters to other tests here: load 0 is the rewarded one, which is what AnswerAgain(0,
// ...) refers to.
TEST_F(AdmobAdsManagerTest, InitializeLoadsRewardedThenInterstitialFromTheFirstUnits) {
  StartSecondary();
  ASSERT_EQ(secondary->loads().size(), 2u);
  EXPECT_EQ(secondary->loads()[0].format, SFormat::Rewarded);
  EXPECT_EQ(secondary->loads()[0].unit, Settings().secondaryRewardedUnits[0]);
  EXPECT_EQ(secondary->loads()[1].format, SFormat::Interstitial);
  EXPECT_EQ(secondary->loads()[1].unit, Settings().secondaryInterstitialUnits[0]);
}

// Rewarded keeps the unit that last worked and its attempt count; interstitial goes back to the
// first unit and to a 2 s first retry after every success.
struct WalkCase {
  const char* name;
  SFormat format;
  // Unit 1 is the one that succeeds in the test, so rewarded asks for index 1 again while
  // interstitial returns to index 0.
  int nextLoadIndex;      // unit of the load after the success
  // Rewarded has one failure counted already, so its second waits 4 s; interstitial starts over at
  // 2 s.
  double nextRetryDelay;  // after one more failure
};

class AdmobUnitWalkTest : public AdmobAdsManagerTest,
                          public ::testing::WithParamInterface<WalkCase> {};

// Walks one format through a full cycle: unit 0 fails, unit 1 answers after 2 s, the advert is
// shown and closed, and the load started by the close fails in turn. That last failure reveals
// whether the attempt count survived the success.
TEST_P(AdmobUnitWalkTest, AFailureMovesToTheNextUnitAndASuccessRecordsTheUnitUsed) {
  const WalkCase c = GetParam();
  const auto& units = c.format == SFormat::Rewarded ? Settings().secondaryRewardedUnits
                                                    : Settings().secondaryInterstitialUnits;
  StartSecondary();
  EXPECT_EQ(LastUnit(c.format), units[0]);
  EXPECT_NEAR(FailAndTimeRetry(c.format), 2.0, 0.05);
  EXPECT_EQ(LastUnit(c.format), units[1]);

  auto ad = secondary->AnswerLoad(c.format, true);
  ASSERT_TRUE(ad);
  if (c.format == SFormat::Rewarded) {
    // The recorded id must be the unit that delivered this advert, not the one the next load will
    // use, since the bookkeeping events name it.
    EXPECT_EQ(Admob().loadedRewardedId, units[1]);
    EXPECT_TRUE(GameConstants::isAdmobRewardedAdReady);
    Admob().ShowRewardedAd([] {});
  } else {
    EXPECT_EQ(Admob().loadedInterstitialId, units[1]);
    Admob().ShowInterstitialAd();
  }
  ad->Close();  // closing loads the next one
  EXPECT_TRUE(ad->destroyed());
  // Checked before the next failure, because FailAndTimeRetry moves the manager on to another
  // unit.
  EXPECT_EQ(LastUnit(c.format), units[static_cast<size_t>(c.nextLoadIndex)]);
  EXPECT_NEAR(FailAndTimeRetry(c.format), c.nextRetryDelay, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Formats, AdmobUnitWalkTest,
                         ::testing::Values(WalkCase{"Rewarded", SFormat::Rewarded, 1, 4.0},
                                           WalkCase{"Interstitial", SFormat::Interstitial, 0, 2.0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AdmobAdsManagerTest, FailuresWalkTheListRoundAndWaitUpTo64s) {
  StartSecondary();
  const auto& units = Settings().secondaryRewardedUnits;
  // The wait doubles with each failure in a row and is capped: the sixth gives 64 s, and the
  // seventh would give 128 s but stays at 64.
  const double expected[] = {2, 4, 8, 16, 32, 64, 64};
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(FailAndTimeRetry(SFormat::Rewarded), expected[i], 0.05) << "retry " << i + 1;
    // With three units the index wraps: after the third failure, i = 2 gives (2 + 1) % 3 = 0, the
    // first unit again. A list of another length would break this check.
    EXPECT_EQ(LastUnit(SFormat::Rewarded), units[static_cast<size_t>((i + 1) % 3)]);
  }
  EXPECT_FALSE(GameConstants::isAdmobRewardedAdReady);
}

// Covers the gap between closing one advert and the answer to the next load. The ready flag is
// still true then, so the show path cannot rely on the flag alone: the used advert must not be
// shown or paid a second time.
TEST_F(AdmobAdsManagerTest, RewardedShownRightAfterCloseBeforeTheReloadAnswersShowsNothing) {
  StartSecondary();
  auto ad = secondary->AnswerLoad(SFormat::Rewarded, true);
  int paid = 0;
  Admob().ShowRewardedAd([&] { ++paid; });
  ad->Open();
  ad->PayReward("coins", 2);
  ad->PayReward("coins", 2);  // reported twice
  // Starts the next rewarded load, which this test leaves unanswered on purpose.
  ad->Close();
  EXPECT_EQ(paid, 1);
  EXPECT_TRUE(log().Contains("Rewarded ad rewarded the user. Type: coins, amount: 2."));
  EXPECT_TRUE(GameConstants::isAdmobRewardedAdReady);  // until the reload answers

  int second = 0;
  Admob().ShowRewardedAd([&] { ++second; });
  EXPECT_TRUE(log().Contains("Rewarded ad is not ready yet."));
  // Still the one show from the first request; the second one never reached the used advert.
  EXPECT_EQ(ad->showCalls(), 1);
  EXPECT_EQ(second, 0);

  auto events = AdEvents();
  // The doubled reward report adds no second RewardReceived, so only the reward and the close are
  // counted.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["action"], "RewardReceived");
  EXPECT_EQ(events[1]["action"], "Show");  // sent on close
  EXPECT_EQ(events[1]["placement"], "Rewarded");
  auto bookkeeping = recorder->Named(Settings().reporting.secondaryBookkeepingEvent);
  ASSERT_EQ(bookkeeping.size(), 1u);
  EXPECT_EQ(bookkeeping[0]["params"]["Rewarded_Ad_Id"], Settings().secondaryRewardedUnits[0]);
}

// A loaded advert is not enough: the manager also asks the advert whether it can show, and on a
// refusal logs the not-ready line without calling show.
TEST_F(AdmobAdsManagerTest, RewardedAdvertTheSdkRefusesToShowIsNotShown) {
  StartSecondary();
  auto ad = secondary->AnswerLoad(SFormat::Rewarded, true);
  ad->SetCanShow(false);
  int paid = 0;
  Admob().ShowRewardedAd([&] { ++paid; });
  EXPECT_EQ(ad->showCalls(), 0);
  EXPECT_TRUE(log().Contains("Rewarded ad is not ready yet."));
}

TEST_F(AdmobAdsManagerTest, FailedToOpenReportsAndReloadsAtOnce) {
  StartSecondary();
  auto ad = secondary->AnswerLoad(SFormat::Rewarded, true);
  Admob().ShowRewardedAd([] {});
  // Taken after the show and just before the failure, so the one extra load can only come from
  // FailToOpen. No time is run in between, which proves the reload does not wait for a retry
  // delay.
  const size_t loads = secondary->LoadsOf(SFormat::Rewarded).size();
  ad->FailToOpen("busy");
  EXPECT_EQ(secondary->LoadsOf(SFormat::Rewarded).size(), loads + 1);
  EXPECT_TRUE(log().Contains("Rewarded ad failed to open full screen content with error : "));
  EXPECT_TRUE(log().Contains("HandleRewardedAdFailedToShow event received with message: "));
  ASSERT_FALSE(AdEvents().empty());
  EXPECT_EQ(AdEvents().back()["action"], "FailedShow");
}

// One load may lead to one advert at most. The second advert has to be destroyed because the
// manager keeps only the first, and nothing else would release it.
TEST_F(AdmobAdsManagerTest, StaleAndRepeatedLoadAnswersAreDroppedAndTheirAdvertsDestroyed) {
  StartSecondary();
  auto first = secondary->AnswerLoad(SFormat::Rewarded, true);
  ASSERT_TRUE(first);
  // The SDK answers the same load again with another advert.
  auto again = secondary->AnswerAgain(0, true);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->destroyed());
  EXPECT_EQ(Admob().rewardedAd, first);
  EXPECT_TRUE(log().Contains("A stale or repeated rewarded load answer was ignored."));
  // A late failure for it changes nothing either.
  secondary->AnswerAgain(0, false);
  // If the late failure were counted, the ready flag would drop while a good advert is held, and
  // the next real failure would wait longer than it should.
  EXPECT_TRUE(GameConstants::isAdmobRewardedAdReady);
  EXPECT_EQ(Admob().retryRewardedAttempt, 0);
}

TEST_F(AdmobAdsManagerTest, InterstitialOpenAndCloseSendTheirEvents) {
  StartSecondary();
  auto ad = secondary->AnswerLoad(SFormat::Interstitial, true);
  Admob().ShowInterstitialAd();
  EXPECT_TRUE(log().Contains("Showing interstitial ad."));
  ad->Open();
  ad->Close();
  auto events = AdEvents();
  // An interstitial sends Show when it opens and nothing when it closes, unlike a rewarded advert,
  // which sends Show on close.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["action"], "Show");
  EXPECT_EQ(events[0]["adType"], "Interstitial");
  EXPECT_EQ(events[0]["network"], Settings().reporting.secondaryAdEventSdk);
  EXPECT_EQ(events[0]["placement"], "Inter");
  EXPECT_THAT(recorder->DesignTexts(), ::testing::Contains("MyAdEvent: AdWatched: Interstitial"));
  // The load from initialization plus the one started by closing.
  EXPECT_EQ(secondary->LoadsOf(SFormat::Interstitial).size(), 2u);
}

// Starting the manager loads no app open advert, so the first show has nothing to present. The
// second half asks for the load explicitly and then shows it. Its ad events carry the type
// OfferWall.
TEST_F(AdmobAdsManagerTest, AppOpenWithNothingLoadedReportsAnOfferWallFailure) {
  StartSecondary();
  Admob().ShowAppOpenAd();
  EXPECT_TRUE(log().Contains("App open ad is not ready yet."));
  ASSERT_EQ(AdEvents().size(), 1u);
  EXPECT_EQ(AdEvents()[0]["adType"], "OfferWall");
  EXPECT_EQ(AdEvents()[0]["placement"], "AppOpen");

  Admob().LoadAppOpenAd();
  EXPECT_EQ(LastUnit(SFormat::AppOpen), Settings().secondaryAppOpenUnits[0]);
  auto ad = secondary->AnswerLoad(SFormat::AppOpen, true);
  EXPECT_EQ(Admob().loadedAppOpenId, Settings().secondaryAppOpenUnits[0]);
  Admob().ShowAppOpenAd();
  EXPECT_EQ(ad->showCalls(), 1);
}

// The secondary SDK's notifications send their ad events and bookkeeping events with the texts
// the analytics backends expect ("admob" and the fixed placements, "Admob_ads" and its keys).
TEST_F(AdmobAdsManagerTest, EachSecondaryNotificationSendsItsEvents) {
  // The cases are steps of one sequence, not independent rows: they share the manager, and several
  // use what an earlier one left behind. Reordering or removing one can break those after it.
  struct Case {
    const char* name;
    std::function<std::string()> notify;  // returns the unit the bookkeeping names
    const char* action;                   // nullptr: no ad event
    const char* adType;
    const char* placement;
    const char* bookkeepingKey;  // nullptr: no bookkeeping event
  };
  StartSecondary();
  std::shared_ptr<sdk::ScriptedSecondaryAd> rewarded, interstitial;
  const Case cases[] = {
      {"RewardedOpened",
       [&] {
         // Kept in the outer variable because the next case closes this same advert.
         rewarded = secondary->AnswerLoad(SFormat::Rewarded, true);
         rewarded->Open();
         return Admob().loadedRewardedId;
       },
       nullptr, nullptr, nullptr, "Rewarded_Ad_Id"},
      {"RewardedClosed",
       [&] {
         rewarded->Close();
         return std::string();
       },
       "Show", "RewardedVideo", "Rewarded", nullptr},
      {"RewardedFailedToOpen",
       [&] {
         // Answers the reload that closing the previous rewarded advert started.
         secondary->AnswerLoad(SFormat::Rewarded, true)->FailToOpen();
         return std::string();
       },
       "FailedShow", "RewardedVideo", "Rewarded", nullptr},
      {"InterstitialOpened",
       [&] {
         // Answers the interstitial load pending since StartSecondary.
         interstitial = secondary->AnswerLoad(SFormat::Interstitial, true);
         interstitial->Open();
         return Admob().loadedInterstitialId;
       },
       "Show", "Interstitial", "Inter", "Interstitial_Ad_Id"},
      {"InterstitialClosed",
       [&] {
         interstitial->Close();
         return std::string();
       },
       nullptr, nullptr, nullptr, nullptr},
      {"AppOpenOpened",
       [&] {
         Admob().LoadAppOpenAd();
         secondary->AnswerLoad(SFormat::AppOpen, true)->Open();
         return Admob().loadedAppOpenId;
       },
       "Show", "OfferWall", "AppOpen", "AppOpen_Ad_Id"},
      {"BannerLoadFailed",
       [&] {
         Admob().ShowBanner();
         // Failing this first view makes the manager schedule the retry that the next case waits
         // for.
         secondary->bannerViews().back()->AnswerLoadFailed();
         return std::string();
       },
       "FailedShow", "Banner", "Banner", nullptr},
      {"BannerLoaded",
       [&] {
         Seconds(2.1);  // the retry's new view
         secondary->bannerViews().back()->AnswerLoaded();
         return Admob().loadedBannerId;
       },
       nullptr, nullptr, nullptr, "Banner_Ad_id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder keeps everything from the earlier cases, so each case is judged by the growth
    // during its own notify call.
    const size_t eventsBefore = AdEvents().size();
    const size_t booksBefore = recorder->Named("Admob_ads").size();
    const std::string unit = c.notify();
    auto events = AdEvents();
    auto books = recorder->Named("Admob_ads");
    ASSERT_EQ(events.size() - eventsBefore, c.action ? 1u : 0u);
    if (c.action) {
      EXPECT_EQ(events.back()["action"], c.action);
      EXPECT_EQ(events.back()["adType"], c.adType);
      EXPECT_EQ(events.back()["network"], "admob");
      EXPECT_EQ(events.back()["placement"], c.placement);
    }
    ASSERT_EQ(books.size() - booksBefore, c.bookkeepingKey ? 1u : 0u);
    if (c.bookkeepingKey) {
      // Guards the comparison below, which would also pass if both the manager's id and the
      // reported one were empty.
      EXPECT_FALSE(unit.empty());
      EXPECT_EQ(books.back()["params"][c.bookkeepingKey], unit);
    }
  }
}

TEST_F(AdmobAdsManagerTest, BannerViewLoadsShowsAndWalksItsUnitsOnFailure) {
  StartSecondary();
  Admob().ShowBanner();  // no view yet: one is created and loaded
  ASSERT_EQ(secondary->bannerViews().size(), 1u);
  auto first = secondary->bannerViews()[0];
  EXPECT_EQ(first->unit(), Settings().secondaryBannerUnits[0]);
  EXPECT_EQ(first->loadCalls(), 1);
  // Asking for a banner only starts the load here; the view stays hidden until it has content.
  EXPECT_FALSE(first->shown());

  first->AnswerLoadFailed();
  // The index moves as soon as the failure arrives, but the new view is created only after the 2 s
  // retry wait.
  EXPECT_EQ(Admob().bannerAdIndex, 1);
  Seconds(2.1);
  ASSERT_EQ(secondary->bannerViews().size(), 2u);
  // The failed view must be released when its replacement is made, or views would pile up with
  // each retry.
  EXPECT_TRUE(first->destroyed());
  auto second = secondary->bannerViews()[1];
  EXPECT_EQ(second->unit(), Settings().secondaryBannerUnits[1]);
  EXPECT_EQ(second->loadCalls(), 1);

  second->AnswerLoaded();
  // Success sets the index back to the first unit, although the banner now loaded came from unit
  // 1. The bookkeeping event must therefore name the unit that loaded, not the one at the index.
  EXPECT_EQ(Admob().bannerAdIndex, 0);
  auto loaded = recorder->Named(Settings().reporting.secondaryBookkeepingEvent);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]["params"]["Banner_Ad_id"], Settings().secondaryBannerUnits[1]);
  Admob().ShowBanner();
  EXPECT_TRUE(second->shown());

  // Hiding leaves a fresh view behind, loading.
  Admob().HideBannerAd();
  EXPECT_TRUE(second->destroyed());
  ASSERT_EQ(secondary->bannerViews().size(), 3u);
  EXPECT_FALSE(secondary->bannerViews()[2]->destroyed());
  EXPECT_EQ(secondary->bannerViews()[2]->loadCalls(), 1);
}

}  // namespace
}  // namespace ads_test
