// voltlift in a browser page. The page passes its query string as the command line
// (?seed=3&ads=never -> --seed 3 --ads never), so the options are the desktop's and mean the
// same. A person plays in the canvas; with "headless" a bot plays the campaign in the page, as
// the native headless run of the same options does, event for event.
//
// What the page and its tests can ask (window.Module):
//  _voltlift_state()         JSON: scene, coins, level, loading bar, chain length and head x,
//                            where the idle scene's character stands,
//                            the sound setting, whether the policy panel shows, game time
//  _voltlift_button(name)    "x,y" of a shown button's middle in CSS pixels of the canvas, or ""
//  _voltlift_frame_report()  frame work and draw calls since the last _voltlift_frame_reset(),
//                            with ?fps-report ("" otherwise)
// Module.voltliftEventLog() (the page's glue) reads the event log, events.jsonl.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "backend/web/web_backend.h"
#include "campaign.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "idle/character_movement.h"
#include "launch.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "options.h"
#include "scenes/game_scene.h"
#include "scenes/launch_scene.h"
#include "scenes/scenes.h"
#include "services.h"
#include "startup/smooth_loader.h"
#include "state/content_files.h"
#include "state/game_constants.h"
#include "tuning.h"

namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kCampaignDir = "/campaign";

std::string gAnswer;  // the last hook's answer, valid until the next call

// Lines to the browser's console by level, so warnings and errors show as such.
void ConsoleSink(engine::LogLevel level, std::string_view line) {
  std::string text(line);
  if (level == engine::LogLevel::Error)
    emscripten_log(EM_LOG_CONSOLE | EM_LOG_ERROR, "%s", text.c_str());
  else if (level == engine::LogLevel::Warning)
    emscripten_log(EM_LOG_CONSOLE | EM_LOG_WARN, "%s", text.c_str());
  else
    emscripten_log(EM_LOG_CONSOLE, "%s", text.c_str());
}

