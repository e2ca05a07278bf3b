// Our primary ad SDK: a simulated mediation network driven by an AdNetworkProfile. Loads answer
// after the profile's latency, fill or not by its fill rate, and report one of its network
// names; full-screen adverts appear as an AdOverlay, the banner as an AdBannerStrip. Every
// notification is raised from the main-thread queue (at a later frame than the call that caused
// it), in the order of the contract in platform/primary_ads.h. Paid impressions are also
// published on platform::AdImpressionFeed.
#pragma once

#include <map>
#include <memory>
#include <optional>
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

  void SetKey(const std::string& key) override;
  void SetUserIdentifier(const std::string& userId) override { userId_ = userId; }
  void SetPersonalisedAdsConsent(bool consent) override { consent_ = consent; }
  void SetDataSaleOptOut(bool optOut) override { dataSaleOptOut_ = optOut; }
  void Start() override;
  bool IsStarted() const override { return started_; }

  void Load(platform::PrimaryFormat format, const std::string& unit) override;
  bool IsReady(platform::PrimaryFormat format, const std::string& unit) const override;
  uint64_t Show(platform::PrimaryFormat format, const std::string& unit) override;

  void CreateBannerStrip(const std::string& unit,
                         platform::PrimaryBannerPosition position) override;
  void SetBannerColour(const std::string& unit, engine::Color color) override;
  void SetBannerVisible(const std::string& unit, bool visible) override;
  void RemoveBanner(const std::string& unit) override;

  // For tests and the bot.
  const AdNetworkProfile& profile() const { return profile_; }
  bool hasKey() const { return !key_.empty(); }
  const std::string& userId() const { return userId_; }
  AdOverlay* overlay() const { return overlay_.get(); }
  AdBannerStrip* banner(const std::string& unit) const;

 private:
  using Kind = platform::PrimaryFormat;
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
  std::optional<bool> consent_;
  std::optional<bool> dataSaleOptOut_;
  bool starting_ = false;
  bool started_ = false;
  uint64_t lastAdId_ = 0;
  std::map<std::pair<Kind, std::string>, Advert> adverts_;
  std::map<std::string, Banner> banners_;
  engine::Ref<AdOverlay> overlay_;
};

}  // namespace sdk
