/*
 * Records what the game asks of the ad SDKs and raises their notifications from inside the method
 * the test calls to answer. On the primary side an advert goes from a recorded Load through
 * `ready_` to `onScreen_`, and the notification methods speak for whatever Show put there last. On
 * the secondary side each load carries its own callback, and each advert or banner is an object
 * that raises nothing once destroyed. Calls from the game only record or change state, except that
 * Start on an already started secondary SDK runs its callback at once.
 */
#include "sdk/scripted_ads.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/time.h"

namespace sdk {

using platform::PrimaryAdError;
using platform::PrimaryAdInfo;
using platform::SecondaryAdError;
using platform::SecondaryAdFormat;

// ---------------------------------------------------------------- primary

const char* ScriptedPrimaryAds::FormatText(Format format) {
  switch (format) {
    case Format::Interstitial:
      return "INTER";
    case Format::Rewarded:
      return "REWARDED";
    case Format::AppOpen:
      return "APPOPEN";
    case Format::Banner:
      return "BANNER";
  }
  return "";
}

void ScriptedPrimaryAds::Record(const std::string& what, Format format, const std::string& unit) {
  // Entries are only appended, since `answered_` refers to them by index.
  calls_.push_back({what, format, unit, engine::Time::timeAsDouble()});
}

std::vector<ScriptedPrimaryAds::Call> ScriptedPrimaryAds::CallsOf(const std::string& what,
                                                                  Format format) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.what == what && c.format == format) out.push_back(c);
  return out;
}

void ScriptedPrimaryAds::CreateBannerStrip(const std::string& unit,
                                           platform::PrimaryBannerPosition position) {
  // One position is kept for all units, as is one colour, so the last call wins.
  bannerPosition_ = position;
  Record("CreateBanner", Format::Banner, unit);
}

void ScriptedPrimaryAds::SetBannerColour(const std::string& unit, engine::Color color) {
  bannerColor_ = color;
  Record("SetBannerColour", Format::Banner, unit);
}

ScriptedPrimaryAds::Format ScriptedPrimaryAds::Of(platform::PrimaryFormat format) {
  switch (format) {
    case platform::PrimaryFormat::Interstitial:
      return Format::Interstitial;
    case platform::PrimaryFormat::Rewarded:
      return Format::Rewarded;
    case platform::PrimaryFormat::AppOpen:
      return Format::AppOpen;
  }
  return Format::Interstitial;
}

uint64_t ScriptedPrimaryAds::Show(platform::PrimaryFormat primaryFormat, const std::string& unit) {
  const Format format = Of(primaryFormat);
  Record("Show", format, unit);
  auto it = ready_.find({format, unit});
  // Set together with `onScreen_` on both paths below, so the notification methods need to test
  // only one of them.
  onScreenFormat_ = format;
  // With nothing ready, a bare info still goes on screen so that a test can report a display
  // failure for it. The 0 returned cannot clash with an advert, whose ids start at 1.
  if (it == ready_.end()) {
    PrimaryAdInfo info;
    info.unit = unit;
    info.format = FormatText(format);
    onScreen_ = info;
    return 0;
  }
  // Copied before the erase, which ends the iterator. Showing uses the advert up, so IsReady is
  // false until the next load of that unit.
  onScreen_ = it->second;
  ready_.erase(it);
  return onScreen_->adId;
}

platform::PrimaryAdEvents::FullScreen* ScriptedPrimaryAds::FullScreenEvents(Format format) {
  switch (format) {
    case Format::Interstitial:
      return &events().interstitial;
    case Format::Rewarded:
      return &events().rewarded;
    case Format::AppOpen:
      return &events().appOpen;
    case Format::Banner:
      // Callers that dereference the result unchecked rely on formats that came through Of, which
      // never yields Banner: both recorded loads and `onScreenFormat_` do.
      return nullptr;
  }
  return nullptr;
}

void ScriptedPrimaryAds::AnswerStarted() {
  // Set before the event, so a handler that asks IsStarted gets true.
  started_ = true;
  events().started.Invoke();
}

uint64_t ScriptedPrimaryAds::AnswerLoad(Format format, bool success, std::string network) {
  // Call order gives the oldest load first. For Load A, Show, Load B of one format, the first
  // answer marks index 0 and the second index 2.
  for (size_t i = 0; i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    if (c.what != "Load" || c.format != format) continue;
    if (std::find(answered_.begin(), answered_.end(), i) != answered_.end()) continue;
    // Marked before any event is raised, so a handler that answers again moves on to the next
    // load.
    answered_.push_back(i);
    // A copy, because a handler that loads again may grow `calls_` and leave `c` dangling.
    std::string unit = c.unit;
    if (!success) {
      FullScreenEvents(format)->loadFailed.Invoke(unit, PrimaryAdError{204, "No fill."});
      return 0;
    }
    return SetReady(format, unit, std::move(network));
  }
  engine::Debug::LogWarning("The scripted primary ad SDK has no load to answer.");
  return 0;
}

