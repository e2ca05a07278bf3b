// Installs one launch's SDK kinds in their slots: the simulated set (what the app runs, writing
// the event log into the data directory) or the scripted set (what tests drive by hand). Call on
// the main thread after the launch has started; the slots empty themselves when it ends.
#pragma once

#include <memory>
#include <string>

#include "sdk/analytics_simulators.h"
#include "sdk/consent_simulator.h"
#include "sdk/device_preferences_store.h"
#include "sdk/event_log.h"
#include "sdk/remote_config_simulator.h"
#include "sdk/scripted_sdks.h"

namespace sdk {

struct SimulatedSdkOptions {
  // Holds events.jsonl, device_preferences.json and (optionally) a remote_config.json that
  // overrides the shipped one. Empty: no event log file, device preferences in memory only.
  std::string dataDirectory = {};
  // The shipped content folder, with remote_config.json.
  std::string contentDirectory = {};
  AppAnalyticsProfile appAnalytics = {};
  RemoteConfigProfile remoteConfig = {};
  ConsentProfile consent = {};
  // Also sent every event (the bot's view of the log), when set.
  std::shared_ptr<EventRecorder> recorder = nullptr;
};

// Non-owning views of what was installed; valid until the launch ends.
struct SimulatedSdks {
  std::shared_ptr<EventLog> eventLog;  // null without a data directory
  AppAnalyticsSimulator* appAnalytics = nullptr;
  RemoteConfigSimulator* remoteConfig = nullptr;
  GameplayAnalyticsSimulator* gameAnalytics = nullptr;
  AttributionSimulator* attribution = nullptr;  // started
  ConsentSimulator* consent = nullptr;
  DevicePreferencesStore* devicePreferences = nullptr;
};

SimulatedSdks InstallSimulatedSdks(const SimulatedSdkOptions& options);

struct ScriptedSdks {
  std::shared_ptr<EventRecorder> recorder;  // every kind's events, in order
  ScriptedAppAnalytics* appAnalytics = nullptr;
  ScriptedRemoteConfig* remoteConfig = nullptr;
  GameplayAnalyticsSimulator* gameAnalytics = nullptr;  // initialised by the game, as in the app
  AttributionSimulator* attribution = nullptr;          // started
  ScriptedConsent* consent = nullptr;
  DevicePreferencesStore* devicePreferences = nullptr;  // in memory
};

ScriptedSdks InstallScriptedSdks();

}  // namespace sdk
