// Installs one launch's two ad SDKs: the simulated networks (what the app runs; the profiles
// decide how they behave) or the scripted doubles (what tests drive by hand). Call on the main
// thread after the launch has started, next to InstallSimulatedSdks / InstallScriptedSdks.
#pragma once

#include "sdk/ad_network_profile.h"
#include "sdk/primary_ads_simulator.h"
#include "sdk/scripted_ads.h"
#include "sdk/secondary_ads_simulator.h"

namespace sdk {

struct SimulatedAdSdkOptions {
  AdNetworkProfile primary = AdNetworkProfile::AlwaysFill(1);
  AdNetworkProfile secondary = AdNetworkProfile::AlwaysFill(2);
};

// Non-owning views of what was installed; valid until the launch ends.
struct SimulatedAdSdks {
  PrimaryAdsSimulator* primary = nullptr;
  SecondaryAdsSimulator* secondary = nullptr;
};
SimulatedAdSdks InstallSimulatedAdSdks(const SimulatedAdSdkOptions& options = {});

struct ScriptedAdSdks {
  ScriptedPrimaryAds* primary = nullptr;
  ScriptedSecondaryAds* secondary = nullptr;
};
ScriptedAdSdks InstallScriptedAdSdks();

// "always", "never" or "flaky" (the bot's and the app's command-line words); false if unknown.
bool AdNetworkProfileNamed(const std::string& name, uint64_t seed, AdNetworkProfile& out);

}  // namespace sdk
