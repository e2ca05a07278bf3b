/*
 * Parks dependency checks, fetches, consent updates and form loads as a task source or callback
 * until a later Complete, Answer, Cancel or Dismiss call takes it out and settles it. Such a call
 * returns false and changes nothing when no request is waiting. State such as info_ or status_ is
 * written before settling, so a continuation or callback that reads it sees the new answer.
 * Activate needs no answer: it settles through the main-thread dispatcher.
 */
#include "sdk/scripted_sdks.h"

#include "engine/log.h"
#include "platform/device_preferences.h"

namespace sdk {

// ---------------------------------------------------------------- app analytics

ScriptedAppAnalytics::ScriptedAppAnalytics(std::shared_ptr<EventRecorder> recorder)
    : recorder_(std::move(recorder)),
      sink_(recorder_),
      dispatcher_(engine::MainThreadQueue::Current().dispatcher()) {}

engine::Task<platform::DependencyStatus> ScriptedAppAnalytics::CheckDependenciesAsync() {
  std::lock_guard lock(mutex_);
  ++checkCalls_;
  // Kept after it settles, unlike pending_ in ScriptedRemoteConfig, so later calls get the
  // finished task and the check cannot be armed again.
  if (!check_) check_.emplace(dispatcher_);
  return check_->task();
}

void ScriptedAppAnalytics::SetCollectionEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  collecting_ = enabled;
  switchThreads_.push_back(std::this_thread::get_id());
}

bool ScriptedAppAnalytics::collectionEnabled() const {
  std::lock_guard lock(mutex_);
  return collecting_;
}

int ScriptedAppAnalytics::dependencyCheckCalls() const {
  std::lock_guard lock(mutex_);
  return checkCalls_;
}

bool ScriptedAppAnalytics::dependencyCheckPending() const {
  std::lock_guard lock(mutex_);
  return check_ && !check_->IsDone();
}

bool ScriptedAppAnalytics::CompleteDependencyCheck(platform::DependencyStatus status,
                                                   std::thread::id* completedOn) {
  std::optional<engine::TaskSource<platform::DependencyStatus>> source;
  {
    std::lock_guard lock(mutex_);
    if (!check_ || check_->IsDone()) return false;
    // Settled through a copy and outside the lock: a continuation run by SetResult may call
    // collectionEnabled, which takes the same non-recursive mutex_.
    source = check_;
  }
  std::thread::id id;
  std::thread worker([&] {
    id = std::this_thread::get_id();
    source->SetResult(status);
  });
  // The join orders the worker's write to id before the read below.
  worker.join();
  if (completedOn) *completedOn = id;
  return true;
}

std::vector<std::thread::id> ScriptedAppAnalytics::collectionSwitchThreads() const {
  std::lock_guard lock(mutex_);
  return switchThreads_;
}

void ScriptedAppAnalytics::Send(std::string_view name,
                                std::span<const platform::AnalyticsParameter> parameters) {
  // Events sent while collection is off are dropped, not kept for later.
  if (!collectionEnabled()) return;
  sink_.Send(AppAnalyticsEventJson(0, name, parameters));
}

// ---------------------------------------------------------------- remote config

ScriptedRemoteConfig::ScriptedRemoteConfig()
    : dispatcher_(engine::MainThreadQueue::Current().dispatcher()) {}

void ScriptedRemoteConfig::SetDefaults(
    const std::map<std::string, platform::ConfigDefault>& defaults) {
  layers_->SetDefaults(defaults);
}

engine::Task<void> ScriptedRemoteConfig::FetchAsync(double cacheExpirationSeconds) {
  std::lock_guard lock(mutex_);
  ++fetchCalls_;
  // Recorded for shared calls too: fetches with 3600 and then 0 while one is pending give
  // fetchCalls() 2, one task and a last expiration of 0.
  lastCacheExpiration_ = cacheExpirationSeconds;
  if (!pending_) pending_.emplace(dispatcher_);
  return pending_->task();
}

engine::Task<bool> ScriptedRemoteConfig::Activate() {
  ++activateCalls_;
  engine::TaskSource<bool> source(dispatcher_);
  // The lambda shares ownership of layers_, so it can run after this object is gone. A refused
  // post cancels the task, which would otherwise stay unsettled.
  bool posted =
      dispatcher_.Post([layers = layers_, source] { source.SetResult(layers->Activate()); });
  if (!posted) source.SetCanceled();
  return source.task();
}

platform::FetchInfo ScriptedRemoteConfig::info() const {
  return info_;
}

platform::RemoteValue ScriptedRemoteConfig::GetValue(std::string_view key) const {
  return layers_->Read(key);
}

int ScriptedRemoteConfig::fetchCalls() const {
  std::lock_guard lock(mutex_);
  return fetchCalls_;
}

std::optional<double> ScriptedRemoteConfig::lastCacheExpiration() const {
  std::lock_guard lock(mutex_);
  return lastCacheExpiration_;
}

bool ScriptedRemoteConfig::fetchPending() const {
  std::lock_guard lock(mutex_);
  return pending_.has_value();
}

