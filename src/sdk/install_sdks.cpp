/*
 * Fills the platform's SDK slots for one launch and returns typed pointers to what went in. In the
 * simulated set the three event-writing SDKs share one fanout, which feeds the log file and the
 * caller's recorder; in the scripted set they write straight to a new recorder. Both sets start
 * attribution themselves, and only the simulated one adds the consent overlay.
 */
#include "sdk/install_sdks.h"

#include <filesystem>

#include "platform/app_analytics.h"
#include "platform/attribution.h"
#include "platform/consent.h"
#include "platform/device_preferences.h"
#include "platform/game_analytics.h"
#include "platform/remote_config.h"
#include "sdk/consent_overlay.h"

namespace sdk {

namespace {
// Gives ownership to the Interface's slot but returns the concrete type, so callers can reach
// members the interface lacks. The pointer is read before the move empties the unique_ptr.
template <class Interface, class T>
T* InstallOne(std::unique_ptr<T> implementation) {
  T* raw = implementation.get();
  Interface::Install(std::move(implementation));
  return raw;
}
std::string Join(const std::string& dir, const char* name) {
  return (std::filesystem::path(dir) / name).string();
}
}  // namespace

SimulatedSdks InstallSimulatedSdks(const SimulatedSdkOptions& options) {
  SimulatedSdks out;
  const bool hasData = !options.dataDirectory.empty();
  // The SDKs receive this by shared_ptr, so it outlives this function. Sinks are written in the
  // order added: the file first, then the recorder.
  auto sinks = std::make_shared<EventFanout>();
  if (hasData) {
    out.eventLog = std::make_shared<EventLog>(Join(options.dataDirectory, "events.jsonl"));
    sinks->Add(out.eventLog);
  }
  // May be null; Add skips a null sink.
  sinks->Add(options.recorder);

  out.devicePreferences = InstallOne<platform::DevicePreferences>(
      hasData ? std::make_unique<DevicePreferencesStore>(
                    Join(options.dataDirectory, "device_preferences.json"))
              : std::make_unique<DevicePreferencesStore>());
  out.appAnalytics = InstallOne<platform::AppAnalytics>(
      std::make_unique<AppAnalyticsSimulator>(sinks, options.appAnalytics));
  // Without a data directory the override path is empty and only the content folder's path names a
  // file. The values are loaded first because the simulator takes them over when it is built.
  ConfigValues held = RemoteConfigSimulator::LoadHeldValues(
      hasData ? Join(options.dataDirectory, "remote_config.json") : std::string(),
      Join(options.contentDirectory, "remote_config.json"));
  out.remoteConfig = InstallOne<platform::RemoteConfig>(
      std::make_unique<RemoteConfigSimulator>(std::move(held), options.remoteConfig));
  out.gameAnalytics =
      InstallOne<platform::GameplayAnalytics>(std::make_unique<GameplayAnalyticsSimulator>(sinks));
  out.attribution =
      InstallOne<platform::Attribution>(std::make_unique<AttributionSimulator>(sinks));
  // The attribution SDK starts with the app, before any game code runs.
  out.attribution->Initialize();
  out.consent = InstallOne<platform::Consent>(std::make_unique<ConsentSimulator>(options.consent));
  // The form a person answers in the window (and a bot presses by name).
  InstallConsentOverlay(*out.consent);
  return out;
}

// Game analytics and attribution are the same simulators as in the app; app analytics, remote
// config and consent are the scripted doubles.
ScriptedSdks InstallScriptedSdks() {
  ScriptedSdks out;
  out.recorder = std::make_shared<EventRecorder>();
  out.devicePreferences =
      InstallOne<platform::DevicePreferences>(std::make_unique<DevicePreferencesStore>());
  out.appAnalytics =
      InstallOne<platform::AppAnalytics>(std::make_unique<ScriptedAppAnalytics>(out.recorder));
  out.remoteConfig = InstallOne<platform::RemoteConfig>(std::make_unique<ScriptedRemoteConfig>());
  out.gameAnalytics = InstallOne<platform::GameplayAnalytics>(
      std::make_unique<GameplayAnalyticsSimulator>(out.recorder));
  out.attribution =
      InstallOne<platform::Attribution>(std::make_unique<AttributionSimulator>(out.recorder));
  out.attribution->Initialize();
  out.consent = InstallOne<platform::Consent>(std::make_unique<ScriptedConsent>());
  return out;
}

}  // namespace sdk
