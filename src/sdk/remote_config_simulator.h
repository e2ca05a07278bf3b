// Our remote config service. It holds values (from content/remote_config.json, or the data
// directory's copy of it), answers fetches after a latency in game time, throttles fetches that
// come closer together than its minimum interval, and fails a share of them by a seeded profile.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/remote_config.h"

namespace sdk {

// key -> value as text (the service's values are texts; reads convert them).
using ConfigValues = std::map<std::string, std::string, std::less<>>;

// The three layers every implementation of the service keeps (see platform/remote_config.h).
struct ConfigLayers {
  ConfigValues defaults;
  ConfigValues active;
  ConfigValues fetched;
  bool fetchedPending = false;  // fetched values not yet activated

  platform::RemoteValue Read(std::string_view key) const;
  // Makes the fetched values active; true when that changed what reads see.
  bool Activate();
  void SetDefaults(const std::map<std::string, platform::ConfigDefault>& values);
};

struct RemoteConfigProfile {
  double fetchLatencySeconds = 0.4;           // game seconds from the request to the answer
  double minimumFetchIntervalSeconds = 10.0;  // answered fetches closer than this are throttled
  double failureChance = 0.0;                 // share of fetches that fail (network error)
  uint64_t seed = 1;
};

class RemoteConfigSimulator final : public platform::RemoteConfig {
 public:
  // Main thread.
  explicit RemoteConfigSimulator(ConfigValues held, RemoteConfigProfile profile = {});
  ~RemoteConfigSimulator() override;

  // A JSON object of key -> value. Booleans, numbers and texts are held as their text; anything
  // else as its JSON text (so a typed read of it warns). None on a missing or broken file
  // (logged, except a missing file when `quietIfMissing`).
  static std::optional<ConfigValues> LoadHeldValues(const std::string& path,
                                                    bool quietIfMissing = false);
  // The same for the file's text; `where` names it in log lines.
  static std::optional<ConfigValues> ParseHeldValues(std::string_view text,
                                                     const std::string& where);
  // The data directory's copy when it is there and readable, else the shipped file, else none.
  static ConfigValues LoadHeldValues(const std::string& dataDirectoryCopy,
                                     const std::string& shippedFile);

  void SetDefaults(const std::map<std::string, platform::ConfigDefault>& defaults) override;
  engine::Task<void> FetchAsync(double cacheExpirationSeconds) override;
  engine::Task<bool> Activate() override;
  platform::FetchInfo info() const override;
  platform::RemoteValue GetValue(std::string_view key) const override;

  // The service side: what a later fetch brings. Main thread.
  void SetHeldValue(const std::string& key, std::string text);
  const ConfigValues& heldValues() const;
  // Fetches that reached the service (throttled and failed ones included).
  int fetchesAnswered() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
  engine::MainThreadDispatcher dispatcher_;
};

}  // namespace sdk
