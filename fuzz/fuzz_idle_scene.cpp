// The idle scene's layout: refused with an error that names the file, or a layout the scene can
// be built from.
#include "fuzz_support.h"
#include "scenes/idle_layout.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzz::QuietStart();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto layout =
      scenes::ParseIdleLayout(std::string(fuzz::Text(data, size)), "idle_scene.json", error);
  if (!layout) {
    fuzz::ExpectNamesFile(error, "idle_scene.json");
    return 0;
  }
  for (int count : {layout->storeSlots, layout->finalSlots, layout->cashSlots})
    fuzz::Expect(count >= 1 && count <= scenes::kMostIdleSlots, "slot counts in bounds");
  fuzz::Expect(!layout->stations.empty() && !layout->relays.empty() && !layout->spawnPoints.empty(),
               "the scene has what it needs");
  return 0;
}
