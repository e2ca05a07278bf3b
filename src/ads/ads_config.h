// The advertising settings: the primary SDK key, the primary ad units and the secondary SDK's
// three-entry unit lists per format. They live in content/ads_config.json and are read once
// per launch, when first needed. A file that is missing or unreadable, or a field that is
// missing or malformed, gives a warning and the built-in value, which is the shipped file's.
//
// The report vocabulary (the platform, source and SDK names that the revenue reports and ad
// events carry) is part of the same file: it is data the analytics backends expect.
// The built-in values are the shipped file itself, compiled in.
//
// The key is a secret of the game: nothing here writes it to the log, not even when it is bad.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace game {

struct AdsReportingTexts {
  std::string primaryPlatform;
  std::string primaryAttributionSource;
  std::string primaryAdEventSdk;
  std::string primaryBookkeepingEvent;
  std::string secondaryNetworkInPrimary;  // network names of the primary SDK that count as it
  std::string secondaryPlatform;
  std::string secondarySource;
  std::string secondaryAttributionSource;
  std::string secondaryAdEventSdk;
  std::string secondaryBookkeepingEvent;
  std::string secondaryRewardedFormat;
  std::string secondaryInterstitialFormat;
  std::string secondaryBannerFormat;
  std::string secondaryAppOpenFormat;

  template <class V>
  void Fields(V& v) {
    v("primaryPlatform", primaryPlatform);
    v("primaryAttributionSource", primaryAttributionSource);
    v("primaryAdEventSdk", primaryAdEventSdk);
    v("primaryBookkeepingEvent", primaryBookkeepingEvent);
    v("secondaryNetworkInPrimary", secondaryNetworkInPrimary);
    v("secondaryPlatform", secondaryPlatform);
    v("secondarySource", secondarySource);
    v("secondaryAttributionSource", secondaryAttributionSource);
    v("secondaryAdEventSdk", secondaryAdEventSdk);
    v("secondaryBookkeepingEvent", secondaryBookkeepingEvent);
    v("secondaryRewardedFormat", secondaryRewardedFormat);
    v("secondaryInterstitialFormat", secondaryInterstitialFormat);
    v("secondaryBannerFormat", secondaryBannerFormat);
    v("secondaryAppOpenFormat", secondaryAppOpenFormat);
  }
};

struct AdsConfig {
  std::string MaxSDK_Key;
  std::string bannerUid;
  std::string interUid;
  std::string rewardedUid;
  std::string appOpenUid;
  std::vector<std::string> secondaryRewardedUnits;
  std::vector<std::string> secondaryInterstitialUnits;
  std::vector<std::string> secondaryBannerUnits;
  std::vector<std::string> secondaryAppOpenUnits;
  AdsReportingTexts reporting;

  template <class V>
  void Fields(V& v) {
    v("MaxSDK_Key", MaxSDK_Key);
    v("bannerUid", bannerUid);
    v("interUid", interUid);
    v("rewardedUid", rewardedUid);
    v("appOpenUid", appOpenUid);
    v("secondaryRewardedUnits", secondaryRewardedUnits);
    v("secondaryInterstitialUnits", secondaryInterstitialUnits);
    v("secondaryBannerUnits", secondaryBannerUnits);
    v("secondaryAppOpenUnits", secondaryAppOpenUnits);
    v("reporting", reporting);
  }

  static constexpr size_t kKeyLength = 86;
  static constexpr size_t kUnitListLength = 3;

  // The values the game ships with.
  static const AdsConfig& BuiltIn();
  // Reads settings text; `where` names it in log lines.
  static AdsConfig Parse(const std::string& text, const std::string& where);
  // Reads `path`; whatever cannot be used is logged and replaced by the built-in value.
  static AdsConfig Load(const std::string& path);
  // The launch's settings: content/ads_config.json, read on first use.
  static const AdsConfig& Current();
  // Where Current() reads from ("" = the content folder's file); takes effect at the next read.
  static void SetPathForLaunch(std::string path);

  // A well-formed key: 86 letters, digits, '-' or '_'.
  static bool IsWellFormedKey(const std::string& key);
};

}  // namespace game
