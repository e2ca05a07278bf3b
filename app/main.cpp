// voltlift: the game. With a display (and a build with the window backend) it opens a window;
// without one, or with --headless, it runs headless for --frames frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/headless/headless_backend.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "showcase.h"
#ifdef VOLTLIFT_HAS_SDL
#include "backend/sdl_gles/desktop_backend.h"
#endif

namespace {

// Outside the game's build indices, so it never stands in for a real scene.
constexpr int kShowcaseScene = 100;

void Usage() {
  std::fprintf(
      stderr,
      "usage: voltlift [--headless] [--frames N] [--seed S] [--demo] [--screenshot FILE.png]\n"
      "                [--mute] [--fps-report]\n"
      "  --headless         no window, fixed 1/60 s frames (default when there is no display)\n"
      "  --frames N         stop after N frames (headless default 600; window: until closed)\n"
      "  --seed S           random seed of the launch\n"
      "  --demo             show the renderer showcase (the window's default for now)\n"
      "  --screenshot FILE  render the frames in a window, write the last as a PNG, exit\n"
      "  --mute             no sound\n"
      "  --fps-report       print frame time median, 99th percentile and draw calls\n");
}

bool ParseCount(const char* text, unsigned long long& out) {
  char* end = nullptr;
  out = std::strtoull(text, &end, 10);
  return end && *end == '\0' && text[0] != '-' && text[0] != '\0';
}

engine::Engine& Launch(engine::LaunchConfig config, bool showcase) {
  auto& eng = engine::Engine::StartLaunch(config);
  engine::SceneManager::RegisterScene(0, "Empty", [] {});
  app::RegisterShowcaseScene(kShowcaseScene);
  eng.LoadSceneNow(showcase ? kShowcaseScene : 0);
  return eng;
}

int RunHeadless(engine::LaunchConfig config, bool showcase, unsigned long long frames) {
  auto& eng = Launch(config, showcase);
  backend::HeadlessBackend headless(eng);
  uint64_t ran = headless.Step(frames);
  engine::Debug::Log("Ran " + std::to_string(ran) + " frames headless.");
  engine::Engine::EndLaunch();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long frames = 600, seed = 1;
  bool headless = false, framesGiven = false, demo = false, mute = false, fpsReport = false;
  std::string screenshot;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--headless") {
      headless = true;
    } else if (arg == "--demo") {
      demo = true;
    } else if (arg == "--mute") {
      mute = true;
    } else if (arg == "--fps-report") {
      fpsReport = true;
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else if ((arg == "--frames" || arg == "--seed") && i + 1 < argc) {
      if (!ParseCount(argv[++i], arg == "--frames" ? frames : seed)) {
        std::fprintf(stderr, "voltlift: %s needs a whole number\n", arg.c_str());
        return 2;
      }
      framesGiven = framesGiven || arg == "--frames";
    } else if (arg == "--screenshot" && i + 1 < argc && argv[i + 1][0] != '\0') {
      screenshot = argv[++i];
    } else {
      std::fprintf(stderr, "voltlift: unknown option or missing value '%s'\n", arg.c_str());
      Usage();
      return 2;
    }
  }
  if (!screenshot.empty() && headless) {
    std::fprintf(
        stderr,
        "voltlift: --screenshot draws in a window and cannot be combined with --headless\n");
    return 2;
  }
  if (!screenshot.empty() && framesGiven && frames == 0) {
    std::fprintf(stderr, "voltlift: --screenshot needs at least one frame\n");
    return 2;
  }

  engine::LaunchConfig config;
  config.seed = seed;

#ifdef VOLTLIFT_HAS_SDL
  if (!headless) {
    engine::LaunchConfig windowed = config;
    windowed.platform = "desktop";
    windowed.screenWidth = 540;
    windowed.screenHeight = 960;
    backend::DesktopOptions options;
    options.frames = framesGiven ? frames : (screenshot.empty() ? 0 : 60);
    options.screenshot = screenshot;
    options.mute = mute;
    options.fpsReport = fpsReport;
    std::string why;
    backend::DesktopResult result = backend::DesktopResult::NoDisplay;
    if (backend::DisplayAvailable()) {
      // No game scene is built yet, so the window shows the showcase.
      auto& eng = Launch(windowed, true);
      result = backend::RunDesktop(eng, options, &why);
      if (result != backend::DesktopResult::NoDisplay) {
        engine::Engine::EndLaunch();
        return result == backend::DesktopResult::Finished ? 0 : 1;
      }
      engine::Engine::EndLaunch();
    } else {
      why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    if (!screenshot.empty()) {
      std::fprintf(stderr, "voltlift: cannot take a screenshot without a display: %s\n",
                   why.c_str());
      return 1;
    }
    engine::Debug::Log("No display (" + why + "); running headless.");
  }
#else
  if (!screenshot.empty()) {
    std::fprintf(stderr,
                 "voltlift: this build has no window backend, so it cannot take screenshots\n");
    return 1;
  }
#endif
  return RunHeadless(config, demo, frames);
}
