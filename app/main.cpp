// voltlift: the game. With a display (and a build with the window backend) it opens a window and
// a person plays; without one, or with --headless, a bot plays a campaign (see campaign.h).
// --demo and --scene are for development: the renderer showcase, or a chosen scene.
#include <cstdio>
#include <string>

#include "backend/headless/headless_backend.h"
#include "campaign.h"
#include "level/level_content.h"
#include "locate.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render_system.h"
#include "engine/scene.h"
#include "options.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "services.h"
#include "showcase.h"
#include "state/launch_reset.h"
#ifdef VOLTLIFT_HAS_SDL
#include "backend/sdl_gles/desktop_backend.h"
#endif

namespace {

// Outside the game's build indices, so it never stands in for a real scene.
constexpr int kShowcaseScene = 100;
constexpr int kLaunchScene = 0;

// Starts a launch with the game's services in `scene` (-1: the launch scene, or the game scene
// while the game has no launch scene). Null, with a message and no launch left, on failure.
engine::Engine* Launch(const engine::LaunchConfig& config, const app::Options& o) {
  game::ResetLaunchStatics();
  auto& eng = engine::Engine::StartLaunch(config);
  app::Services services;
  if (!o.demo && !app::InstallServices(o, services)) {
    engine::Engine::EndLaunch();
    return nullptr;
  }
  app::RegisterShowcaseScene(kShowcaseScene);
  scenes::RegisterScenes();
  int scene = o.demo ? kShowcaseScene : o.scene;
  if (scene < 0)
    scene = engine::SceneManager::HasScene(kLaunchScene) ? kLaunchScene : scenes::kGameScene;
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

// Development runs: a fixed number of frames of one scene, no bot.
int RunScene(const engine::LaunchConfig& config, const app::Options& o) {
  engine::Engine* eng = Launch(config, o);
  if (!eng) return 2;
  engine::RenderSystem::Get().SetDrawing(false);  // nothing draws a headless run
  backend::HeadlessBackend headless(*eng);
  uint64_t ran = headless.Step(o.frames.value_or(600));
  engine::Debug::Log("Ran " + std::to_string(ran) + " frames headless.");
  EndLaunch();
  return 0;
}

int RunHeadless(const engine::LaunchConfig& config, const app::Options& o) {
  if (o.demo || o.scene >= 0) return RunScene(config, o);
  std::string error;
  if (!scenes::CheckGameContent(error)) {
    std::fprintf(stderr, "voltlift: broken content: %s\n", error.c_str());
    return 1;
  }
  return app::RunCampaign(o);
}

}  // namespace

int main(int argc, char** argv) {
  app::ParseResult parsed = app::ParseOptions(argc, argv);
  if (!parsed.options) return parsed.exitCode;
  const app::Options& o = *parsed.options;
  const app::GameFiles files = app::LocateGameFiles(argc > 0 ? argv[0] : nullptr);
  game::SetContentDir(files.content);

  engine::LaunchConfig config;
  config.seed = o.seed;

#ifdef VOLTLIFT_HAS_SDL
  if (!o.headless) {
    engine::LaunchConfig windowed = config;
    windowed.platform = "desktop";
    windowed.screenWidth = 540;
    windowed.screenHeight = 960;
    backend::DesktopOptions options;
    options.frames = o.frames.value_or(o.screenshot.empty() ? 0 : 60);
    options.screenshot = o.screenshot;
    options.mute = o.mute;
    options.fpsReport = o.fpsReport;
    options.paced = !o.unpaced;
    options.assetsDir = files.assets;
    std::string why;
    if (backend::DisplayAvailable()) {
      std::string error;
      if (!o.demo && !scenes::CheckGameContent(error)) {
        std::fprintf(stderr, "voltlift: broken content: %s\n", error.c_str());
        return 1;
      }
      engine::Engine* eng = Launch(windowed, o);
      if (!eng) return 2;
      backend::DesktopResult result = backend::RunDesktop(*eng, options, &why);
      EndLaunch();
      if (result != backend::DesktopResult::NoDisplay)
        return result == backend::DesktopResult::Finished ? 0 : 1;
    } else {
      why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    if (!o.screenshot.empty()) {
      std::fprintf(stderr, "voltlift: cannot take a screenshot without a display: %s\n",
                   why.c_str());
      return 1;
    }
    engine::Debug::Log("No display (" + why + "); running headless.");
  }
#else
  if (!o.screenshot.empty()) {
    std::fprintf(stderr,
                 "voltlift: this build has no window backend, so it cannot take screenshots\n");
    return 1;
  }
#endif
  return RunHeadless(config, o);
}
