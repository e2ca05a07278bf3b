#include "startup/firebase_remote.h"

#include <cstdint>
#include <string_view>

#include "engine/float_text.h"
#include "engine/launch_statics.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace game {

engine::Ref<FirebaseRemote> FirebaseRemote::Instance;
std::string FirebaseRemote::versionNumber;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{[] {
  engine::LaunchStatics::Keep("FirebaseRemote::Instance", FirebaseRemote::Instance);
  engine::LaunchStatics::Keep("FirebaseRemote::versionNumber", FirebaseRemote::versionNumber);
}};
}  // namespace

namespace {

// Game seconds to the millisecond, without trailing zeros ("1860", "10.433").
std::string SecondsText(double seconds) {
  std::string text = engine::FixedText(seconds, 3);
  if (text.size() > 64) return "?";
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// A key the service does not hold keeps the current value, with a line in the log: the game
// registers no in-app defaults, and a missing key must not switch anything.
platform::RemoteValue Read(std::string_view key) {
  platform::RemoteValue value = platform::RemoteConfig::Get().GetValue(key);
  if (value.origin() == platform::ValueOrigin::Absent)
    engine::Debug::LogWarning("Remote config holds no '" + std::string(key) +
                              "'; the current value is kept.");
  return value;
}

bool ReadBool(std::string_view key, bool current) {
  return Read(key).AsBool(current);
}

// The service keeps 64-bit numbers; the game keeps the low 32 bits.
int ReadInt(std::string_view key, int current) {
  int64_t n = Read(key).AsLong(current);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
}

}  // namespace

void FirebaseRemote::Awake() {
  if (Instance && Instance.get() != this) {
    engine::Destroy(&gameObject());
    return;
  }
  Instance = this;
  engine::DontDestroyOnLoad(gameObject());

  // The copy below is what adPerMeta and SizeForQuality are written back from, so it must be
  // taken of the saved state, not of the defaults that stand before the load (the load runs
  // once per launch, whoever asks first).
  SaveDataProgress::LoadData();
  const GameConstants& gc = GameConstants::Instance();
  showMeta = gc.showMeta;
  maxAdmobImpression = gc.MaxAdmobImpression;
  showMetaAdPerLevel = gc.adPerMeta;
  mustInternet = gc.checkInternet;
  levelPerAd = gc.levelPerAd;
  canShowAdsWithVersion = gc.canShowAd;
  sizeForQuality = gc.SizeForQuality;
  versionNumber = engine::Application::version();
  startInterAd = gc.startInterFrom;
  batteryUpgradelevel = gc.UpgradeBatteryLevel;
  offAds = gc.OffAds;
  offAppOpen = gc.offAppOpenAd;
}

engine::Task<void> FirebaseRemote::FetchDataAsync() {
  engine::Debug::Log("Fetching data...");
  engine::Ref<FirebaseRemote> self(this);
  return platform::RemoteConfig::Get().FetchAsync(0.0).ThenOnMainThread(
      [self](const engine::Task<void>& fetch) {
        if (FirebaseRemote* remote = self.get())
          remote->FetchComplete(fetch);
        else
          engine::Debug::LogWarning("A remote config fetch answered after its receiver was gone.");
      });
}

void FirebaseRemote::FetchComplete(const engine::Task<void>& fetch) {
  if (fetch.IsCanceled())
    engine::Debug::Log("Fetch canceled.");
  else if (fetch.IsFaulted())
    engine::Debug::Log("Fetch encountered an error.");
  else if (fetch.IsCompletedSuccessfully())
    engine::Debug::Log("Fetch completed successfully!");

  const platform::FetchInfo info = platform::RemoteConfig::Get().info();
  switch (info.lastFetchStatus) {
    case platform::FetchStatus::Success: {
      // The info describes the service's last fetch; when this one did not complete, it is an
      // earlier fetch's success and there is nothing new to apply.
      if (!fetch.IsCompletedSuccessfully()) {
        engine::Debug::LogWarning("The fetch did not complete, so no remote values are applied : " +
                                  std::string(engine::ToString(fetch.status())));
        break;
      }
      engine::Ref<FirebaseRemote> self(this);
      double fetchTime = info.fetchTime;
      platform::RemoteConfig::Get().Activate().ThenOnMainThread(
          [self, fetchTime](const engine::Task<bool>& activation) {
            if (!activation.IsCompletedSuccessfully()) {
              engine::Debug::LogWarning("Activating the fetched remote values failed : " +
                                        activation.error());
              return;
            }
            FirebaseRemote* remote = self.get();
            if (!remote) return;
            engine::Debug::Log("Remote data loaded and ready (last fetch time " +
                               SecondsText(fetchTime) + ").");
            remote->SetRecievedData();
          });
      break;
    }
    case platform::FetchStatus::Failure:
      if (info.lastFetchFailure == platform::FetchFailure::Throttled)
        engine::Debug::Log("Fetch throttled until " + SecondsText(info.throttledEndTime));
      else if (info.lastFetchFailure == platform::FetchFailure::Error)
        engine::Debug::Log("Fetch failed for unknown reason" +
                           (info.lastError.empty() ? std::string() : " : " + info.lastError));
      break;
    case platform::FetchStatus::Pending:
      engine::Debug::Log("Latest Fetch call still pending.");
      break;
    case platform::FetchStatus::NoFetchYet:
      break;
  }
}

void FirebaseRemote::SetRecievedData() {
  moveCamera = ReadBool("Move_Camera", moveCamera);
  mustInternet = ReadBool("Internet_Must", mustInternet);
  maxAdmobImpression = ReadBool("MaxAdmob_Impression", maxAdmobImpression);
  canShowAdsWithVersion = ReadBool("Show_Ads_With_Version", canShowAdsWithVersion);
  // No version named means no version is singled out: an absent key reads as empty.
  versionNumber = Read("Version_Number").AsString();
  levelPerAd = ReadInt("LevelPerAd", levelPerAd);
  startInterAd = ReadInt("StartInter", startInterAd);
  batteryUpgradelevel = ReadInt("UpdateBatteryLevel", batteryUpgradelevel);
  offAds = ReadBool("Off_Ads_For_Version", offAds);
  showMeta = ReadBool("Show_Meta", showMeta);
  offAppOpen = ReadBool("Off_AppOpen", offAppOpen);

  GameConstants& gc = GameConstants::Instance();
  gc.showMeta = showMeta;
  gc.moveCamera = moveCamera;
  gc.MaxAdmobImpression = maxAdmobImpression;
  gc.adPerMeta = showMetaAdPerLevel;
  gc.checkInternet = mustInternet;
  gc.levelPerAd = levelPerAd;
  gc.SizeForQuality = sizeForQuality;
  gc.startInterFrom = startInterAd;
  gc.UpgradeBatteryLevel = batteryUpgradelevel;
  gc.offAppOpenAd = offAppOpen;

  // Advertising can be switched off for the one version named; every other version keeps it.
  if (engine::Application::version() == versionNumber) {
    gc.OffAds = offAds;
    gc.canShowAd = canShowAdsWithVersion;
  } else {
    gc.OffAds = false;
    gc.canShowAd = true;
  }
  offAds = gc.OffAds;
}

}  // namespace game
