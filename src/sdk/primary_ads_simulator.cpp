/*
 * Simulates an ad network: Start opens it, Load fills a slot per format and unit, and Show spends
 * that slot on an overlay. Banners run beside this with their own load and refresh loop. Answers
 * pass through Later, which queues them and drops them once the SDK is gone, so handlers don't run
 * inside the call that caused them. The state is unlocked and relies on everything happening on
 * the main thread.
 */
#include "sdk/primary_ads_simulator.h"

#include "engine/log.h"
#include "engine/ui.h"
#include "platform/game_analytics.h"

namespace sdk {

using platform::PrimaryAdError;
using platform::PrimaryAdInfo;

namespace {

const char* FormatText(platform::PrimaryFormat format) {
  switch (format) {
    case platform::PrimaryFormat::Interstitial:
      return "INTER";
    case platform::PrimaryFormat::Rewarded:
      return "REWARDED";
    case platform::PrimaryFormat::AppOpen:
      return "APPOPEN";
  }
  return "";
}

// Sent beside the SDK's own revenuePaid event, with the same network and amount, for listeners
// that follow the shared feed.
void PublishImpression(const PrimaryAdInfo& info) {
  platform::AdImpression impression;
  impression.network = info.network;
  impression.adUnit = info.unit;
  impression.format = info.format;
  impression.placement = info.placement;
  impression.revenue = info.revenue;
  impression.currency = "USD";
  platform::AdImpressionFeed::Publish(impression);
}

}  // namespace

// The seed is read from profile_ because the parameter has already been moved from; this needs
// profile_ to stay declared before dice_.
PrimaryAdsSimulator::PrimaryAdsSimulator(AdNetworkProfile profile)
    : profile_(std::move(profile)),
      dice_(profile_.seed),
      dispatcher_(engine::MainThreadQueue::Current().dispatcher()) {
  // The UI service is made now: the overlay and banner are built from queued callbacks, and the
  // engine must not gain a service while it walks its services.
  engine::UISystem::Get();
}

// Runs when the launch ends (its objects go with it) or when another SDK is installed: what is
// still on screen then answers nobody.
PrimaryAdsSimulator::~PrimaryAdsSimulator() {
  *alive_ = false;
}

// The queued callback holds only a weak reference to alive_, so it can tell that the SDK is gone
// before `fn` touches `this`. A delay of 0 still goes through the queue.
template <class F>
void PrimaryAdsSimulator::Later(double seconds, F fn) {
  std::weak_ptr<bool> alive = alive_;
  dispatcher_.PostAfter(seconds, [alive, fn = std::move(fn)]() mutable {
    if (auto a = alive.lock(); a && *a) fn();
  });
}

void PrimaryAdsSimulator::SetKey(const std::string& key) {
  key_ = key;
}

void PrimaryAdsSimulator::Start() {
  if (starting_ || started_) return;
  // starting_ is still false here, so Start can be called again once a key is set.
  if (key_.empty()) {
    engine::Debug::LogWarning("The primary ad SDK was asked to start without a key; it stays off.");
    return;
  }
  starting_ = true;
  Later(profile_.startSeconds, [this] {
    // Set before the event, so a handler that calls Load at once is not turned away as not
    // started.
    started_ = true;
    starting_ = false;
    events().started.Invoke();
  });
}

platform::PrimaryAdEvents::FullScreen& PrimaryAdsSimulator::EventsOf(Kind kind) {
  switch (kind) {
    case Kind::Interstitial:
      return events().interstitial;
    case Kind::Rewarded:
      return events().rewarded;
    default:
      return events().appOpen;
  }
}

// Ids count up from 1, which leaves 0 free for Show to mean refused. The revenue is drawn once and
// stored, so later events about this advert report the same amount.
PrimaryAdInfo PrimaryAdsSimulator::NewAdvert(Kind kind, const std::string& unit) {
  PrimaryAdInfo info;
  info.adId = ++lastAdId_;
  info.unit = unit;
  info.format = FormatText(kind);
  size_t pick = dice_.Pick(profile_.networkNames.size());
  info.network = profile_.networkNames.empty() ? std::string() : profile_.networkNames[pick];
  info.revenue = dice_.Between(profile_.minRevenue, profile_.maxRevenue);
  return info;
}

// Each format and unit pair holds at most one advert. A repeated call joins the load under way or
// reports the advert already held, without a new draw.
void PrimaryAdsSimulator::Load(Kind kind, const std::string& unit) {
  if (!started_) {
    Later(0, [this, kind, unit] {
      EventsOf(kind).loadFailed.Invoke(unit, PrimaryAdError{-1, "The SDK has not started."});
    });
    return;
  }
  Advert& advert = adverts_[{kind, unit}];
  if (advert.loading) return;  // its answer is on the way
  if (advert.ready) {
    PrimaryAdInfo info = advert.info;
    Later(0, [this, kind, info] { EventsOf(kind).loaded.Invoke(info); });
    return;
  }
  advert.loading = true;
  // Latency and fill are both drawn at the request; the advert itself is made only when the answer
  // arrives.
  double latency = dice_.Between(profile_.minLoadSeconds, profile_.maxLoadSeconds);
  bool fills = dice_.Chance(profile_.fillRate);
  Later(latency, [this, kind, unit, fills] {
    Advert& a = adverts_[{kind, unit}];
    // Cleared before any event, so a loadFailed handler can call Load again straight away.
    a.loading = false;
    if (!fills) {
      EventsOf(kind).loadFailed.Invoke(unit, PrimaryAdError{204, "No fill."});
      return;
    }
    a.info = NewAdvert(kind, unit);
    // Ready before the event, so a loaded handler can call Show directly.
    a.ready = true;
    PrimaryAdInfo info = a.info;
    EventsOf(kind).loaded.Invoke(info);
  });
}

bool PrimaryAdsSimulator::IsReady(Kind kind, const std::string& unit) const {
  auto it = adverts_.find({kind, unit});
  return started_ && it != adverts_.end() && it->second.ready;
}

// Returns 0 when nothing was ready or an overlay is still up, otherwise the advert's id, even if
// the display then fails. The outcome arrives later as an event.
uint64_t PrimaryAdsSimulator::Show(Kind kind, const std::string& unit) {
  auto it = adverts_.find({kind, unit});
  if (!IsReady(kind, unit) || overlay_) {
    PrimaryAdInfo info;
    info.unit = unit;
    info.format = FormatText(kind);
    PrimaryAdError error{-23, overlay_ ? "Another advert is on screen." : "No advert is ready."};
    Later(0, [this, kind, error, info] { EventsOf(kind).displayFailed.Invoke(error, info); });
    return 0;
  }
  Advert& advert = it->second;
  // The advert is spent here, before the display draw, so a failed display needs a new Load too.
  // Loading the next one is possible while this one is on screen.
  advert.ready = false;
  PrimaryAdInfo info = advert.info;
  if (dice_.Chance(profile_.displayFailureRate)) {
    Later(0, [this, kind, info] {
      EventsOf(kind).displayFailed.Invoke(PrimaryAdError{-4205, "The advert failed to display."},
                                          info);
    });
    return info.adId;
  }

  AdOverlay::Options options;
  options.title = "Advert from " + info.network;
  options.seconds = kind == Kind::Rewarded       ? profile_.rewardedSeconds
                    : kind == Kind::Interstitial ? profile_.interstitialSeconds
                                                 : profile_.appOpenSeconds;
  options.autoCloseSeconds = profile_.autoCloseSeconds;
  // The overlay may outlast this SDK, so its callbacks check alive_ before using `this`; Later's
  // own check comes too late, as calling Later already reads members.
  std::weak_ptr<bool> alive = alive_;
  std::function<void()> onWatched;
  // Other formats leave onWatched empty and so raise no reward event.
  if (kind == Kind::Rewarded) {
    platform::PrimaryReward reward{profile_.rewardLabel, profile_.rewardAmount};
    onWatched = [this, alive, info, reward] {
      if (auto a = alive.lock(); a && *a)
        Later(0, [this, info, reward] { events().rewarded.rewardReceived.Invoke(reward, info); });
    };
  }
  // The flag is ignored: hidden is raised however the overlay was closed.
  auto onClosed = [this, alive, kind, info](bool) {
    if (auto a = alive.lock(); !a || !*a) return;
    Later(0, [this, kind, info] { EventsOf(kind).hidden.Invoke(info); });
  };
  overlay_ = AdOverlay::Open(options, std::move(onWatched), std::move(onClosed));
  // One callback raises all three, which fixes their order: displayed, revenue paid, then the
  // shared feed.
  Later(0, [this, kind, info] {
    EventsOf(kind).displayed.Invoke(info);
    EventsOf(kind).revenuePaid.Invoke(info);
    PublishImpression(info);
  });
  return info.adId;
}

// ---------------------------------------------------------------- banner

void PrimaryAdsSimulator::CreateBannerStrip(const std::string& unit,
                                            platform::PrimaryBannerPosition position) {
  if (banners_.count(unit)) {
    engine::Debug::LogWarning("A banner exists for this unit already; it is kept.");
    return;
  }
  Banner& banner = banners_[unit];
  banner.info.unit = unit;
  banner.info.format = "BANNER";
  // Drawn from the same counter as advert ids, so a banner recreated for a unit gets a new number.
  banner.generation = ++lastAdId_;
  banner.strip = AdBannerStrip::Create("AdBanner", engine::Color::White(),
                                       position == platform::PrimaryBannerPosition::TopCenter);
  LoadBanner(unit, banner.generation);
}

// Each answer schedules the next load, so the refresh interval runs from the answer, not from the
// request.
void PrimaryAdsSimulator::LoadBanner(const std::string& unit, uint64_t generation) {
  double latency = dice_.Between(profile_.minLoadSeconds, profile_.maxLoadSeconds);
  // Before Start has finished the load counts as unfilled and no fill chance is drawn; a later
  // refresh tries again.
  bool fills = started_ && dice_.Chance(profile_.fillRate);
  Later(latency, [this, unit, generation, fills] {
    auto it = banners_.find(unit);
    // If generation 5 is removed and the unit recreated as 6, the load still pending for 5 stops
    // here, leaving a single refresh loop for the unit.
    if (it == banners_.end() || it->second.generation != generation) return;
    Banner& b = it->second;
    if (fills) {
      // The format passed only supplies a text, which the next line replaces.
      PrimaryAdInfo info = NewAdvert(Kind::Interstitial, unit);
      info.format = "BANNER";
      b.info = info;
      b.loaded = true;
      if (AdBannerStrip* strip = b.strip.get()) strip->SetContent("Advert from " + info.network);
      events().banner.loaded.Invoke(info);
      // A banner filled while hidden is not paid yet; SetBannerVisible reports it when it is
      // shown.
      if (b.shown) {
        events().banner.revenuePaid.Invoke(info);
        PublishImpression(info);
      }
    } else {
      // A failed refresh leaves the previous advert's info and loaded flag in place.
      events().banner.loadFailed.Invoke(unit, PrimaryAdError{204, "No fill."});
    }
    // The banner refreshes itself, filled or not.
    if (banners_.count(unit) && banners_[unit].generation == generation)
      Later(profile_.bannerRefreshSeconds,
            [this, unit, generation] { LoadBanner(unit, generation); });
  });
}

void PrimaryAdsSimulator::SetBannerColour(const std::string& unit, engine::Color color) {
  auto it = banners_.find(unit);
  if (it == banners_.end()) {
    engine::Debug::LogWarning("No banner was created for this unit; its colour is not set.");
    return;
  }
  if (AdBannerStrip* strip = it->second.strip.get()) strip->SetColor(color);
}

void PrimaryAdsSimulator::SetBannerVisible(const std::string& unit, bool visible) {
  auto it = banners_.find(unit);
  if (it == banners_.end()) {
    engine::Debug::LogWarning("No banner was created for this unit; nothing changes.");
    return;
  }
  Banner& b = it->second;
  bool wasShown = b.shown;
  b.shown = visible;
  if (AdBannerStrip* strip = b.strip.get()) strip->SetVisible(visible);
  // Only a change from hidden to shown pays, so repeating the call adds nothing. With no advert
  // loaded yet, LoadBanner reports the payment when one fills.
  if (visible && !wasShown && b.loaded) {
    PrimaryAdInfo info = b.info;
    Later(0, [this, info] {
      events().banner.revenuePaid.Invoke(info);
      PublishImpression(info);
    });
  }
}

// Erasing the entry also ends the refresh loop, since its next callback finds no matching
// generation.
void PrimaryAdsSimulator::RemoveBanner(const std::string& unit) {
  auto it = banners_.find(unit);
  if (it == banners_.end()) return;
  if (AdBannerStrip* strip = it->second.strip.get()) strip->Remove();
  banners_.erase(it);
}

// Null when the unit has no banner, or when its strip no longer exists.
AdBannerStrip* PrimaryAdsSimulator::banner(const std::string& unit) const {
  auto it = banners_.find(unit);
  return it == banners_.end() ? nullptr : it->second.strip.get();
}

}  // namespace sdk
