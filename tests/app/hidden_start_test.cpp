// The game hidden and shown again while it starts (a browser tab switched away, a window
// minimised): game time stops while it is away and runs again when it is back, whatever the
// start-up was doing. The SDKs start, the adverts load and the app-open advert may come with the
// return; that advert holds game time only while it is on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "backend/common/window_life.h"
#include "backend/headless/headless_backend.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "launch.h"
#include "options.h"
#include "scenes/launch_scene.h"
#include "support/files.h"

#ifdef VOLTLIFT_HAS_SDL
#include <SDL.h>

#include "backend/sdl/desktop_backend.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#endif

namespace {

// An app-open advert counts down 3 s and closes 1 s later; a little more for the frames.
constexpr double kLongestAdvertSeconds = 5.0;

class HiddenStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.headless = true;
    options_.dataDir = data_.string();
    launch_.config.platform = "headless";
  }
  void TearDown() override { app::EndLaunch(); }

  engine::Engine* Start() {
    app::EndLaunch();
    services_ = app::Services{};
    return app::Launch(launch_, options_, services_).engine;
  }

  engine::LogCapture log_;
  testing_support::ScratchDir data_{"voltlift-hidden-start"};
  app::Options options_;
  app::LaunchOptions launch_;
  app::Services services_;
};

// Hidden at moments from the launch scene to well after the adverts have loaded, as a browser
// tab is (it takes the focus with it, and no frame runs while it is away).
TEST_F(HiddenStartTest, ATabShownAgainRunsGameTimeAgainAtEveryMomentOfTheStart) {
  int returnsWithAdvert = 0, returnsWithout = 0;
  for (int hideAtFrame = 30; hideAtFrame <= 600; hideAtFrame += 15) {
    SCOPED_TRACE("hidden at frame " + std::to_string(hideAtFrame));
    engine::Engine* eng = Start();
    ASSERT_TRUE(eng);
    backend::HeadlessBackend frames(*eng);
    backend::WindowLife life(*eng, /*hidingTakesFocus=*/true, {});
    for (int f = 0; f < hideAtFrame; ++f) {
      frames.Step(1);
      engine::UI::PressButton(scenes::kAcceptButtonName);
    }

    life.Hide(true);
    const float away = engine::Time::time();
    ASSERT_TRUE(engine::Application::isPaused());
    life.Hide(false);
    const bool advert = [&] {
      frames.Step(2);
      return eng->openOverlays() > 0;
    }();
    (advert ? returnsWithAdvert : returnsWithout)++;
    if (advert) {
      // It takes the screen on its first frame; from then on the game stands still behind it.
      const float held = engine::Time::time();
      frames.Step(60);
      const bool stillUp = eng->openOverlays() > 0;
      EXPECT_TRUE(!stillUp || engine::Time::time() == held) << "time ran behind it";
    }
    const bool runs = frames.RunUntil([&] { return engine::Time::time() > away + 0.5f; },
                                      static_cast<uint64_t>((kLongestAdvertSeconds + 0.5) * 60));
    EXPECT_TRUE(runs) << "game time stood still after the return (advert: " << advert << ")";
    EXPECT_EQ(eng->openOverlays(), 0);
    EXPECT_FALSE(engine::Application::isPaused());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  }
  // The moments cover returns before the app-open advert had loaded and after.
  EXPECT_GT(returnsWithAdvert, 0);
  EXPECT_GT(returnsWithout, 0);
}

#ifdef VOLTLIFT_HAS_SDL
// The desktop window minimised and restored during the start, through the window's own SDL
// events, and minimised again while the advert of the first return is on screen.
TEST_F(HiddenStartTest, AWindowRestoredDuringTheStartRunsGameTimeAgain) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::Engine* eng = Start();
  ASSERT_TRUE(eng);
  const testing_support::ScratchDir shots("voltlift-hidden-window");
  backend::DesktopOptions window;
  window.mute = true;
  window.vsync = false;
  window.paced = false;
  window.screenshot = (shots / "last.png").string();  // fixed 1/60 s frames
  float away = -1, back = -1, last = -1, lastScale = -1;
  int minimised = 0, lastOverlays = -1;
  auto push = [](Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  };
  window.afterFrame = [&](uint64_t frame) {
    engine::UI::PressButton(scenes::kAcceptButtonName);
    if (frame == 60 || frame == 300 || (frame > 300 && minimised == 2 && eng->openOverlays())) {
      ++minimised;
      away = engine::Time::time();
      push(SDL_WINDOWEVENT_MINIMIZED);
      push(SDL_WINDOWEVENT_RESTORED);
    }
    if (frame == 301) back = engine::Time::time();
    if (frame < 720) last = engine::Time::time();
    lastScale = engine::Time::timeScale();
    lastOverlays = eng->openOverlays();
    if (frame == 720) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    }
  };
  std::string why;
  backend::DesktopResult result;
  {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler driverAllocations;  // the GL driver's, freed at SDL_Quit
#endif
    result = backend::RunDesktop(*eng, window, &why);
  }
  unsetenv("SDL_VIDEODRIVER");
  if (result == backend::DesktopResult::NoDisplay) GTEST_SKIP() << "no off-screen GL here: " << why;
  ASSERT_EQ(result, backend::DesktopResult::Finished);
  EXPECT_GE(minimised, 2);
  EXPECT_GE(back, 0);
  // The advert of the last return holds the game 4 s (240 frames) at most; 400 frames followed.
  EXPECT_GT(last, away + 2.0f);
  EXPECT_EQ(lastOverlays, 0);
  EXPECT_EQ(lastScale, 1.0f);
}
#endif

}  // namespace
