/*
 * Builds a pair of ad SDKs, simulated or scripted, hands their ownership to the platform slots and
 * returns raw pointers for driving them. It also turns a profile word into a network profile.
 */
#include "sdk/install_ad_sdks.h"

#include <memory>

namespace sdk {

SimulatedAdSdks InstallSimulatedAdSdks(const SimulatedAdSdkOptions& options) {
  SimulatedAdSdks out;
  auto primary = std::make_unique<PrimaryAdsSimulator>(options.primary);
  // Taken before the move, which leaves the unique_ptr null.
  out.primary = primary.get();
  platform::PrimaryAds::Install(std::move(primary));
  auto secondary = std::make_unique<SecondaryAdsSimulator>(options.secondary);
  out.secondary = secondary.get();
  platform::SecondaryAds::Install(std::move(secondary));
  return out;
}

ScriptedAdSdks InstallScriptedAdSdks() {
  ScriptedAdSdks out;
  auto primary = std::make_unique<ScriptedPrimaryAds>();
  out.primary = primary.get();
  platform::PrimaryAds::Install(std::move(primary));
  auto secondary = std::make_unique<ScriptedSecondaryAds>();
  out.secondary = secondary.get();
  platform::SecondaryAds::Install(std::move(secondary));
  return out;
}

// The match is exact and case-sensitive; for an unknown word `out` keeps what the caller had in
// it.
bool AdNetworkProfileNamed(const std::string& name, uint64_t seed, AdNetworkProfile& out) {
  if (name == "always") {
    out = AdNetworkProfile::AlwaysFill(seed);
  } else if (name == "never") {
    out = AdNetworkProfile::NeverFill(seed);
  } else if (name == "flaky") {
    out = AdNetworkProfile::Flaky(seed);
  } else {
    return false;
  }
  return true;
}

}  // namespace sdk
