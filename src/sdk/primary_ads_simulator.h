// Our primary ad SDK: a simulated mediation network driven by an AdNetworkProfile. Loads answer
// after the profile's latency, fill or not by its fill rate, and report one of its network
// names; full-screen adverts appear as an AdOverlay, the banner as an AdBannerStrip. Every
// notification is raised from the main-thread queue (at a later frame than the call that caused
// it), in the order of the contract in platform/primary_ads.h. Paid impressions are also
// published on platform::AdImpressionFeed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/main_thread_queue.h"
#include "engine/object.h"
#include "platform/primary_ads.h"
#include "sdk/ad_network_profile.h"
#include "sdk/ad_overlay.h"

namespace sdk {

class PrimaryAdsSimulator final : public platform::PrimaryAds {
 public:
  // Main thread, inside a launch.
  explicit PrimaryAdsSimulator(AdNetworkProfile profile = AdNetworkProfile::AlwaysFill());
  ~PrimaryAdsSimulator() override;

  void SetSdkKey(const std::string& key) override;
  void SetUserId(const std::string& userId) override { userId_ = userId; }
  void SetHasUserConsent(bool consent) override { hasUserConsent_ = consent; }
  void SetDoNotSell(bool doNotSell) override { doNotSell_ = doNotSell; }
  void InitializeSdk() override;
  bool IsInitialized() const override { return started_; }

  void LoadInterstitial(const std::string& unit) override { Load(kInter, unit); }
  bool IsInterstitialReady(const std::string& unit) const override { return Ready(kInter, unit); }
  uint64_t ShowInterstitial(const std::string& unit) override { return Show(kInter, unit); }
  void LoadRewardedAd(const std::string& unit) override { Load(kRewarded, unit); }
  bool IsRewardedAdReady(const std::string& unit) const override { return Ready(kRewarded, unit); }
  uint64_t ShowRewardedAd(const std::string& unit) override { return Show(kRewarded, unit); }
  void LoadAppOpenAd(const std::string& unit) override { Load(kAppOpen, unit); }
  bool IsAppOpenAdReady(const std::string& unit) const override { return Ready(kAppOpen, unit); }
  uint64_t ShowAppOpenAd(const std::string& unit) override { return Show(kAppOpen, unit); }

  void CreateBanner(const std::string& unit, platform::PrimaryBannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& unit, engine::Color color) override;
  void ShowBanner(const std::string& unit) override;
  void HideBanner(const std::string& unit) override;
  void DestroyBanner(const std::string& unit) override;

  // For tests and the bot.
  const AdNetworkProfile& profile() const { return profile_; }
  bool hasKey() const { return !key_.empty(); }
  const std::string& userId() const { return userId_; }
  AdOverlay* overlay() const { return overlay_.get(); }
  AdBannerStrip* banner(const std::string& unit) const;

 private:
  enum Kind { kInter, kRewarded, kAppOpen };
  struct Advert {
    platform::PrimaryAdInfo info;
    bool loading = false;
    bool ready = false;
  };
  struct Banner {
    platform::PrimaryAdInfo info;
    engine::Ref<AdBannerStrip> strip;
    bool shown = false;
    bool loaded = false;
    uint64_t generation = 0;  // a destroyed banner's pending loads are dropped
  };

  void Load(Kind kind, const std::string& unit);
  bool Ready(Kind kind, const std::string& unit) const;
  uint64_t Show(Kind kind, const std::string& unit);
  void LoadBanner(const std::string& unit, uint64_t generation);
  platform::PrimaryAdEvents::FullScreen& EventsOf(Kind kind);
  platform::PrimaryAdInfo NewAdvert(Kind kind, const std::string& unit);
  // Runs `fn` on the main thread after `seconds`, unless this SDK is gone by then.
  template <class F>
  void Later(double seconds, F fn);

  AdNetworkProfile profile_;
  AdNetworkDice dice_;
  engine::MainThreadDispatcher dispatcher_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::string key_;
  std::string userId_;
  bool hasUserConsent_ = false;
  bool doNotSell_ = false;
  bool starting_ = false;
  bool started_ = false;
  uint64_t lastAdId_ = 0;
  std::map<std::pair<int, std::string>, Advert> adverts_;
  std::map<std::string, Banner> banners_;
  engine::Ref<AdOverlay> overlay_;
};

}  // namespace sdk
