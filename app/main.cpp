// voltlift: the game. With a display (and a build with the window backend) it opens a window and
// a person plays; without one, or with --headless, a bot plays a campaign (see campaign.h).
// --demo and --scene are for development: the renderer showcase, or a chosen scene.
#include <cstdio>
#include <optional>
#include <string>

#include "backend/headless/headless_backend.h"
#include "backend/headless/stop_signals.h"
#include "campaign.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render_system.h"
#include "engine/scene.h"
#include "gallery.h"
#include "launch.h"
#include "locate.h"
#include "options.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "services.h"
#include "showcase.h"
#include "tuning.h"
#include "window_size.h"
#ifdef VOLTLIFT_HAS_SDL
#include "backend/sdl/desktop_backend.h"
#endif

namespace {

// Outside the game's build indices, so it never stands in for a real scene.
constexpr int kShowcaseScene = 100;

// A launch of `o`'s scene (-1: the launch scene) with the game's services, or of the renderer
// showcase without them. Null, with a message and no launch left, on failure. `services` must
// outlive the launch.
engine::Engine* Launch(const engine::LaunchConfig& config, const app::Options& o,
                       app::Services& services) {
  app::LaunchOptions launch;
  launch.config = config;
  launch.services = !o.demo;
  launch.registerScenes = [] { app::RegisterShowcaseScene(kShowcaseScene); };
  launch.scene = o.demo ? kShowcaseScene : o.scene;
  return app::Launch(launch, o, services).engine;
}

// The exit code of a run that a stop signal ended.
int Stopped() {
  const int signal = backend::StopSignals::Received();
  std::fprintf(stderr, "voltlift: stopped by %s; the game is saved\n",
               backend::StopSignals::Name(signal));
  return 128 + signal;
}

// Development runs: a fixed number of frames of one scene, no bot. Quits at the end, as a
// device does, so the game is saved.
int RunScene(const engine::LaunchConfig& config, const app::Options& o) {
  app::Services services;
  engine::Engine* eng = Launch(config, o, services);
  if (!eng) return 1;
  engine::RenderSystem::Get().SetDrawing(false);  // nothing draws a headless run
  backend::HeadlessBackend headless(*eng);
  const uint64_t frames = o.frames.value_or(600);
  uint64_t ran = 0;
  while (ran < frames && !eng->hasQuit() && !backend::StopSignals::Received())
    ran += headless.Step(1);
  engine::Debug::Log("Ran " + std::to_string(ran) + " frames headless.");
  engine::Application::Quit();
  headless.Step(1);
  app::EndLaunch();
  return backend::StopSignals::Received() ? Stopped() : 0;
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
  // From here on a stop signal quits the game the ordinary way, saving it.
  backend::StopSignals stopSignals;
  const app::GameFiles files = app::LocateGameFiles(argc > 0 ? argv[0] : nullptr);
  app::SetShippedContent(files.content);
  app::ApplyContent(o);

  engine::LaunchConfig config;
  config.seed = o.seed;
  config.showFrameRate = o.fps;

#ifdef VOLTLIFT_HAS_SDL
  if (!o.gallery.empty()) {
    if (!backend::DisplayAvailable()) {
      std::fprintf(stderr,
                   "voltlift: the gallery draws in a hidden window and needs a display (or "
                   "SDL_VIDEODRIVER=offscreen)\n");
      return 1;
    }
    return app::RunGallery(o, files.assets);
  }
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
    options.stopRequested = [] { return backend::StopSignals::Received() != 0; };
    options.paced = !o.unpaced;
    options.assetsDir = files.assets;
    std::string why;
    if (backend::DisplayAvailable()) {
      std::string error;
      if (!o.demo && !scenes::CheckGameContent(error)) {
        std::fprintf(stderr, "voltlift: broken content: %s\n", error.c_str());
        return 1;
      }
      app::Services services;
      engine::Engine* eng = Launch(windowed, o, services);
      if (!eng) return 1;
      // A window for playing opens at the size the player left it at; pictures never do.
      const bool remember = o.screenshot.empty() && !services.dataDirectory.empty();
      if (remember)
        if (std::optional<app::WindowSize> kept = app::LoadWindowSize(services.dataDirectory)) {
          options.width = kept->width;
          options.height = kept->height;
        }
      backend::DesktopReport report;
      backend::DesktopResult result = backend::RunDesktop(*eng, options, &why, &report);
      if (remember && result != backend::DesktopResult::NoDisplay && report.windowWidth > 0)
        app::SaveWindowSize(services.dataDirectory, {report.windowWidth, report.windowHeight});
      app::EndLaunch();
      if (result != backend::DesktopResult::NoDisplay) {
        if (backend::StopSignals::Received()) return Stopped();
        return result == backend::DesktopResult::Finished ? 0 : 1;
      }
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
  if (!o.screenshot.empty() || !o.gallery.empty()) {
    std::fprintf(stderr,
                 "voltlift: this build has no window backend, so it cannot draw pictures\n");
    return 1;
  }
#endif
  return RunHeadless(config, o);
}
