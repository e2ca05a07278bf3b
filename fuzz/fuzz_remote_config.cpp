// The remote config service's held values (content/remote_config.json, or the data folder's
// copy): refused as a whole or read as texts, which every typed read converts or refuses.
#include "fuzz_support.h"
#include "sdk/remote_config_simulator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzz::QuietStart();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto values =
      sdk::RemoteConfigSimulator::ParseHeldValues(fuzz::Text(data, size), "remote_config.json");
  if (!values) return 0;
  for (const auto& [key, text] : *values) {
    platform::RemoteValue value(key, text, platform::ValueOrigin::Remote);
    bool b = value.AsBool(true);
    int64_t n = value.AsLong(-1);
    double d = value.AsDouble(0.5);
    fuzz::Expect(value.AsString() == text, "a value reads back as its text");
    (void)b, (void)n, (void)d;
  }
  return 0;
}
