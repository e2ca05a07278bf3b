/*
 * Simulates an ad network whose latency, fill, revenue and display failures are drawn from dice
 * seeded by the profile, so the order of draws decides how a run goes. Core holds the state shared
 * by the SDK object, its full-screen adverts and its banners, which keep only weak references to
 * it. Answers and events pass through Core::Later, so none reaches the caller from inside its own
 * call. Loads fill only when they are made after Start has completed.
 */
#include "sdk/secondary_ads_simulator.h"

#include <cmath>

#include "engine/log.h"
#include "engine/ui.h"

namespace sdk {

using platform::SecondaryAdError;
using platform::SecondaryAdFormat;

// State behind the simulator and its adverts. It must be owned by a shared_ptr, because Later
// takes a weak reference from it to drop work that comes due after the SDK is gone.
struct SecondaryAdsSimulator::Core : std::enable_shared_from_this<Core> {
  // Declared before dice because members are built in this order and dice reads its seed from
  // here, after p has been moved from.
  AdNetworkProfile profile;
  AdNetworkDice dice;
  engine::MainThreadDispatcher dispatcher;
  bool starting = false;
  bool started = false;
  // Callbacks given before the start completes; the delayed step in Start runs them once, in the
  // order they came.
  std::vector<std::function<void()>> onStarted;
  // One slot for all full-screen adverts: while it is set, showing another one fails.
  engine::Ref<AdOverlay> overlay;
  uint64_t lastId = 0;

  explicit Core(AdNetworkProfile p)
      : profile(std::move(p)),
        dice(profile.seed),
        dispatcher(engine::MainThreadQueue::Current().dispatcher()) {}

