// VOLTLIFT_SKIP_PASSES as the renderer reads it: a comma list of pass names.
#include "backend/gles/render_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PassesNamed, ACommaListNamesPassesAndIgnoresTheRest) {
  using namespace backend;
  const struct {
    std::string list;
    unsigned passes;
  } cases[] = {
      {"", 0},
      {"sky", kSkyPass},
      {"shadow,outline", kShadowPass | kOutlinePass},
      {"ui,worldtext,particles", kUiPass | kWorldTextPass | kParticlePass},
      {"opaque,transparent", kOpaquePass | kTransparentPass},
      {"shadow,opaque,outline,sky,transparent,particles,worldtext,ui", kEveryPass},
      {"skies,Sky, sky", 0},  // whole names only, as written
      {"sky,,bogus,", kSkyPass},
  };
  for (const auto& c : cases) EXPECT_EQ(PassesNamed(c.list), c.passes) << "'" << c.list << "'";
}

}  // namespace
