/*
 * Checks what a paid impression turns into: two app analytics events and one attribution record.
 * Each test has an advert shown through one of the managers, makes the scripted SDK report an
 * amount, and reads the result from the shared recorder. Primary impressions pass a rule about the
 * serving network and analytics readiness before the app events are sent, while secondary ones
 * skip it. Amounts that cannot be used stop before either kind of report.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ads_fixture.h"

namespace ads_test {
namespace {

using game::GameConstants;

class RevenueTest : public AdsFixture {};

// Primary impressions: the app analytics part depends on who served it and on the check;
// the attribution part is always sent.
struct PrimaryCase {
  const char* name;
  // Picks the network text of the impression: one that contains the secondary network's name, or
  // an unrelated one.
  bool servedBySecondaryNetwork;
  // Whether primary impressions served by the secondary network may be sent to app analytics; it
  // has no effect on other networks.
  bool maxAdmobImpression;
  bool appAnalyticsReady;
  bool appEvents;
};

class PrimaryRevenueTest : public RevenueTest, public ::testing::WithParamInterface<PrimaryCase> {};

TEST_P(PrimaryRevenueTest, ReportsAsTheRuleSays) {
  const PrimaryCase c = GetParam();
  const auto& texts = Settings().reporting;
  GameConstants::Instance().MaxAdmobImpression = c.maxAdmobImpression;
  SetAppAnalyticsReady(c.appAnalyticsReady);
  StartPrimary();
  primary->AnswerLoad(PFormat::Interstitial, true);
  Max().ShowInterstitial();
  // The name sits between other words, so the rule must look for it inside the text. A comparison
  // of whole texts would miss it and wrongly send the events in the switched-off row.
  const std::string network = c.servedBySecondaryNetwork
                                  ? "Mediated " + texts.secondaryNetworkInPrimary + " Bidding"
                                  : "Bidder North";
  primary->RevenuePaid(0.0123, network, "level_complete");

  auto first = recorder->Named("ad_impression");
  auto second = recorder->Named("paid_ad_impression");
  ASSERT_EQ(first.size(), c.appEvents ? 1u : 0u);
  ASSERT_EQ(second.size(), first.size());
  if (c.appEvents) {
    const auto& params = first[0]["params"];
    std::vector<std::string> names;
    // Reads the keys in stored order. The expected list is not alphabetical, so the check also
    // relies on the JSON type keeping the order in which the keys were added.
    for (auto it = params.begin(); it != params.end(); ++it) names.push_back(it.key());
    EXPECT_THAT(names, ::testing::ElementsAre("ad_platform", "ad_source", "ad_unit_name",
                                              "ad_format", "value", "currency"));
    EXPECT_EQ(params["ad_platform"], texts.primaryPlatform);
    EXPECT_EQ(params["ad_source"], network);
    EXPECT_EQ(params["ad_unit_name"], Settings().interUid);
    EXPECT_EQ(params["ad_format"], "INTER");
    EXPECT_DOUBLE_EQ(params["value"].get<double>(), 0.0123);
    EXPECT_EQ(params["currency"], "USD");
    EXPECT_EQ(second[0]["params"], params);
  }

  auto records = RevenueRecords();
  // Checked outside the condition above: the attribution record is sent even in the two rows where
  // app analytics gets nothing.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["source"], texts.primaryAttributionSource);
  EXPECT_DOUBLE_EQ(records[0]["revenue"].get<double>(), 0.0123);
  EXPECT_EQ(records[0]["currency"], "USD");
  EXPECT_EQ(records[0]["network"], network);
  // The record joins format and unit with an underscore, whereas the app events carry them as two
  // separate parameters.
  EXPECT_EQ(records[0]["unit"], "INTER_" + Settings().interUid);
  EXPECT_EQ(records[0]["placement"], "level_complete");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrimaryRevenueTest,
    ::testing::Values(PrimaryCase{"OtherNetwork", false, false, true, true},
                      PrimaryCase{"SecondaryNetworkSwitchedOff", true, false, true, false},
                      PrimaryCase{"SecondaryNetworkSwitchedOn", true, true, true, true},
                      PrimaryCase{"AppAnalyticsUnavailable", false, true, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RevenueTest, ThePrimaryMatchIsCaseSensitiveAndAMissingNetworkDoesNotMatch) {
  // With the switch off, a matching network would lose its app events. Two events at the end
  // therefore prove that neither impression matched.
  GameConstants::Instance().MaxAdmobImpression = false;
  std::string lower = Settings().reporting.secondaryNetworkInPrimary;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // If the configured name had no capital letters, the lowered copy would be the same text and the
  // test would say nothing about case.
  ASSERT_NE(lower, Settings().reporting.secondaryNetworkInPrimary);
  StartPrimary();
  primary->AnswerLoad(PFormat::Rewarded, true, "");
  Max().ShowRewardedAd([] {});
  primary->RevenuePaid(0.01, lower);
  primary->RevenuePaid(0.01);  // the advert's own network name, empty
  EXPECT_EQ(recorder->Named("ad_impression").size(), 2u);
  EXPECT_EQ(RevenueRecords().size(), 2u);
}

// Each paid impression, on either SDK, sends "ad_impression" and then "paid_ad_impression",
// nothing in between, with the platform and source texts the backends expect.
TEST_F(RevenueTest, EachImpressionSendsAdImpressionThenPaidAdImpression) {
  auto appEvents = [&] {
    std::vector<std::string> names;
    // Records without a name are skipped, as reading a missing key would fail; the rest keep their
    // order of arrival.
    for (const auto& e : recorder->Of("app_analytics"))
      if (e.contains("name")) names.push_back(e["name"].get<std::string>());
    return names;
  };
  StartPrimary();
  StartSecondary();
  primary->AnswerLoad(PFormat::Interstitial, true);
  Max().ShowInterstitial();
  // Emptied after the show, so that the exact list below holds only what the payment itself sent.
  recorder->Clear();
  primary->RevenuePaid(0.01, "Bidder North");
  EXPECT_THAT(appEvents(), ::testing::ElementsAre("ad_impression", "paid_ad_impression"));
  // Written out as literals instead of being read from the settings, so a changed setting fails
  // here.
  EXPECT_EQ(recorder->Named("ad_impression")[0]["params"]["ad_platform"], "AppLovin");
  EXPECT_EQ(RevenueRecords().at(0)["source"], "applovin_max_sdk");

  auto ad = secondary->AnswerLoad(SFormat::Rewarded, true);
  Admob().ShowRewardedAd([] {});
  recorder->Clear();
  ad->Paid(2000);
  EXPECT_THAT(appEvents(), ::testing::ElementsAre("ad_impression", "paid_ad_impression"));
  const sdk::Json p = recorder->Named("paid_ad_impression").at(0)["params"];
  EXPECT_EQ(p["ad_platform"], "Admob");
  EXPECT_EQ(p["ad_source"], "Simple Admob");
  EXPECT_EQ(p["ad_format"], "Admob_Rewarded");
  EXPECT_EQ(RevenueRecords().at(0)["source"], "admob_sdk");
}

TEST_F(RevenueTest, Secondary1500MicrosReportThe32BitQuotientEvenWithoutAppAnalytics) {
  SetAppAnalyticsReady(false);  // these reports have no such condition
  StartSecondary();
  auto ad = secondary->AnswerLoad(SFormat::Rewarded, true, std::string("Partner Exchange"));
  Admob().ShowRewardedAd([] {});
  ad->Paid(1500, "EUR");

  // The amount is divided in 32-bit floats and only then widened. 1500 / 1000000 becomes the
  // nearest float, about 0.000000000013 above 0.0015, and dividing as doubles would not give this
  // value.
  const double expected = static_cast<double>(1500.0f / 1000000.0f);
  EXPECT_NE(expected, 0.0015);
  EXPECT_NEAR(expected, 0.001500000013038516, 1e-18);
  EXPECT_TRUE(log().Contains("Rewarded ad paid 1500 EUR."));

  const auto& texts = Settings().reporting;
  for (const char* name : {"ad_impression", "paid_ad_impression"}) {
    auto events = recorder->Named(name);
    ASSERT_EQ(events.size(), 1u) << name;
    const auto& p = events[0]["params"];
    EXPECT_EQ(p["ad_platform"], texts.secondaryPlatform);
    EXPECT_EQ(p["ad_source"], texts.secondarySource);
    EXPECT_EQ(p["ad_unit_name"], Settings().secondaryRewardedUnits[0]);
    EXPECT_EQ(p["ad_format"], texts.secondaryRewardedFormat);
    // Compared exactly, because a tolerance would hide the difference between the float and the
    // double quotient.
    EXPECT_EQ(p["value"].get<double>(), expected);
    EXPECT_EQ(p["currency"], "EUR");
  }
  auto records = RevenueRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["source"], texts.secondaryAttributionSource);
  EXPECT_EQ(records[0]["revenue"].get<double>(), expected);
  EXPECT_EQ(records[0]["currency"], "EUR");
  EXPECT_EQ(records[0]["network"], "Partner Exchange");
  // Records for the secondary SDK leave these keys out altogether, unlike the primary ones, which
  // carry both.
  EXPECT_FALSE(records[0].contains("unit"));
  EXPECT_FALSE(records[0].contains("placement"));
}

TEST_F(RevenueTest, SecondaryAdvertWithoutAServingAdapterIsStillTrackedWithoutANetwork) {
  StartSecondary();
  auto ad = secondary->AnswerLoad(SFormat::Interstitial, true, std::nullopt);
  Admob().ShowInterstitialAd();
  ad->Paid(20000);
  EXPECT_TRUE(log().Contains("Interstitial ad paid 20000 USD."));
  auto records = RevenueRecords();
  ASSERT_EQ(records.size(), 1u);
  // With no adapter named, the key is absent rather than an empty text, while the amount is still
  // reported.
  EXPECT_FALSE(records[0].contains("network"));
  auto events = recorder->Named("ad_impression");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["params"]["ad_format"], Settings().reporting.secondaryInterstitialFormat);
  EXPECT_EQ(events[0]["params"]["ad_unit_name"], Settings().secondaryInterstitialUnits[0]);
}

TEST_F(RevenueTest, UnusableAmountsAreLoggedAndNotReported) {
  StartPrimary();
  StartSecondary();
  primary->AnswerLoad(PFormat::Interstitial, true);
  Max().ShowInterstitial();
  // One value for each way an amount can be unusable: not a number, negative, and infinite. A
  // plain check for less than zero would let the first and the last through.
  for (double revenue : {std::nan(""), -0.5, std::numeric_limits<double>::infinity()})
    primary->RevenuePaid(revenue);
  auto ad = secondary->AnswerLoad(SFormat::Interstitial, true);
  Admob().ShowInterstitialAd();
  ad->Paid(-1500);
  EXPECT_TRUE(recorder->Named("ad_impression").empty());
  EXPECT_TRUE(RevenueRecords().empty());
  // Three, one for each primary amount. The secondary's negative amount is logged in words of its
  // own and does not add to this count.
  EXPECT_EQ(log().Count("unusable revenue"), 3);
  EXPECT_TRUE(log().Contains("Interstitial ad paid a negative amount"));
}

}  // namespace
}  // namespace ads_test
