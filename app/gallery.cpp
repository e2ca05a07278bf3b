/*
 * Plays headless games with the bot and draws chosen frames of them as PNGs. MakeGallery opens one
 * PictureTaker, then hands PlayFirstLevel a callback that runs after each stepped frame, reads the
 * live game state and draws the current render list; its return value tells the run when to stop.
 * The first run serves the whole Moment list, later runs take one picture per themed level, and
 * the staged pictures follow only when nothing has failed. The earliest failure text is the one
 * kept.
 */
#include "gallery.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>

#include "backend/gles/assets.h"
#include "backend/headless/headless_backend.h"
#include "backend/sdl/desktop_backend.h"
#include "backend/sdl/picture_taker.h"
#include "bot.h"
#include "campaign.h"
#include "launch.h"
#include "level/add_cell_gate.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "platform/engine.h"
#include "scenes/game_scene.h"
#include "scenes/game_screens.h"
#include "scenes/idle_scene.h"
#include "scenes/scenes.h"
#include "services.h"
#include "state/game_constants.h"

namespace app {

namespace {

using game::GameConstants;
namespace fs = std::filesystem;

constexpr int kWidth = 540, kHeight = 960;
constexpr uint64_t kMaxFrames = 60 * 60 * 8;  // eight minutes of game time is plenty
// A level of each theme after the first, and how far into its run its picture is taken.
constexpr int kThemedLevels[] = {5, 11, 13, 25};
constexpr double kThemedAfter = 3.5;

// Null without a game manager or before it has a player, so each caller tests the result or asks
// running() first.
game::PlayerController* Player() {
  game::GameManager* gm = game::GameManager::inst.get();
  return gm ? gm->playerController.get() : nullptr;
}

bool ButtonShown(const char* name) {
  engine::Button* b = engine::UI::FindButton(name);
  return b && b->gameObject().activeInHierarchy();
}

// Where the first gate of the level stands along the track, if it has one ahead of the player.
float FirstGateZ() {
  // With no gates the result stays at the largest float, and since adding 2 to that changes
  // nothing, the "gate" moment cannot begin.
  float first = std::numeric_limits<float>::max();
  for (game::AddCellGate* gate : engine::FindObjectsOfType<game::AddCellGate>())
    first = std::min(first, gate->transform().position().z);
  return first;
}

// One moment: when it begins, and how long after that the picture is taken.
struct Moment {
  const char* name;
  std::function<bool()> begun;
  double after;
  // Game time is not negative, so -1 means not begun. It is set once: a moment whose condition
  // ends during the wait still gets its picture.
  double due = -1;  // game time of the picture once begun
  bool taken = false;
};

std::vector<Moment> Moments() {
  auto inGame = [] {
    return engine::SceneManager::GetActiveSceneBuildIndex() == scenes::kGameScene;
  };
  auto running = [inGame] {
    return inGame() && GameConstants::LevelStarted && !GameConstants::reachEnd && Player();
  };
  return {
      {"start", [inGame] { return inGame() && game::GameManager::inst; }, 0.3},
      {"chain",
       [running] {
         game::PlayerController* pc = Player();
         if (!running()) return false;
         game::GameManager* gm = game::GameManager::inst.get();
         const engine::Transform* end = gm ? gm->endPosition() : nullptr;
         // With the end position at z 100, the second case starts past z 80; without an end
         // position only the chain length counts.
         const float z = pc->transform().position().z;
         // A long chain, or the last stretch of the run with whatever chain there is.
         return pc->BodyParts.size() >= 7 || (end && z > end->position().z * 0.8f);
       },
       0.3},
      {"gate",
       [running] {
         if (!running()) return false;
         return Player()->transform().position().z > FirstGateZ() + 2.0f;
       },
       0.15},
      {"pour",
       [inGame] {
         // Each lookup passes null on to the next, so this can be polled on frames where the
         // platform does not exist.
         game::PlayerController* pc = inGame() ? Player() : nullptr;
         engine::GameObject* platform = pc ? pc->endPlatformObject() : nullptr;
         auto* animator = platform ? platform->GetComponent<engine::Animator>() : nullptr;
         return GameConstants::reachEnd && animator && animator->GetBool("Fill");
       },
       1.0},
      {"flight",
       [inGame] {
         game::PlayerController* pc = inGame() ? Player() : nullptr;
         return pc && pc->heightBar && pc->heightBar->activeInHierarchy();
       },
       4.0},
      // A moment after it opens, with its confetti flying.
      {"payout", [inGame] { return inGame() && ButtonShown(scenes::buttons::kClaim); }, 0.45},
      {"unlock",
       [inGame] {
         return inGame() && (ButtonShown(scenes::buttons::kUnlockSkip) ||
                             ButtonShown(scenes::buttons::kUnlockNext));
       },
       1.5},
      {"idle",
       [] { return engine::SceneManager::GetActiveSceneBuildIndex() == scenes::kIdleScene; }, 3.0},
  };
}

}  // namespace

std::string PlayFirstLevel(const Options& options, const std::function<bool()>& frame, int level) {
  std::string contentError;
  if (!scenes::CheckGameContent(contentError)) return "broken content: " + contentError;
  // A fresh game every time, in a data folder of its own that goes away afterwards.
  std::string pattern = (fs::temp_directory_path() / "voltlift-first-level-XXXXXX").string();
  // mkdtemp fills in the X's in place, so from here on pattern holds the real path.
  if (!mkdtemp(pattern.data())) return "no temporary data folder";
  Options o = options;
  o.dataDir = pattern;
  // The bot says no to rewarded offers, so no advert it watched covers the game.
  o.botAds = "decline";

  std::string failure;
  LaunchOptions launch;
  launch.config.seed = o.seed;
  launch.config.platform = "headless";
  launch.config.screenWidth = kWidth;
  launch.config.screenHeight = kHeight;
  launch.settleDependencyCheck = true;
  launch.beforeFirstScene = [&](engine::Engine& eng) {
    // Launch runs this after the services are installed and before the scene loads, so the scene
    // starts with the bot configured and at the requested level.
    eng.GetSystem<Bot>().Configure(o);
    if (level > 1) GameConstants::Instance().currentLevelNo = level;
  };
  // Declared ahead of the launch so that it is still alive when EndLaunch saves the game.
  Services services;
  // Its own folder, opened as a launch opens one: never the player's data directory.
  const Launched launched = Launch(launch, o, services);
  if (!launched.engine) {
    failure = "no data directory";
  } else {
    engine::Engine& eng = *launched.engine;
    backend::HeadlessBackend headless(eng);
    bool more = true;
    // Stops at the frame limit, when the callback has seen enough, or when the game quits. If the
    // callback never said stop, more is still true and the run counts as failed.
    for (uint64_t n = 0; n < kMaxFrames && more && !eng.hasQuit(); ++n) {
      headless.Step(1);
      more = frame();
    }
    if (more) failure = "the level and its idle visit did not end in time";
    engine::Application::Quit();
    headless.Step(1);
  }
  // The folder is deleted only after EndLaunch, because ending the launch still saves the game
  // into it.
  EndLaunch();
  std::error_code error;
  fs::remove_all(o.dataDir, error);
  return failure;
}

GalleryResult MakeGallery(const Options& options, const std::string& assetsDir) {
  GalleryResult result;
  std::error_code error;
  fs::create_directories(options.gallery, error);
  // create_directories also returns false for a folder that already exists, so the error code is
  // tested, not the return value.
  if (error || !fs::is_directory(options.gallery)) {
    result.failure = "cannot make the folder '" + options.gallery + "'";
    return result;
  }
  backend::PictureTaker camera(kWidth, kHeight, assetsDir);
  if (!camera.ok()) {
    result.failure = "no window to draw in: " + camera.why();
    return result;
  }
  std::vector<Moment> moments = Moments();
  size_t taken = 0;
  std::vector<uint8_t> rgba;
  std::string played = PlayFirstLevel(options, [&] {
    const double now = engine::Time::timeAsDouble();
    for (Moment& m : moments) {
      if (m.taken) continue;
      // Begun at 12.0 s with after = 0.3, a moment is drawn on the first frame at or past 12.3 s.
      // Moments are polled independently, so several can be waiting at once and they may begin in
      // any order.
      if (m.due < 0 && m.begun()) m.due = now + m.after;
      if (m.due < 0 || now < m.due) continue;
      // Marked before drawing: a failed picture is not retried, and it still counts towards ending
      // the run.
      m.taken = true;
      ++taken;
      const std::string path =
          (fs::path(options.gallery) / (std::string(m.name) + ".png")).string();
      if (camera.Take(engine::CurrentRenderList(), rgba) &&
          backend::WritePng(path, kWidth, kHeight, rgba.data()))
        result.written.push_back(path);
      else if (result.failure.empty())
        result.failure = "could not draw or write " + path;
    }
    return taken < moments.size();
  });
  for (const Moment& m : moments)
    if (!m.taken && result.failure.empty())
      result.failure = std::string("the game never reached the moment '") + m.name + "'";
  if (result.failure.empty()) result.failure = played;

  // One mid-run picture in each later theme, a few seconds into the run.
  for (int level : kThemedLevels) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.png", level);
    const std::string path = (fs::path(options.gallery) / name).string();
    double due = -1;
    bool written = false;
    std::string run = PlayFirstLevel(
        options,
        [&] {
          const bool running =
              engine::SceneManager::GetActiveSceneBuildIndex() == scenes::kGameScene &&
              GameConstants::LevelStarted && !GameConstants::reachEnd;
          const double now = engine::Time::timeAsDouble();
          // Fixed on the first running frame: a run starting at 10.0 s is drawn at 13.5 s, even if
          // its end has been reached by then.
          if (due < 0 && running) due = now + kThemedAfter;
          if (due < 0 || now < due) return true;
          written = camera.Take(engine::CurrentRenderList(), rgba) &&
                    backend::WritePng(path, kWidth, kHeight, rgba.data());
          // One attempt per run: returning false ends it whether or not the file was written.
          return false;
        },
        level);
    // run holds an error only when the play ended without reaching the picture, and it is then
    // added as the cause. The remaining levels are still tried.
    if (written)
      result.written.push_back(path);
    else if (result.failure.empty())
      result.failure = "could not draw or write " + path + (run.empty() ? "" : ": " + run);
  }
  if (result.failure.empty()) TakeStagedPictures(options.gallery, assetsDir, result);
  return result;
}

// Paths go to stdout even when the gallery failed part-way, with the reason on stderr and exit
// code 1.
int RunGallery(const Options& options, const std::string& assetsDir) {
  GalleryResult result = MakeGallery(options, assetsDir);
  for (const std::string& path : result.written) std::printf("%s\n", path.c_str());
  if (!result.failure.empty()) {
    std::fprintf(stderr, "voltlift: the gallery is not complete: %s\n", result.failure.c_str());
    return 1;
  }
  return 0;
}

}  // namespace app
