// A level file: refused with an error that names the file, or a level a run can finish.
#include <algorithm>
#include <cmath>

#include "fuzz_support.h"
#include "level/level_content.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzz::QuietStart();
}

// The text is parsed under the name level_01.json, which serves only to check the wording of
// errors; no file of that name is opened here. Any expectation that fails aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto level = game::ParseLevel(std::string(fuzz::Text(data, size)), "level_01.json", error);
  if (!level) {
    fuzz::ExpectNamesFile(error, "level_01.json");
    return 0;
  }
  // ParseLevel answers twice, by its result and by the error text, and the two must agree: a level
  // comes with an empty error.
  fuzz::Expect(error.empty(), "no error for a level that loads");
  fuzz::Expect(level->width >= game::kMinTrackWidth && level->width <= game::kMaxTrackWidth,
               "width in bounds");
  fuzz::Expect(level->endPosition.z > 0 && level->endPosition.z <= game::kMaxTrackLength,
               "end in bounds");
  fuzz::Expect(level->pieces.size() <= static_cast<size_t>(game::kMaxPieces),
               "piece count in bounds");
  int platforms = 0;
  for (const auto& p : level->pieces) {
    // NaN or infinity in a piece's position would spread through later arithmetic.
    fuzz::Expect(std::isfinite(p.position.x) && std::isfinite(p.position.z), "finite positions");
    fuzz::Expect(p.slots <= game::kMaxHolderSlots && p.sockets <= game::kMaxRobotSockets,
                 "counts in bounds");
    if (p.kind == "end_platform") ++platforms;
  }
  // Zero platforms fail here as surely as two.
  fuzz::Expect(platforms == 1, "one end platform");
  return 0;
}