uint64_t ScriptedPrimaryAds::SetReady(Format format, const std::string& unit, std::string network) {
  PrimaryAdInfo info;
  info.adId = ++lastAdId_;
  info.unit = unit;
  info.format = FormatText(format);
  info.network = std::move(network);
  // Stored before loaded is raised, so a handler can show the advert straight away; the id
  // returned comes from the local copy, which outlives that. A second advert for the same format
  // and unit replaces the first.
  ready_[{format, unit}] = info;
  if (auto* e = FullScreenEvents(format)) e->loaded.Invoke(info);
  return info.adId;
}

void ScriptedPrimaryAds::Displayed() {
  if (onScreen_) FullScreenEvents(*onScreenFormat_)->displayed.Invoke(*onScreen_);
}

void ScriptedPrimaryAds::DisplayFailed(std::string message) {
  if (onScreen_)
    FullScreenEvents(*onScreenFormat_)
        ->displayFailed.Invoke(PrimaryAdError{-23, std::move(message)}, *onScreen_);
}

void ScriptedPrimaryAds::Reward(std::string label, int amount) {
  if (onScreen_)
    events().rewarded.rewardReceived.Invoke(platform::PrimaryReward{std::move(label), amount},
                                            *onScreen_);
}

void ScriptedPrimaryAds::Hidden() {
  // Leaves `onScreen_` in place, so a reward or revenue notification can still follow for the same
  // advert until the next Show.
  if (onScreen_) FullScreenEvents(*onScreenFormat_)->hidden.Invoke(*onScreen_);
}

void ScriptedPrimaryAds::Clicked() {
  if (onScreen_) FullScreenEvents(*onScreenFormat_)->clicked.Invoke(*onScreen_);
}

void ScriptedPrimaryAds::RevenuePaid(double revenue, std::string network, std::string placement) {
  if (!onScreen_) return;
  // Works on a copy, so revenue and placement do not stick to the advert on screen. An empty
  // network keeps the one given at load.
  PrimaryAdInfo info = *onScreen_;
  info.revenue = revenue;
  if (!network.empty()) info.network = std::move(network);
  info.placement = std::move(placement);
  FullScreenEvents(*onScreenFormat_)->revenuePaid.Invoke(info);
}

// ---------------------------------------------------------------- secondary advert

ScriptedSecondaryAd::ScriptedSecondaryAd(SecondaryAdFormat format, std::string unit,
                                         std::optional<std::string> servingNetwork)
    : format_(format), unit_(std::move(unit)) {
  // The info exists even when no network is named. The request id is built from the unit alone, so
  // two adverts for unit "a" both carry "scripted-a".
  platform::SecondaryServingInfo info;
  info.requestId = "scripted-" + unit_;
  info.servingNetwork = std::move(servingNetwork);
  response_ = info;
}

void ScriptedSecondaryAd::Show(std::function<void(const platform::SecondaryReward&)> onReward) {
  ++showCalls_;
  // Never reset, so CanShow is false from here on. Show itself does not consult CanShow; repeated
  // calls are counted and replace the reward handler.
  shown_ = true;
  onReward_ = std::move(onReward);
}

void ScriptedSecondaryAd::Open() {
  if (!destroyed_) events().opened.Invoke();
}
void ScriptedSecondaryAd::Close() {
  if (!destroyed_) events().closed.Invoke();
}
void ScriptedSecondaryAd::FailToOpen(std::string message) {
  if (!destroyed_) events().failedToOpen.Invoke(SecondaryAdError{1, std::move(message)});
}
void ScriptedSecondaryAd::PayReward(std::string type, double amount) {
  if (!destroyed_ && onReward_) onReward_(platform::SecondaryReward{std::move(type), amount});
}
void ScriptedSecondaryAd::Paid(int64_t micros, std::string currency) {
  if (!destroyed_) events().paid.Invoke(platform::SecondaryPaidValue{micros, std::move(currency)});
}
void ScriptedSecondaryAd::RecordImpression() {
  if (!destroyed_) events().impressionRecorded.Invoke();
}
void ScriptedSecondaryAd::Click() {
  if (!destroyed_) events().clicked.Invoke();
}

// ---------------------------------------------------------------- secondary banner

