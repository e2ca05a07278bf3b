// The start-up settings: whatever the file holds, the privacy page is a web address and every
// consent test device id is a hashed id.
#include "fuzz_support.h"
#include "startup/startup_config.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzz::QuietStart();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  game::StartupConfig config =
      game::StartupConfig::Parse(std::string(fuzz::Text(data, size)), "startup_config.json");
  fuzz::Expect(game::IsWebAddress(config.privacyPolicyUrl), "the privacy page is a web address");
  for (const std::string& id : config.consentTestDeviceIds)
    fuzz::Expect(game::IsHashedDeviceId(id), "test device ids are hashed ids");
  return 0;
}