int Play(const app::Options& o) {
  std::string error;
  if (!scenes::CheckGameContent(error)) {
    engine::Debug::LogError("The game's content is broken: " + error);
    return 1;
  }
  app::LaunchOptions launch;
  launch.config.seed = o.seed;
  launch.config.platform = "web";
  launch.config.showFrameRate = o.fps;
  launch.config.screenWidth = 540;
  launch.config.screenHeight = 960;
  launch.scene = o.scene;
  launch.unknownSceneStartsLaunchScene = true;
  // The data folder (kept in IndexedDB) is opened first, as the native launch does: without it
  // the services would keep the device's preferences, the consent answer among them, elsewhere.
  app::Services services;
  const app::Launched launched = app::Launch(launch, o, services);
  if (!launched.engine) {
    if (launched.failure == app::LaunchFailure::DataDirectory)
      engine::Debug::LogError("The game's data folder " + o.dataDir + " cannot be used.");
    return 2;
  }
  engine::Engine& eng = *launched.engine;
  backend::WebOptions web;
  web.mute = o.mute;
  web.fpsReport = o.fpsReport;
  web.qualityTier = o.qualityTier;
  web.frames = o.frames.value_or(0);
  return backend::StartWeb(eng, web) ? 0 : 1;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* voltlift_state() {
  char text[512];
  int scene = engine::SceneManager::GetActiveSceneBuildIndex();
  const game::GameConstants& gc = game::GameConstants::Instance();
  float loading = -1;
  if (auto* loader = engine::FindObjectOfType<game::SmoothLoader>(false))
    loading = loader->currentValue;
  engine::Button* accept = engine::UI::FindButton(scenes::kAcceptButtonName);
  const bool policy = accept && accept->IsInteractable();
  int chain = 0;
  float headX = 0;
  engine::Vector3 walker{0, 0, 0};
  if (auto* character = engine::FindObjectOfType<game::CharacterMovement>(false))
    walker = character->transform().position();
  if (game::GameManager* gm = game::GameManager::inst.get())
    if (game::PlayerController* pc = gm->playerController.get()) {
      for (const auto& part : pc->BodyParts)
        if (part) ++chain;
      if (!pc->BodyParts.empty() && pc->BodyParts[0])
        headX = pc->BodyParts[0]->transform().position().x;
    }
  std::snprintf(text, sizeof text,
                "{\"scene\":%d,\"coins\":%d,\"level\":%d,\"loading\":%.3f,\"chain\":%d,"
                "\"headX\":%.4f,\"walkerX\":%.4f,\"walkerZ\":%.4f,\"reachEnd\":%s,\"sound\":%s,"
                "\"policy\":%s,\"time\":%.3f}",
                scene, gc.Coins, gc.currentLevelNo, loading, chain, headX, walker.x, walker.z,
                game::GameConstants::reachEnd ? "true" : "false", gc.Sound ? "true" : "false",
                policy ? "true" : "false", engine::Time::timeAsDouble());
  gAnswer = text;
  return gAnswer.c_str();
}

// Where to tap a button: the middle of the screen points whose topmost graphic belongs to the
// shown button called `name` (sampled on a grid, so what covers it is left out).
EMSCRIPTEN_KEEPALIVE const char* voltlift_button(const char* name) {
  gAnswer.clear();
  engine::Button* button = engine::UI::FindButton(name);
  if (!button || !button->IsInteractable()) return gAnswer.c_str();
  const int w = engine::Screen::width(), h = engine::Screen::height();
  const int step = std::max(4, std::min(w, h) / 90);
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = step / 2; y < h; y += step)
    for (int x = step / 2; x < w; x += step) {
      engine::Vector2 p{static_cast<float>(x), static_cast<float>(y)};
      engine::Graphic* hit = engine::UI::RaycastAt(p);
      for (engine::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (t->gameObject().GetComponent<engine::Button>() == button) {
          sx += x;
          sy += y;
          ++n;
          break;
        }
    }
  if (n == 0) return gAnswer.c_str();
  // Screen pixels from the bottom-left to the canvas's drawing pixels from the top-left; the
  // page divides by devicePixelRatio.
  char text[64];
  std::snprintf(text, sizeof text, "%.1f,%.1f", sx / n, h - sy / n);
  gAnswer = text;
  return gAnswer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* voltlift_frame_report() {
  gAnswer = backend::FrameReport();
  return gAnswer.c_str();
}

EMSCRIPTEN_KEEPALIVE void voltlift_frame_reset() {
  backend::ResetFrameReport();
}

}  // extern "C"

int main(int argc, char** argv) {
  engine::Debug::SetSink(ConsoleSink);
  // The content is packed into the page's files at /content; a campaign applies its options'
  // content over the shipped folder, so that is where the shipped folder is said to be.
  app::SetShippedContent("/content");
  game::SetContentDir("/content");
  app::ParseResult parsed = app::ParseOptions(argc, argv);
  app::Options o;
  if (parsed.options) {
    o = *parsed.options;
  } else if (parsed.exitCode != 0) {
    engine::Debug::LogWarning(
        "The page's options were not understood (see above); the game "
        "starts with its defaults.");
  }
  if (o.headless) {
    // The bot's campaign, with its event log and summary in the page's files and console.
    o.dataDir = o.dataDir.empty() ? kCampaignDir : o.dataDir;
    o.quiet = true;
    app::CampaignResult result = app::PlayCampaign(o);
    std::printf("%s", app::SummaryTable(result).c_str());
    std::printf("%s", app::ReportJson(o, result).c_str());
    if (!result.finished) engine::Debug::LogError("The campaign did not finish: " + result.failure);
    EM_ASM({
      if (Module.voltliftCampaignDone) Module.voltliftCampaignDone();
    });
    return result.finished ? 0 : 1;
  }
  o.dataDir = kDataDir;
  return Play(o);
}