void ScriptedBannerView::AnswerLoaded(std::optional<std::string> servingNetwork) {
  // Returns before touching `response_`, so a destroyed banner keeps its earlier serving info.
  if (destroyed_) return;
  platform::SecondaryServingInfo info;
  info.requestId = "scripted-banner-" + unit_;
  info.servingNetwork = std::move(servingNetwork);
  // Set before loaded is raised, so a handler can read servingInfo. A later failed load leaves it
  // as it is.
  response_ = info;
  events().loaded.Invoke();
}

void ScriptedBannerView::AnswerLoadFailed(std::string message) {
  if (!destroyed_) events().loadFailed.Invoke(SecondaryAdError{3, std::move(message)});
}

void ScriptedBannerView::Paid(int64_t micros, std::string currency) {
  if (!destroyed_) events().paid.Invoke(platform::SecondaryPaidValue{micros, std::move(currency)});
}

// ---------------------------------------------------------------- secondary SDK

void ScriptedSecondaryAds::Start(std::function<void()> onStarted) {
  // Counts calls without a callback too.
  ++initializeCalls_;
  if (!onStarted) return;
  if (started_)
    onStarted();
  else
    onStarted_.push_back(std::move(onStarted));
}

void ScriptedSecondaryAds::AnswerStarted() {
  // Set before the callbacks run, so a Start made from one of them is answered at once rather than
  // queued.
  started_ = true;
  // Taken out of the member, so each callback runs once even if AnswerStarted is called again; the
  // clear is needed because a moved-from vector's contents are unspecified.
  auto callbacks = std::move(onStarted_);
  onStarted_.clear();
  for (auto& fn : callbacks) fn();
}

void ScriptedSecondaryAds::Load(SecondaryAdFormat format, const std::string& unit,
                                const platform::SecondaryRequest&,
                                platform::SecondaryLoadCallback onAnswer) {
  // The entry stays after it is answered, callback included, which is what lets AnswerAgain run it
  // again by index.
  loads_.push_back({format, unit, std::move(onAnswer), false, engine::Time::timeAsDouble()});
}

std::vector<ScriptedSecondaryAds::LoadRequest> ScriptedSecondaryAds::LoadsOf(
    SecondaryAdFormat format) const {
  // These are copies: marking one answered does not change `loads_`.
  std::vector<LoadRequest> out;
  for (const auto& l : loads_)
    if (l.format == format) out.push_back(l);
  return out;
}

std::shared_ptr<ScriptedSecondaryAd> ScriptedSecondaryAds::Answer(
    LoadRequest& request, bool success, std::optional<std::string> servingNetwork) {
  // Marks only the entry passed in. Both callers pass a copy, so AnswerLoad marks the stored one
  // itself.
  request.answered = true;
  auto callback = request.onAnswer;  // a copy: answering may start the next load
  // Without a callback no advert is made, even for a success.
  if (!callback) return nullptr;
  if (!success) {
    callback(nullptr, SecondaryAdError{3, "No fill."});
    return nullptr;
  }
  auto ad = std::make_shared<ScriptedSecondaryAd>(request.format, request.unit,
                                                  std::move(servingNetwork));
  callback(ad, std::nullopt);
  return ad;
}

std::shared_ptr<ScriptedSecondaryAd> ScriptedSecondaryAds::AnswerLoad(
    SecondaryAdFormat format, bool success, std::optional<std::string> servingNetwork) {
  for (size_t i = 0; i < loads_.size(); ++i) {
    if (loads_[i].format != format || loads_[i].answered) continue;
    // A copy, since the callback may call Load and grow `loads_`, which would invalidate a
    // reference into it.
    LoadRequest request = loads_[i];
    loads_[i].answered = true;
    return Answer(request, success, std::move(servingNetwork));
  }
  engine::Debug::LogWarning("The scripted secondary ad SDK has no load to answer.");
  return nullptr;
}

std::shared_ptr<ScriptedSecondaryAd> ScriptedSecondaryAds::AnswerAgain(size_t index, bool success) {
  if (index >= loads_.size()) return nullptr;
  // Neither checks nor sets the stored `answered` flag, so a load first answered this way is still
  // open to AnswerLoad.
  LoadRequest request = loads_[index];
  return Answer(request, success, std::string("Sim Partner"));
}

std::shared_ptr<platform::SecondaryBanner> ScriptedSecondaryAds::CreateBanner(
    const std::string& unit, platform::SecondaryBannerSize, platform::SecondaryBannerPosition) {
  auto view = std::make_shared<ScriptedBannerView>(unit);
  // Shared with the caller, so a test can still inspect a view after the game lets go of it.
  banners_.push_back(view);
  return view;
}

}  // namespace sdk
