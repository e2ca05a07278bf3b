// The rocket list: refused with an error that names the file, or rockets the shop can sell.
#include "fuzz_support.h"
#include "level/level_content.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzz::QuietStart();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto file = game::ParseRockets(std::string(fuzz::Text(data, size)), "rockets.json", error);
  if (!file) {
    fuzz::ExpectNamesFile(error, "rockets.json");
    return 0;
  }
  fuzz::Expect(!file->rockets.empty(), "at least one rocket");
  for (const auto& entry : file->rockets)
    fuzz::Expect(entry.rocket.chargePerBattery > 0 && entry.rocket.price >= 0,
                 "rocket values in bounds");
  return 0;
}
