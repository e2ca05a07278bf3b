// Doubles of the two ad SDKs whose answers a test scripts: they record every call and answer
// only when the test says so, synchronously, on the calling (main) thread. A test may also raise
// any notification itself through events(), for answers a real SDK gives rarely (twice, late,
// for an advert it no longer holds).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/primary_ads.h"
#include "platform/secondary_ads.h"

namespace sdk {

// ---------------------------------------------------------------- primary

class ScriptedPrimaryAds final : public platform::PrimaryAds {
 public:
  enum class Format { Interstitial, Rewarded, AppOpen, Banner };
  struct Call {
    std::string what;  // "Load", "Show", "CreateBanner", "ShowBanner", "HideBanner", ...
    Format format;
    std::string unit;
    double time;  // game seconds
  };

  void SetKey(const std::string& key) override { key_ = key; }
  void SetUserIdentifier(const std::string& userId) override { userId_ = userId; }
  void SetPersonalisedAdsConsent(bool consent) override { consent_ = consent; }
  void SetDataSaleOptOut(bool optOut) override { dataSaleOptOut_ = optOut; }
  void Start() override { ++startCalls_; }
  bool IsStarted() const override { return started_; }

  void Load(platform::PrimaryFormat format, const std::string& unit) override {
    Record("Load", Of(format), unit);
  }
  bool IsReady(platform::PrimaryFormat format, const std::string& unit) const override {
    return ready_.count({Of(format), unit}) != 0;
  }
  uint64_t Show(platform::PrimaryFormat format, const std::string& unit) override;

  void CreateBannerStrip(const std::string& unit,
                         platform::PrimaryBannerPosition position) override;
  void SetBannerColour(const std::string& unit, engine::Color color) override;
  void SetBannerVisible(const std::string& unit, bool visible) override {
    Record(visible ? "ShowBanner" : "HideBanner", Format::Banner, unit);
  }
  void RemoveBanner(const std::string& unit) override {
    Record("RemoveBanner", Format::Banner, unit);
  }

  // ---- what the game asked ----
  const std::string& key() const { return key_; }
  const std::string& userId() const { return userId_; }
  int startCalls() const { return startCalls_; }
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> CallsOf(const std::string& what, Format format) const;
  std::optional<engine::Color> bannerColor() const { return bannerColor_; }
  std::optional<platform::PrimaryBannerPosition> bannerPosition() const { return bannerPosition_; }

  // ---- answers ----
  // Reports the start.
  void AnswerStarted();
  // Answers the oldest unanswered load of `format`: success makes an advert ready for its unit
  // and raises loaded (returns its id); failure raises load failed (returns 0).
  uint64_t AnswerLoad(Format format, bool success, std::string network = "Sim Network");
  // Makes an advert ready without a load call (as if loaded earlier).
  uint64_t SetReady(Format format, const std::string& unit, std::string network = "Sim Network");
  // The advert the last Show put on screen (its info), if any.
  std::optional<platform::PrimaryAdInfo> onScreen() const { return onScreen_; }
  // Notifications about the advert on screen.
  void Displayed();
  void DisplayFailed(std::string message = "Display failed.");
  void Reward(std::string label = "coins", int amount = 1);
  void Hidden();
  void Clicked();
  void RevenuePaid(double revenue, std::string network = {}, std::string placement = {});

 private:
  void Record(const std::string& what, Format format, const std::string& unit);
  static Format Of(platform::PrimaryFormat format);
  platform::PrimaryAdEvents::FullScreen* FullScreenEvents(Format format);
  static const char* FormatText(Format format);

  std::string key_, userId_;
  std::optional<bool> consent_, dataSaleOptOut_;
  int startCalls_ = 0;
  bool started_ = false;
  std::vector<Call> calls_;
  std::vector<size_t> answered_;  // indices into calls_ of answered loads
  std::map<std::pair<Format, std::string>, platform::PrimaryAdInfo> ready_;
  std::optional<platform::PrimaryAdInfo> onScreen_;
  std::optional<Format> onScreenFormat_;
  std::optional<engine::Color> bannerColor_;
  std::optional<platform::PrimaryBannerPosition> bannerPosition_;
  uint64_t lastAdId_ = 0;
};

// ---------------------------------------------------------------- secondary

class ScriptedSecondaryAd final : public platform::SecondaryFullScreenAd {
 public:
  ScriptedSecondaryAd(platform::SecondaryAdFormat format, std::string unit,
                      std::optional<std::string> servingNetwork);

