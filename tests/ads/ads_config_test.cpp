/*
 * Checks how the ad settings are read, what replaces a value that cannot be used, and that the
 * settings reach the managers and their reports. Tests write JSON into a scratch folder, load it,
 * and compare the result with the shipped file, which serves as the reference throughout. The
 * later tests set the path for the launch before they start a manager, then look at what the
 * scripted SDKs and the recorder received. The SDK key must stay out of the log in each failure
 * case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ads_fixture.h"
#include "level/level_content.h"
#include "platform/json.h"
#include "support/files.h"

namespace ads_test {
namespace {

namespace fs = std::filesystem;
using game::AdsConfig;

class AdsConfigTest : public AdsFixture {
 protected:
  // The name is fixed, so a second call in one test overwrites the first file. The stream is a
  // temporary that closes at the end of its statement, so the file is complete on disk before the
  // path is returned.
  std::string Write(const std::string& text) {
    std::string path = (dir_ / "ads_config.json").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Compares whole settings as one text, so a field that is serialised cannot differ unnoticed.
  static std::string Dump(const AdsConfig& c) { return engine::Json::ToJson(c); }
  static AdsConfig Shipped() { return AdsConfig::Load(game::ContentDir() + "/ads_config.json"); }
  // No log line holds the key.
  void ExpectKeyNeverLogged(const std::string& key) {
    // An empty key would be found at position 0 of every line and make the check below
    // meaningless.
    ASSERT_FALSE(key.empty());
    for (const auto& line : log().lines())
      EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
  }

  // Must stay declared before dir_: members are initialised in declaration order, and dir_ is
  // bound from scratch_.path().
  testing_support::ScratchDir scratch_{"voltlift-ads-config"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(AdsConfigTest, TheShippedFileIsWellFormedAndTheBuiltInValuesAreIt) {
  AdsConfig shipped = Shipped();
  // The streamed message is evaluated just when the check fails, so lines()[0] is not touched
  // while the log is empty.
  EXPECT_EQ(log().lines().size(), 0u) << log().lines()[0].text;
  EXPECT_TRUE(AdsConfig::IsWellFormedKey(shipped.MaxSDK_Key));
  EXPECT_EQ(shipped.secondaryBannerUnits.size(), 3u);
  // Ties the values compiled in to the file: a change to one has to be made in the other too.
  EXPECT_EQ(Dump(AdsConfig::BuiltIn()), Dump(shipped));
  EXPECT_EQ(Dump(AdsConfig::Current()), Dump(shipped));
}

// The report vocabulary is what the analytics and attribution backends expect to receive: the
// shipped settings (and so the built-in values) must hold exactly these texts.
TEST_F(AdsConfigTest, TheShippedReportTextsAreTheOnesTheBackendsExpect) {
  for (const AdsConfig& config : {Shipped(), AdsConfig::BuiltIn()}) {
    const game::AdsReportingTexts& t = config.reporting;
    const std::pair<const std::string&, const char*> texts[] = {
        {t.primaryPlatform, "AppLovin"},
        {t.primaryAttributionSource, "applovin_max_sdk"},
        {t.primaryAdEventSdk, "MaxAd"},
        {t.primaryBookkeepingEvent, "Max_ads"},
        {t.secondaryNetworkInPrimary, "AdMob"},
        {t.secondaryPlatform, "Admob"},
        {t.secondarySource, "Simple Admob"},
        {t.secondaryAttributionSource, "admob_sdk"},
        {t.secondaryAdEventSdk, "admob"},
        {t.secondaryBookkeepingEvent, "Admob_ads"},
        {t.secondaryRewardedFormat, "Admob_Rewarded"},
        {t.secondaryInterstitialFormat, "Admob_Interstitial"},
        {t.secondaryBannerFormat, "Admob_Banner"},
        {t.secondaryAppOpenFormat, "Admob_AppOpen"},
    };
    for (const auto& [actual, expected] : texts) EXPECT_EQ(actual, expected);
  }
}

TEST_F(AdsConfigTest, AnUnreadableFileGivesTheShippedValuesAndALogLineWithoutTheKey) {
  const std::string key = Shipped().MaxSDK_Key;
  // A broken record, whose reader message would quote the text around the fault.
  const std::string broken = "{\n  \"MaxSDK_Key\": \"" + key + "\" \"interUid\": 3\n";
  // The first path holds a record without a comma between its fields and without a closing brace;
  // the second was never written. Both must end in the same fallback.
  for (const std::string& path : {Write(broken), (dir_ / "missing.json").string()}) {
    // Starts the count afresh for each path. The Shipped() calls below read a file as well but add
    // no line while that file is well formed, so the one warning comes from this load.
    log().Clear();
    AdsConfig read = AdsConfig::Load(path);
    EXPECT_EQ(Dump(read), Dump(Shipped())) << path;
    ASSERT_EQ(log().lines().size(), 1u) << path;
    EXPECT_EQ(log().lines()[0].level, engine::LogLevel::Warning);
    ExpectKeyNeverLogged(key);
  }
}

TEST_F(AdsConfigTest, EachMalformedFieldFallsBackAloneAndABadKeyIsNotEchoed) {
  const std::string badKey = "short-but-secret-key-value";
  std::string text = R"({
    "MaxSDK_Key": ")" +
                     badKey + R"(",
    "interUid": "custom-inter",
    "rewardedUid": "",
    "secondaryRewardedUnits": ["a", "b"],
    "secondaryInterstitialUnits": ["i0", "i1", "i2"],
    "reporting": { "primaryAdEventSdk": "Custom" }
  })";
  // One file covers several outcomes: a malformed key, an empty rewardedUid and a list of two
  // units fall back, the absent bannerUid takes the shipped value, and the well-formed entries are
  // kept.
  AdsConfig read = AdsConfig::Load(Write(text));
  const AdsConfig shipped = Shipped();
  EXPECT_EQ(read.MaxSDK_Key, shipped.MaxSDK_Key);
  EXPECT_EQ(read.interUid, "custom-inter");
  EXPECT_EQ(read.rewardedUid, shipped.rewardedUid);
  EXPECT_EQ(read.bannerUid, shipped.bannerUid);
  // The list of two is replaced as a whole; "a" and "b" are not kept and topped up with a third
  // shipped unit.
  EXPECT_EQ(read.secondaryRewardedUnits, shipped.secondaryRewardedUnits);
  EXPECT_EQ(read.secondaryInterstitialUnits, (std::vector<std::string>{"i0", "i1", "i2"}));
  EXPECT_EQ(read.reporting.primaryAdEventSdk, "Custom");
  // Fallback works inside the nested object too: one text given there leaves its neighbours at
  // their shipped values.
  EXPECT_EQ(read.reporting.primaryPlatform, shipped.reporting.primaryPlatform);
  EXPECT_TRUE(log().Contains("MaxSDK_Key"));
  EXPECT_TRUE(log().Contains("secondaryRewardedUnits"));
  ExpectKeyNeverLogged(badKey);
}

TEST_F(AdsConfigTest, TheManagersTakeTheirIdsFromTheSettingsOfTheLaunch) {
  AdsConfig custom = Shipped();
  custom.interUid = "inter-from-file";
  custom.secondaryRewardedUnits = {"r-a", "r-b", "r-c"};
  // Comes before the managers are started, so that the ids they take are the ones in this file.
  AdsConfig::SetPathForLaunch(Write(engine::Json::ToJson(custom)));

  StartPrimary();
  StartSecondary();
  EXPECT_EQ(Max().interUid, "inter-from-file");
  EXPECT_EQ(primary->CallsOf("Load", PFormat::Interstitial)[0].unit, "inter-from-file");
  // Of the three units the first load uses the first, "r-a".
  EXPECT_EQ(secondary->LoadsOf(SFormat::Rewarded)[0].unit, "r-a");
  EXPECT_EQ(primary->key(), Shipped().MaxSDK_Key);
  ExpectKeyNeverLogged(Shipped().MaxSDK_Key);
}

TEST_F(AdsConfigTest, TheReportTextsAreTheSettingsOfTheLaunch) {
  AdsConfig custom = Shipped();
  custom.reporting.secondaryPlatform = "Platform B";
  custom.reporting.secondarySource = "Source B";
  custom.reporting.secondaryAttributionSource = "source_b";
  custom.reporting.secondaryAdEventSdk = "sdk-b";
  AdsConfig::SetPathForLaunch(Write(engine::Json::ToJson(custom)));
  StartSecondary();
  auto ad = secondary->AnswerLoad(SFormat::Interstitial, true);
  Admob().ShowInterstitialAd();
  ad->Open();
  ad->Paid(1000);
  // One opened and paid advert must leave exactly one record in each of the three sinks, each with
  // its own renamed text.
  auto events = recorder->Named("ad_impression");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["params"]["ad_platform"], "Platform B");
  EXPECT_EQ(events[0]["params"]["ad_source"], "Source B");
  ASSERT_EQ(RevenueRecords().size(), 1u);
  EXPECT_EQ(RevenueRecords()[0]["source"], "source_b");
  ASSERT_EQ(AdEvents().size(), 1u);
  EXPECT_EQ(AdEvents()[0]["network"], "sdk-b");
}

}  // namespace
}  // namespace ads_test
