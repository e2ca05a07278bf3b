#include "services.h"

#include <cstdio>
#include <filesystem>

#ifdef VOLTLIFT_WEB
#include "backend/web/web_preference_store.h"
#else
#include "engine/preference_store_sqlite.h"
#endif
#include "level/level_content.h"
#include "platform/preference_store.h"
#include "sdk/haptics_simulator.h"
#include "sdk/install_ad_sdks.h"
#include "sdk/install_sdks.h"

namespace app {

bool InstallServices(const Options& o, Services& out) {
  namespace fs = std::filesystem;
  fs::path dir = o.dataDir.empty() ? engine::DefaultDataDirectory() : fs::path(o.dataDir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    std::fprintf(stderr, "voltlift: cannot use the data directory %s: %s\n", dir.string().c_str(),
                 ec ? ec.message().c_str() : "not a directory");
    return false;
  }
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  engine::SetDataDirectory(dir);
  out.dataDirectory = engine::DataDirectory().string();
#ifdef VOLTLIFT_WEB
  // The page keeps the player's game in the browser's storage; a bot's campaign starts afresh
  // and keeps its game for the page's lifetime only, like a new data directory.
  if (o.headless)
    engine::Prefs::Install(std::make_shared<engine::MemoryPreferenceStore>());
  else
    backend::InstallWebPreferenceStore();
#else
  engine::InstallDefaultPreferenceStore();
#endif

  out.recorder = std::make_shared<sdk::EventRecorder>();
  sdk::SimulatedSdkOptions sdkOptions;
  sdkOptions.dataDirectory = engine::DataDirectory().string();
  sdkOptions.contentDirectory = game::ContentDir();
  sdkOptions.consent.geography =
      o.consent == "eea" ? sdk::ConsentGeography::Eea : sdk::ConsentGeography::None;
  sdkOptions.recorder = out.recorder;
  sdk::InstallSimulatedSdks(sdkOptions);
  sdk::HapticsSimulator::Install();
  // The two ad networks draw from their own generators, seeded apart from each other.
  sdk::SimulatedAdSdkOptions ads;
  sdk::AdNetworkProfileNamed(o.ads, o.seed * 2 + 1, ads.primary);
  sdk::AdNetworkProfileNamed(o.ads, o.seed * 2 + 2, ads.secondary);
  sdk::InstallSimulatedAdSdks(ads);
  return true;
}

}  // namespace app
