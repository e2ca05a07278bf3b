// The real renderer on a hidden window (SDL's off-screen driver, so Mesa's software rasteriser
// here) for tests that read back what reaches the screen. `Base` is the fixture underneath: a
// plain test, or a launch when the frame comes from a running game.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "backend/sdl/picture_taker.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testing_support {

// Whether a test without an off-screen GL context here is skipped, or goes on and fails where
// it first takes a picture.
enum class WithoutGl { Skip, Fail };

template <int Width, int Height, WithoutGl without = WithoutGl::Skip, class Base = ::testing::Test>
class OffscreenGlFixture : public Base {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Base::SetUp();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();  // the GL driver keeps allocations it never frees; they are not ours
#endif
    gl_ = std::make_unique<backend::PictureTaker>(Width, Height, VOLTLIFT_BUILD_ASSETS);
    if (without == WithoutGl::Skip && !gl_->ok())
      GTEST_SKIP() << "no off-screen GL here: " << gl_->why();
  }
  void TearDown() override {
    gl_.reset();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    Base::TearDown();
    unsetenv("SDL_VIDEODRIVER");
  }

  std::unique_ptr<backend::PictureTaker> gl_;
};

}  // namespace testing_support
