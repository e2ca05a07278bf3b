// Doubles of the SDK kinds whose answers a test scripts: the test decides when and how each SDK
// answers. They record what reaches them in the event shapes of sdk/event_log.h, into a
// recorder that several doubles may share (so the order across SDKs shows).
//
// Game analytics and attribution answer nothing, so tests use GameplayAnalyticsSimulator and
// AttributionSimulator with an EventRecorder; the device preferences double is the in-memory
// DevicePreferencesStore.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/app_analytics.h"
#include "platform/consent.h"
#include "platform/remote_config.h"
#include "sdk/event_log.h"
#include "sdk/remote_config_simulator.h"

namespace sdk {

// Main thread, except where the interface allows other threads.
class ScriptedAppAnalytics final : public platform::AppAnalytics {
 public:
  explicit ScriptedAppAnalytics(
      std::shared_ptr<EventRecorder> recorder = std::make_shared<EventRecorder>());

  // The check stays pending until CompleteDependencyCheck; every call returns the same task.
  engine::Task<platform::DependencyStatus> CheckDependenciesAsync() override;
  void SetCollectionEnabled(bool enabled) override;
  bool collectionEnabled() const override;

  int dependencyCheckCalls() const;
  bool dependencyCheckPending() const;
  // Settles the check on a thread of its own (joined before this returns), so plain
  // continuations run off the main thread, as on the device. False when there was no pending
  // check. Returns the completing thread's id in `completedOn` when given.
  bool CompleteDependencyCheck(platform::DependencyStatus status,
                               std::thread::id* completedOn = nullptr);
  // The thread each SetCollectionEnabled call came from, in order.
  std::vector<std::thread::id> collectionSwitchThreads() const;

  EventRecorder& recorder() { return *recorder_; }

 protected:
  void Send(std::string_view name,
            std::span<const platform::AnalyticsParameter> parameters) override;

 private:
  std::shared_ptr<EventRecorder> recorder_;
  SinkHandle sink_;
  engine::MainThreadDispatcher dispatcher_;
  mutable std::mutex mutex_;
  bool collecting_ = true;
  int checkCalls_ = 0;
  std::optional<engine::TaskSource<platform::DependencyStatus>> check_;
  std::vector<std::thread::id> switchThreads_;
};

class ScriptedRemoteConfig final : public platform::RemoteConfig {
 public:
  ScriptedRemoteConfig();

  void SetDefaults(const std::map<std::string, platform::ConfigDefault>& defaults) override;
  // Any thread. Pending until answered; a fetch asked for while one is pending shares its task.
  engine::Task<void> FetchAsync(double cacheExpirationSeconds) override;
  // Settles at the next frame with whether the active values changed.
  engine::Task<bool> Activate() override;
  platform::FetchInfo info() const override;
  platform::RemoteValue GetValue(std::string_view key) const override;

  int fetchCalls() const;
  int activateCalls() const { return activateCalls_; }
  std::optional<double> lastCacheExpiration() const;
  bool fetchPending() const;

  // Answers the pending fetch (false when none): the values come with it, to be activated.
  bool AnswerFetchSuccess(ConfigValues values);
  bool AnswerFetchThrottled(double throttledEndTime);
  bool AnswerFetchFailure(std::string error = "The service could not be reached.");
  bool CancelFetch();
  // Overrides what info() says (for answers a real service gives rarely, such as a completed
  // task whose info still reads pending).
  void SetInfo(const platform::FetchInfo& info) { info_ = info; }
  // Makes values active at once, as if fetched and activated earlier.
  void SetActiveValues(ConfigValues values) { layers_->active = std::move(values); }

 private:
  std::optional<engine::TaskSource<void>> TakePending();

  engine::MainThreadDispatcher dispatcher_;
  mutable std::mutex mutex_;
  std::optional<engine::TaskSource<void>> pending_;
  int fetchCalls_ = 0;
  std::optional<double> lastCacheExpiration_;
  int activateCalls_ = 0;
  std::shared_ptr<ConfigLayers> layers_ = std::make_shared<ConfigLayers>();
  platform::FetchInfo info_;
};

class ScriptedConsentForm final : public platform::ConsentForm {
 public:
  void Show(platform::ConsentDismissCallback onDismissed) override;
  bool isShowing() const { return static_cast<bool>(onDismissed_); }
  int showCalls() const { return showCalls_; }

 private:
  friend class ScriptedConsent;
  platform::ConsentDismissCallback onDismissed_;
  int showCalls_ = 0;
};

class ScriptedConsent final : public platform::Consent {
 public:
  void UpdateConsentInfo(const platform::ConsentRequest& parameters,
                         platform::ConsentUpdateCallback onAnswer) override;
  platform::ConsentStatus consentStatus() const override { return status_; }
  bool IsConsentFormAvailable() const override { return formAvailable_; }
  void LoadForm(platform::ConsentLoadCallback onAnswer) override;

  int updateCalls() const { return updateCalls_; }
  int loadCalls() const { return loadCalls_; }
  bool updatePending() const { return static_cast<bool>(onUpdate_); }
  bool loadPending() const { return static_cast<bool>(onLoad_); }
  const std::optional<platform::ConsentRequest>& lastRequest() const { return lastRequest_; }
  void SetFormAvailable(bool available) { formAvailable_ = available; }

  // Each answers the pending request (false when none).
  bool AnswerUpdate(platform::ConsentStatus status);
  bool AnswerUpdateError(platform::ConsentError error);
  // Answers the load with a form (kept in form()).
  bool AnswerLoad();
  bool AnswerLoadError(platform::ConsentError error);
  // The user closes the shown form: writes the two consent keys into the device preferences
  // (a missing value deletes its key) and answers with no error.
  bool DismissForm(std::optional<std::string> purposeConsents, std::optional<int> gdprApplies);
  bool DismissFormWithError(platform::ConsentError error);

  const std::shared_ptr<ScriptedConsentForm>& form() const { return form_; }

 private:
  platform::ConsentStatus status_ = platform::ConsentStatus::Unknown;
  bool formAvailable_ = false;
  int updateCalls_ = 0;
  int loadCalls_ = 0;
  std::optional<platform::ConsentRequest> lastRequest_;
  platform::ConsentUpdateCallback onUpdate_;
  platform::ConsentLoadCallback onLoad_;
  std::shared_ptr<ScriptedConsentForm> form_;
};

}  // namespace sdk
