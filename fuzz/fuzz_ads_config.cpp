// The advertising settings: whatever the file holds, the result is usable (each field read or
// built in) and the SDK key never reaches the log.
#include <string>
#include <vector>

#include "ads/ads_config.h"
#include "fuzz_support.h"
#include "platform/json.h"

namespace {
std::vector<std::string>* g_lines = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static std::vector<std::string> lines;
  g_lines = &lines;
  engine::Debug::SetSink(
      [](engine::LogLevel, std::string_view line) { g_lines->emplace_back(line); });
  game::AdsConfig::BuiltIn();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_lines->clear();
  const std::string text(fuzz::Text(data, size));
  game::AdsConfig config = game::AdsConfig::Parse(text, "ads_config.json");
  fuzz::Expect(game::AdsConfig::IsWellFormedKey(config.MaxSDK_Key), "the key is well formed");
  for (const auto* units : {&config.secondaryRewardedUnits, &config.secondaryInterstitialUnits,
                            &config.secondaryBannerUnits, &config.secondaryAppOpenUnits})
    fuzz::Expect(units->size() == game::AdsConfig::kUnitListLength, "three units per format");
  // The key the text names, if it names one that could be a key: never in a log line.
  game::AdsConfig read;
  if (engine::Json::FromJson(text, read).ok() && game::AdsConfig::IsWellFormedKey(read.MaxSDK_Key))
    for (const std::string& line : *g_lines)
      fuzz::Expect(line.find(read.MaxSDK_Key) == std::string::npos, "the key is not logged");
  return 0;
}