std::optional<engine::TaskSource<void>> ScriptedRemoteConfig::TakePending() {
  // Emptying the slot lets a fetch be answered only once, and a fetch started from its
  // continuation gets a new task. The lock ends here, before the caller settles the source.
  std::lock_guard lock(mutex_);
  return std::exchange(pending_, std::nullopt);
}

bool ScriptedRemoteConfig::AnswerFetchSuccess(ConfigValues values) {
  auto source = TakePending();
  if (!source) return false;
  // The values wait in the fetched layer for Activate. An earlier throttledEndTime stays in info_.
  layers_->fetched = std::move(values);
  layers_->fetchedPending = true;
  info_.lastFetchStatus = platform::FetchStatus::Success;
  info_.lastFetchFailure = platform::FetchFailure::None;
  info_.fetchTime = EventTime();
  info_.lastError.clear();
  source->SetResult();
  return true;
}

bool ScriptedRemoteConfig::AnswerFetchThrottled(double throttledEndTime) {
  auto source = TakePending();
  if (!source) return false;
  info_.lastFetchStatus = platform::FetchStatus::Failure;
  info_.lastFetchFailure = platform::FetchFailure::Throttled;
  info_.throttledEndTime = throttledEndTime;
  info_.lastError = "Too many fetches; throttled.";
  source->SetError(info_.lastError);
  return true;
}

bool ScriptedRemoteConfig::AnswerFetchFailure(std::string error) {
  auto source = TakePending();
  if (!source) return false;
  info_.lastFetchStatus = platform::FetchStatus::Failure;
  info_.lastFetchFailure = platform::FetchFailure::Error;
  // Copied before the move below, which leaves error unspecified.
  info_.lastError = error;
  source->SetError(std::move(error));
  return true;
}

bool ScriptedRemoteConfig::CancelFetch() {
  auto source = TakePending();
  if (!source) return false;
  source->SetCanceled();
  return true;
}

// ---------------------------------------------------------------- consent

void ScriptedConsentForm::Show(platform::ConsentDismissCallback onDismissed) {
  ++showCalls_;
  // The stored callback is what marks the form as showing, until a dismissal takes it out.
  onDismissed_ = std::move(onDismissed);
}

void ScriptedConsent::UpdateConsentInfo(const platform::ConsentRequest& parameters,
                                        platform::ConsentUpdateCallback onAnswer) {
  ++updateCalls_;
  lastRequest_ = parameters;
  onUpdate_ = std::move(onAnswer);
}

void ScriptedConsent::LoadForm(platform::ConsentLoadCallback onAnswer) {
  ++loadCalls_;
  onLoad_ = std::move(onAnswer);
}

bool ScriptedConsent::AnswerUpdate(platform::ConsentStatus status) {
  // Cleared before the call, so the callback can start a new update without having it wiped
  // afterwards.
  auto done = std::exchange(onUpdate_, nullptr);
  if (!done) return false;
  status_ = status;
  // Other statuses leave the flag alone: Required followed by Obtained still reports a form.
  if (status == platform::ConsentStatus::Required) formAvailable_ = true;
  done(status_, std::nullopt);
  return true;
}

bool ScriptedConsent::AnswerUpdateError(platform::ConsentError error) {
  auto done = std::exchange(onUpdate_, nullptr);
  if (!done) return false;
  // status_ stays as it was and goes along with the error.
  done(status_, error);
  return true;
}

bool ScriptedConsent::AnswerLoad() {
  auto done = std::exchange(onLoad_, nullptr);
  if (!done) return false;
  // Stored first, so form() already returns the new form inside the callback.
  form_ = std::make_shared<ScriptedConsentForm>();
  done(form_, std::nullopt);
  return true;
}

bool ScriptedConsent::AnswerLoadError(platform::ConsentError error) {
  auto done = std::exchange(onLoad_, nullptr);
  if (!done) return false;
  done(nullptr, error);
  return true;
}

bool ScriptedConsent::DismissForm(std::optional<std::string> purposeConsents,
                                  std::optional<int> gdprApplies) {
  if (!form_ || !form_->onDismissed_) return false;
  auto done = std::exchange(form_->onDismissed_, nullptr);
  auto& prefs = platform::DevicePreferences::Get();
  // Preferences and status_ change before done runs, so its code reads the user's choice.
  // DismissForm(std::nullopt, 1) deletes the purpose key, stores 1 under the other and still ends
  // as Obtained.
  if (purposeConsents)
    prefs.SetString(platform::kPurposeConsentsKey, *purposeConsents);
  else
    prefs.DeleteKey(platform::kPurposeConsentsKey);
  if (gdprApplies)
    prefs.SetInt(platform::kGdprAppliesKey, *gdprApplies);
  else
    prefs.DeleteKey(platform::kGdprAppliesKey);
  status_ = platform::ConsentStatus::Obtained;
  done(std::nullopt);
  return true;
}

bool ScriptedConsent::DismissFormWithError(platform::ConsentError error) {
  if (!form_ || !form_->onDismissed_) return false;
  auto done = std::exchange(form_->onDismissed_, nullptr);
  // An error leaves both the preferences and status_ untouched.
  done(error);
  return true;
}

}  // namespace sdk