  // Runs `fn` on the main thread after `seconds`, unless the SDK is gone by then.
  void Later(double seconds, std::function<void()> fn) {
    std::weak_ptr<Core> alive = weak_from_this();
    dispatcher.PostAfter(seconds, [alive, fn = std::move(fn)] {
      if (alive.lock()) fn();
    });
  }
  double Latency() { return dice.Between(profile.minLoadSeconds, profile.maxLoadSeconds); }
  platform::SecondaryServingInfo NewResponse() {
    platform::SecondaryServingInfo info;
    info.requestId = "sim-" + std::to_string(++lastId);
    size_t pick = dice.Pick(profile.networkNames.size());
    // With no names in the profile servingNetwork stays unset, and the advert titles fall back to
    // "a partner".
    if (!profile.networkNames.empty()) info.servingNetwork = profile.networkNames[pick];
    return info;
  }
  platform::SecondaryPaidValue NewValue() {
    double revenue = dice.Between(profile.minRevenue, profile.maxRevenue);
    // The amount is in millionths of the currency unit, rounded to the nearest: revenue of 0.0125
    // becomes 12500.
    return {static_cast<int64_t>(std::llround(revenue * 1000000.0)), profile.currency};
  }
};

namespace {

using Core = SecondaryAdsSimulator::Core;

// A full-screen advert that can be shown once. Queued steps capture self, so the advert lives
// until its events have run even if the caller lets go of it, and each step checks destroyed_
// first. This needs shared_ptr ownership, which Load provides.
class SimFullScreenAd final : public platform::SecondaryFullScreenAd,
                              public std::enable_shared_from_this<SimFullScreenAd> {
 public:
  SimFullScreenAd(std::weak_ptr<Core> core, SecondaryAdFormat format,
                  platform::SecondaryServingInfo response, platform::SecondaryPaidValue value)
      : core_(std::move(core)), format_(format), response_(std::move(response)), value_(value) {}

  SecondaryAdFormat format() const override { return format_; }
  // Does not look at the overlay, so Show can still fail after this returned true.
  bool CanShow() const override { return !shown_ && !destroyed_ && !core_.expired(); }
  // Silences later events and the reward, but does not close an overlay that is already open.
  void Destroy() override { destroyed_ = true; }
  std::optional<platform::SecondaryServingInfo> servingInfo() const override { return response_; }

  void Show(std::function<void(const platform::SecondaryReward&)> onReward) override {
    auto core = core_.lock();
    if (!core) return;
    auto self = shared_from_this();
    auto fail = [core, self](const char* why) {
      core->Later(0, [self, error = SecondaryAdError{1, why}] {
        if (!self->destroyed_) self->events().failedToOpen.Invoke(error);
      });
    };
    if (!CanShow()) return fail("The advert cannot be shown.");
    // Set before the checks below, so a failed display uses the advert up as well and a new one
    // must be loaded.
    shown_ = true;
    // Tested before the dice, so a busy screen costs no draw.
    if (core->overlay) return fail("Another advert is on screen.");
    if (core->dice.Chance(core->profile.displayFailureRate))
      return fail("The advert failed to show.");

    AdOverlay::Options options;
    options.title = "Advert from " + response_.servingNetwork.value_or("a partner");
    options.seconds = format_ == SecondaryAdFormat::Rewarded ? core->profile.rewardedSeconds
                      : format_ == SecondaryAdFormat::Interstitial
                          ? core->profile.interstitialSeconds
                          : core->profile.appOpenSeconds;
    options.autoCloseSeconds = core->profile.autoCloseSeconds;
    // The overlay's callbacks hold Core weakly, so they do not keep it alive after the SDK is
    // destroyed.
    std::weak_ptr<Core> weakCore = core;
    std::function<void()> onWatched;
    if (format_ == SecondaryAdFormat::Rewarded && onReward) {
      platform::SecondaryReward reward{core->profile.rewardLabel,
                                       static_cast<double>(core->profile.rewardAmount)};
      onWatched = [weakCore, self, reward, onReward] {
        if (auto c = weakCore.lock())
          c->Later(0, [self, reward, onReward] {
            if (!self->destroyed_) onReward(reward);
          });
      };
    }
    // The flag is ignored: closed is raised whichever value the overlay passes.
    auto onClosed = [weakCore, self](bool) {
      if (auto c = weakCore.lock())
        c->Later(0, [self] {
          if (!self->destroyed_) self->events().closed.Invoke();
        });
    };
    core->overlay = AdOverlay::Open(options, std::move(onWatched), std::move(onClosed));
    core->Later(0, [self] {
      if (self->destroyed_) return;
      self->events().opened.Invoke();
      // Checked again between events, because a handler may call Destroy.
      if (self->destroyed_) return;
      self->events().impressionRecorded.Invoke();
      if (self->destroyed_) return;
      self->events().paid.Invoke(self->value_);
    });
  }

 private:
  std::weak_ptr<Core> core_;
  SecondaryAdFormat format_;
  platform::SecondaryServingInfo response_;
  platform::SecondaryPaidValue value_;
  bool shown_ = false;
  bool destroyed_ = false;
};

class SimBannerView final : public platform::SecondaryBanner,
                            public std::enable_shared_from_this<SimBannerView> {
 public:
  static constexpr float kWidth = 960.0f;  // the standard banner, in reference units

  SimBannerView(std::weak_ptr<Core> core, std::string unit, bool top)
      : core_(std::move(core)), unit_(std::move(unit)) {
    strip_ =
        AdBannerStrip::Create("AdBannerView", engine::Color(0.16f, 0.17f, 0.2f, 1.0f), top, kWidth);
  }

  const std::string& unit() const override { return unit_; }
  std::optional<platform::SecondaryServingInfo> servingInfo() const override { return response_; }

  void Load(const platform::SecondaryRequest&) override {
    auto core = core_.lock();
    if (!core || destroyed_) return;
    // A newer Load replaces older ones: after two calls loads_ is 2, so the first answer, carrying
    // 1, is dropped without an event.
    uint64_t load = ++loads_;
    bool started = core->started;
    double latency = core->Latency();
    // Decided at the call: a load made before the start completes fails even if the SDK starts
    // during the latency. It then draws no fill chance either.
    bool fills = started && core->dice.Chance(core->profile.fillRate);
    auto self = shared_from_this();
    core->Later(latency, [self, load, started, fills] {
      if (self->destroyed_ || load != self->loads_) return;
      if (!fills) {
        self->events().loadFailed.Invoke(started ? SecondaryAdError{3, "No fill."}
                                                 : SecondaryAdError{0, "The SDK has not started."});
        return;
      }
      auto c = self->core_.lock();
      if (!c) return;
      // Response before value, the reverse of the full-screen Load. Swapping them would change the
      // results of a seeded run.
      self->response_ = c->NewResponse();
      self->value_ = c->NewValue();
      self->loaded_ = true;
      // Each fill can pay once, so a refresh earns again while the banner is visible.
      self->paid_ = false;
      if (AdBannerStrip* strip = self->strip_.get())
        strip->SetContent("Advert from " + self->response_->servingNetwork.value_or("a partner"));
      self->events().loaded.Invoke();
      self->PayIfSeen();
      // A filled banner refreshes itself.
      c->Later(c->profile.bannerRefreshSeconds, [self, load] {
        // The refresh is itself a Load and raises loads_, so an explicit Load in the meantime
        // turns this timer into a no-op. A load without fill returns earlier and schedules none.
        if (!self->destroyed_ && load == self->loads_) self->Load({});
      });
    });
  }

  void Show() override {
    if (destroyed_) return;
    shown_ = true;
    if (AdBannerStrip* strip = strip_.get()) strip->SetVisible(true);
    auto core = core_.lock();
    if (!core) return;
    auto self = shared_from_this();
    // Covers a banner filled before it was shown; if the fill comes later, the answer in Load
    // calls PayIfSeen.
    core->Later(0, [self] { self->PayIfSeen(); });
  }

  void Hide() override {
    shown_ = false;
    if (AdBannerStrip* strip = strip_.get()) strip->SetVisible(false);
  }

  void Destroy() override {
    if (destroyed_) return;
    destroyed_ = true;
    if (AdBannerStrip* strip = strip_.get()) strip->Remove();
  }

 private:
  void PayIfSeen() {
    if (destroyed_ || !shown_ || !loaded_ || paid_) return;
    // Set before the handlers run, so one that calls back into the banner cannot cause a second
    // payment. Hide leaves it set, so showing the same fill again pays nothing.
    paid_ = true;
    events().impressionRecorded.Invoke();
    if (!destroyed_) events().paid.Invoke(value_);
  }

  std::weak_ptr<Core> core_;
  std::string unit_;
  engine::Ref<AdBannerStrip> strip_;
  std::optional<platform::SecondaryServingInfo> response_;
  platform::SecondaryPaidValue value_;
  uint64_t loads_ = 0;
  bool loaded_ = false;
  bool shown_ = false;
  bool paid_ = false;
  bool destroyed_ = false;
};

}  // namespace

SecondaryAdsSimulator::SecondaryAdsSimulator(AdNetworkProfile profile)
    : core_(std::make_shared<Core>(std::move(profile))) {
  // Made now: adverts are put on screen from queued callbacks, and the engine must not gain a
  // service while it walks its services.
  engine::UISystem::Get();
}

SecondaryAdsSimulator::~SecondaryAdsSimulator() = default;

void SecondaryAdsSimulator::Start(std::function<void()> onStarted) {
  Core& core = *core_;
  if (onStarted) {
    if (core.started) {
      // Already started: the callback is still queued rather than run inside this call.
      core.Later(0, std::move(onStarted));
      return;
    }
    core.onStarted.push_back(std::move(onStarted));
  }
  // A repeated call during the start only adds its callback above; the delay is not restarted.
  if (core.starting || core.started) return;
  core.starting = true;
  // Later skips the body once Core is gone, so raw is used only while it exists.
  Core* raw = core_.get();
  core.Later(core.profile.startSeconds, [raw] {
    raw->started = true;
    raw->starting = false;
    // Moved out first, with started already true: a callback that calls Start again goes through
    // Later and does not grow the list being walked.
    auto callbacks = std::move(raw->onStarted);
    raw->onStarted.clear();
    for (auto& fn : callbacks) fn();
  });
}

bool SecondaryAdsSimulator::IsStarted() const {
  return core_->started;
}

void SecondaryAdsSimulator::Load(SecondaryAdFormat format, const std::string& unit,
                                 const platform::SecondaryRequest&,
                                 platform::SecondaryLoadCallback onAnswer) {
  if (!onAnswer) return;
  Core& core = *core_;
  if (format == SecondaryAdFormat::Banner) {
    core.Later(0, [onAnswer] {
      onAnswer(nullptr, SecondaryAdError{1, "Banners load through a banner view."});
    });
    return;
  }
  if (!core.started) {
    core.Later(0, [onAnswer] {
      onAnswer(nullptr, SecondaryAdError{0, "The SDK has not started."});
    });
    return;
  }
  // Latency and fill are drawn at the call, the value and response only when a filled answer comes
  // due.
  double latency = core.Latency();
  bool fills = core.dice.Chance(core.profile.fillRate);
  std::weak_ptr<Core> weak = core_;
  core.Later(latency, [weak, format, fills, onAnswer] {
    auto c = weak.lock();
    if (!c) return;
    if (!fills) {
      onAnswer(nullptr, SecondaryAdError{3, "No fill."});
      return;
    }
    // Drawn one after the other: as arguments of one call their order would be the compiler's
    // choice, and a run would differ between toolchains. The value comes first, as it always has.
    platform::SecondaryPaidValue value = c->NewValue();
    platform::SecondaryServingInfo response = c->NewResponse();
    // The simulator keeps no reference, so the receiver must hold the advert to show it later.
    auto ad = std::make_shared<SimFullScreenAd>(weak, format, std::move(response), value);
    onAnswer(std::move(ad), std::nullopt);
  });
  (void)unit;
}

std::shared_ptr<platform::SecondaryBanner> SecondaryAdsSimulator::CreateBanner(
    const std::string& unit, platform::SecondaryBannerSize,
    platform::SecondaryBannerPosition position) {
  return std::make_shared<SimBannerView>(core_, unit,
                                         position == platform::SecondaryBannerPosition::Top);
}

AdOverlay* SecondaryAdsSimulator::overlay() const {
  return core_->overlay.get();
}

}  // namespace sdk
