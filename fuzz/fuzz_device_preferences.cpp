// The device preferences file: a broken one is set aside as it was; a readable one loads, takes
// a new value and writes a file that loads back to the same values.
#include "fuzz_support.h"
#include "sdk/device_preferences_store.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzz::QuietStart();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch scratch;
  const std::filesystem::path& dir = scratch.dir();
  const std::string path = (dir / "device_preferences.json").string();
  fuzz::WriteFile(path, fuzz::Text(data, size));
  sdk::DevicePreferencesStore store(path);
  if (std::filesystem::exists(path + ".broken"))
    fuzz::Expect(store.size() == 0, "a broken file gives an empty store");
  store.SetInt("fuzz.int", -7);
  store.SetString("fuzz.text", "v");
  fuzz::Expect(store.GetInt("fuzz.int") == -7 && store.GetString("fuzz.text") == "v",
               "set values read back");
  sdk::DevicePreferencesStore again(path);
  fuzz::Expect(again.size() == store.size(), "the saved file holds every value");
  fuzz::Expect(again.GetInt("fuzz.int") == -7 && again.GetString("fuzz.text") == "v",
               "values survive a reload");
  return 0;
}