  platform::SecondaryAdFormat format() const override { return format_; }
  bool CanShow() const override { return canShow_ && !shown_ && !destroyed_; }
  void Show(std::function<void(const platform::SecondaryReward&)> onReward) override;
  void Destroy() override { destroyed_ = true; }
  std::optional<platform::SecondaryServingInfo> servingInfo() const override { return response_; }

  const std::string& unit() const { return unit_; }
  bool shown() const { return shown_; }
  bool destroyed() const { return destroyed_; }
  int showCalls() const { return showCalls_; }
  // Lets the SDK refuse to show an advert it still holds.
  void SetCanShow(bool canShow) { canShow_ = canShow; }

  // Notifications (dropped once destroyed, as the SDK promises).
  void Open();
  void Close();
  void FailToOpen(std::string message = "Failed to open.");
  // Runs the reward handler given to Show (each call runs it again).
  void PayReward(std::string type = "coins", double amount = 1);
  void Paid(int64_t micros, std::string currency = "USD");
  void RecordImpression();
  void Click();

 private:
  platform::SecondaryAdFormat format_;
  std::string unit_;
  std::optional<platform::SecondaryServingInfo> response_;
  std::function<void(const platform::SecondaryReward&)> onReward_;
  bool canShow_ = true;
  bool shown_ = false;
  bool destroyed_ = false;
  int showCalls_ = 0;
};

class ScriptedBannerView final : public platform::SecondaryBanner {
 public:
  explicit ScriptedBannerView(std::string unit) : unit_(std::move(unit)) {}
  const std::string& unit() const override { return unit_; }
  void Load(const platform::SecondaryRequest&) override { ++loadCalls_; }
  void Show() override { shown_ = true; }
  void Hide() override { shown_ = false; }
  void Destroy() override { destroyed_ = true; }
  std::optional<platform::SecondaryServingInfo> servingInfo() const override { return response_; }

  int loadCalls() const { return loadCalls_; }
  bool shown() const { return shown_; }
  bool destroyed() const { return destroyed_; }
  void AnswerLoaded(std::optional<std::string> servingNetwork = std::string("Sim Partner"));
  void AnswerLoadFailed(std::string message = "No fill.");
  void Paid(int64_t micros, std::string currency = "USD");

 private:
  std::string unit_;
  std::optional<platform::SecondaryServingInfo> response_;
  int loadCalls_ = 0;
  bool shown_ = false;
  bool destroyed_ = false;
};

class ScriptedSecondaryAds final : public platform::SecondaryAds {
 public:
  struct LoadRequest {
    platform::SecondaryAdFormat format;
    std::string unit;
    platform::SecondaryLoadCallback onAnswer;
    bool answered = false;
    double time = 0;  // game seconds
  };

  void Start(std::function<void()> onStarted) override;
  bool IsStarted() const override { return started_; }
  void Load(platform::SecondaryAdFormat format, const std::string& unit,
            const platform::SecondaryRequest& request,
            platform::SecondaryLoadCallback onAnswer) override;
  std::shared_ptr<platform::SecondaryBanner> CreateBanner(
      const std::string& unit, platform::SecondaryBannerSize size,
      platform::SecondaryBannerPosition position) override;

  int initializeCalls() const { return initializeCalls_; }
  void AnswerStarted();
  const std::vector<LoadRequest>& loads() const { return loads_; }
  std::vector<LoadRequest> LoadsOf(platform::SecondaryAdFormat format) const;
  // Answers the oldest unanswered load of `format`; success returns the new advert.
  std::shared_ptr<ScriptedSecondaryAd> AnswerLoad(
      platform::SecondaryAdFormat format, bool success,
      std::optional<std::string> servingNetwork = std::string("Sim Partner"));
  // Answers load number `index` (of loads()) again, as an SDK that answers twice would.
  std::shared_ptr<ScriptedSecondaryAd> AnswerAgain(size_t index, bool success);
  const std::vector<std::shared_ptr<ScriptedBannerView>>& bannerViews() const { return banners_; }

 private:
  std::shared_ptr<ScriptedSecondaryAd> Answer(LoadRequest& request, bool success,
                                              std::optional<std::string> servingNetwork);

  int initializeCalls_ = 0;
  bool started_ = false;
  std::vector<std::function<void()>> onStarted_;
  std::vector<LoadRequest> loads_;
  std::vector<std::shared_ptr<ScriptedBannerView>> banners_;
};

}  // namespace sdk
