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
#include "scenes/scenes.h"
#include "showcase.h"
#include "state/launch_reset.h"
#ifdef VOLTLIFT_HAS_SDL
#include "backend/sdl_gles/desktop_backend.h"
#endif

namespace {

// Outside the game's build indices, so it never stands in for a real scene.
constexpr int kShowcaseScene = 100;
constexpr int kLaunchScene = 0;
// Which scene a launch starts in: the game's launch scene, another build index (--scene), or the
// showcase (--demo, and the window's choice while the game has no launch scene yet).
constexpr int kDefaultScene = -1;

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

// Starts a launch in `scene`; kDefaultScene is the game's launch scene, or, when
// `showcaseWithoutLaunchScene` is set and the game has none yet, the showcase. Null (with a
// message, and no launch left running) when the scene does not exist.
engine::Engine* Launch(const engine::LaunchConfig& config, int scene,
                       bool showcaseWithoutLaunchScene) {
  game::ResetLaunchStatics();
  auto& eng = engine::Engine::StartLaunch(config);
  app::RegisterShowcaseScene(kShowcaseScene);
  scenes::RegisterScenes();
  if (scene == kDefaultScene) {
    bool hasLaunchScene = engine::SceneManager::HasScene(kLaunchScene);
    scene = !hasLaunchScene && showcaseWithoutLaunchScene ? kShowcaseScene : kLaunchScene;
    // Until the game has its launch scene, index 0 is an empty one so a plain run still starts.
    if (!hasLaunchScene) engine::SceneManager::RegisterScene(kLaunchScene, "Empty", [] {});
  }
  if (!engine::SceneManager::HasScene(scene)) {
    std::fprintf(stderr, "voltlift: there is no scene %d\n", scene);
    engine::Engine::EndLaunch();
    return nullptr;
  }
  eng.LoadSceneNow(scene);
  return &eng;
}

void EndLaunch() {
  engine::Engine::EndLaunch();
  game::ResetLaunchStatics();
}

int RunHeadless(const engine::LaunchConfig& config, int scene, unsigned long long frames) {
  engine::Engine* eng = Launch(config, scene, false);
  if (!eng) return 2;
  backend::HeadlessBackend headless(*eng);
  uint64_t ran = headless.Step(frames);
  engine::Debug::Log("Ran " + std::to_string(ran) + " frames headless.");
  EndLaunch();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long frames = 600, seed = 1, sceneIndex = 0;
  bool headless = false, framesGiven = false, sceneGiven = false, demo = false, mute = false,
       fpsReport = false;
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
    } else if ((arg == "--frames" || arg == "--seed" || arg == "--scene") && i + 1 < argc) {
      unsigned long long& target = arg == "--frames" ? frames : arg == "--seed" ? seed : sceneIndex;
      if (!ParseCount(argv[++i], target)) {
        std::fprintf(stderr, "voltlift: %s needs a whole number\n", arg.c_str());
        return 2;
      }
      framesGiven = framesGiven || arg == "--frames";
      sceneGiven = sceneGiven || arg == "--scene";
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

  if (sceneGiven && demo) {
    std::fprintf(stderr, "voltlift: choose either --scene or --demo\n");
    return 2;
  }
  if (sceneGiven && sceneIndex >= static_cast<unsigned long long>(kShowcaseScene)) {
    std::fprintf(stderr, "voltlift: there is no scene %llu\n", sceneIndex);
    return 2;
  }
  const int scene = demo         ? kShowcaseScene
                    : sceneGiven ? static_cast<int>(sceneIndex)
                                 : kDefaultScene;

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
      engine::Engine* eng = Launch(windowed, scene, true);
      if (!eng) return 2;
      result = backend::RunDesktop(*eng, options, &why);
      EndLaunch();
      if (result != backend::DesktopResult::NoDisplay)
        return result == backend::DesktopResult::Finished ? 0 : 1;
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
  return RunHeadless(config, scene, frames);
}
