#include "backend/gles/warm_up.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using backend::WarmUp;

// Shaders warm up while a scene loads behind a loading bar, in frames without a camera, never
// in the renderer's first frame nor in the launch scene (no load under way), until every stage
// has been drawn.
TEST(WarmUp, RunsInTheLoadingScenesFramesUntilEveryStageIsDrawn) {
  struct Frame {
    const char* what;
    bool ready, camera, loading, wanted;
  };
  const Frame frames[] = {
      {"the renderer's first frame", true, false, true, false},
      {"the launch scene: nothing loads", true, false, false, false},
      {"a renderer that is not ready", false, false, true, false},
      {"a 3D scene that loads the next one", true, true, true, false},
      {"the loading scene", true, false, true, true},
  };
  WarmUp warm;
  for (const Frame& f : frames) {
    engine::RenderList list;
    list.camera.valid = f.camera;
    list.sceneLoading = f.loading;
    EXPECT_EQ(warm.Wanted(f.ready, list), f.wanted) << f.what;
  }
  int drawn = 0;
  warm.Run(std::chrono::hours(1), [&](const engine::RenderList&, unsigned) { ++drawn; });
  EXPECT_GT(drawn, 10);
  EXPECT_TRUE(warm.done());
  engine::RenderList loading;
  loading.sceneLoading = true;
  EXPECT_FALSE(warm.Wanted(true, loading)) << "every stage drawn";
  const int once = drawn;
  warm.Run(std::chrono::hours(1), [&](const engine::RenderList&, unsigned) { ++drawn; });
  EXPECT_EQ(drawn, once) << "nothing drawn twice";
}

}  // namespace
