// Our secondary ad SDK: a simulated network driven by an AdNetworkProfile. Each load answers
// after the profile's latency with an advert object or an error; adverts show as an AdOverlay
// and banner views as an AdBannerStrip. Answers and notifications come from the main-thread
// queue, in the order of the contract in platform/secondary_ads.h.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/main_thread_queue.h"
#include "platform/secondary_ads.h"
#include "sdk/ad_network_profile.h"
#include "sdk/ad_overlay.h"

namespace sdk {

class SecondaryAdsSimulator final : public platform::SecondaryAds {
 public:
  // Main thread, inside a launch.
  explicit SecondaryAdsSimulator(AdNetworkProfile profile = AdNetworkProfile::AlwaysFill());
  ~SecondaryAdsSimulator() override;

  void Start(std::function<void()> onStarted) override;
  bool IsStarted() const override;
  void Load(platform::SecondaryAdFormat format, const std::string& unit,
            const platform::SecondaryRequest& request,
            platform::SecondaryLoadCallback onAnswer) override;
  std::shared_ptr<platform::SecondaryBanner> CreateBanner(
      const std::string& unit, platform::SecondaryBannerSize size,
      platform::SecondaryBannerPosition position) override;

  // The full-screen advert on screen, if any (tests and the bot).
  AdOverlay* overlay() const;

  // Shared with the advert objects, which may outlive this SDK.
  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace sdk
