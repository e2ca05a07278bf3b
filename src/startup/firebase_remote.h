// Remote configuration: fetches a small set of switches from the remote config service and
// writes them into the game state, where the level flow, the ad rules and the menus read them.
// One instance per launch, held by a scene (no create-on-use): a second one removes itself.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/remote_config.h"

namespace game {

class FirebaseRemote : public engine::Component {
 public:
  // The single instance; null until a scene holds one.
  static engine::Ref<FirebaseRemote> Instance;

  // ---- values, as last fetched (or copied from the game state when created) ----
  bool mustInternet = true;
  // The version that "Off_Ads_For_Version" and "Show_Ads_With_Version" apply to.
  static std::string versionNumber;
  bool showMeta = true;
  bool moveCamera = true;
  bool maxAdmobImpression = true;
  bool canShowAdsWithVersion = true;
  bool offAds = false;
  int levelPerAd = 1;
  int sizeForQuality = 2048;
  int batteryUpgradelevel = 5;
  int showMetaAdPerLevel = 1;
  int startInterAd = 2;
  bool offAppOpen = false;

  void Awake() override;

  // Asks the service for fresh values (no cache); the returned task completes once the
  // completion step has run on the main thread.
  engine::Task<void> FetchDataAsync();
  void FetchFirebaseData() { FetchDataAsync(); }
  // Reads the fetched keys and writes the game state, with the version gate.
  void SetRecievedData();

 private:
  void FetchComplete(const engine::Task<void>& fetch);
};

}  // namespace game
