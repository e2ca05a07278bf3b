// The gallery's staged pictures: moments the first level's bot never reaches (a paused level,
// the rocket shop short of coins and with the way back to a better rocket, the idle scene on a
// narrower phone and on a landscape screen), each from a fresh game set up for it and driven by the
// same input a player gives.
#include <cstdlib>
#include <filesystem>

#include "backend/headless/headless_backend.h"
#include "backend/sdl/desktop_backend.h"
#include "backend/sdl/picture_taker.h"
#include "campaign.h"
#include "gallery.h"
#include "launch.h"
#include "level/level_content.h"
#include "platform/engine.h"
#include "scenes/game_scene.h"
#include "scenes/game_screens.h"
#include "scenes/idle_scene.h"
#include "scenes/scenes.h"
#include "services.h"
#include "state/content_files.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace app {

namespace {

namespace fs = std::filesystem;
using game::GameConstants;
namespace b = scenes::buttons;

// A key pressed for one frame, as a keyboard (or a phone's back gesture) gives it.
struct Tap {
  engine::KeyCode key = engine::KeyCode::None;
  const char* button = nullptr;  // or a button pressed by name
};

struct Staged {
  const char* name;
  int width, height;
  int scene;
  std::function<void(GameConstants&)> setup;
  std::vector<std::pair<int, Tap>> taps;  // at frame N after the scene loaded
  int pictureFrame;
};

// A game on the given level with the given coins, as most moments start.
std::function<void(GameConstants&)> AtLevel(int level, int coins) {
  return [level, coins](GameConstants& gc) {
    gc.currentLevelNo = level;
    gc.Coins = coins;
  };
}

std::vector<Staged> StagedMoments() {
  return {
      {"start_level2", 540, 960, scenes::kGameScene, AtLevel(2, 720), {}, 50},
      {"pause",
       540,
       960,
       scenes::kGameScene,
       AtLevel(2, 720),
       {{40, {engine::KeyCode::Escape, nullptr}}},
       70},
      {"shop_short",
       540,
       960,
       scenes::kGameScene,
       AtLevel(3, 77),
       {{40, {engine::KeyCode::None, b::kRocketShop}},
        {100, {engine::KeyCode::None, b::kNextRocket}},
        {190, {engine::KeyCode::None, b::kUnlock}}},
       200},
      {"shop_best",
       540,
       960,
       scenes::kGameScene,
       [](GameConstants& gc) {
         // The unlock screen selected the first rocket; the third is the best one owned.
         gc.currentLevelNo = 4;
         gc.Coins = 120;
         std::string error;
         if (const auto file = game::LoadRocketFile(game::ContentDir() + "/rockets.json", error)) {
           gc.rocketList.clear();
           for (const game::RocketEntry& r : file->rockets) gc.rocketList.push_back(r.rocket);
           if (gc.rocketList.size() > 2) gc.rocketList[2].unlocked = true;
           gc.selectedRocketIndex = 0;
         } else {
           engine::Debug::LogWarning("shop_best: no rocket list to own a better rocket in: " +
                                     error);
         }
       },
       {{40, {engine::KeyCode::None, b::kRocketShop}}},
       100},
      {"shop_back",
       540,
       960,
       scenes::kGameScene,
       AtLevel(3, 77),
       // Mid-way through the camera's glide back from the shop, where it looks down close at
       // the character and its shadow.
       {{40, {engine::KeyCode::None, b::kRocketShop}},
        {100, {engine::KeyCode::None, b::kShopBack}}},
       142},
      {"idle_390x844", 390, 844, scenes::kIdleScene, AtLevel(2, 261), {}, 180},
      // A desktop window made full screen: the board framed small, its tags with it.
      {"idle_1280x720", 1280, 720, scenes::kIdleScene, AtLevel(2, 261), {}, 180},
  };
}

}  // namespace

std::string PlayStaged(int width, int height, int scene,
                       const std::function<void(GameConstants&)>& setup,
                       const std::function<bool(int)>& frame) {
  std::string pattern = (fs::temp_directory_path() / "voltlift-staged-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return "no temporary data folder";
  Options o;
  o.dataDir = pattern;
  std::string failure;
  LaunchOptions launch;
  launch.config.platform = "headless";
  launch.config.screenWidth = width;
  launch.config.screenHeight = height;
  launch.settleDependencyCheck = true;
  launch.scene = scene;
  launch.beforeFirstScene = [&](engine::Engine&) {
    game::SaveDataProgress::LoadData();  // the fresh game, so the setup below is what loads
    if (setup) setup(GameConstants::Instance());
  };
  Services services;
  const Launched launched = Launch(launch, o, services);
  if (!launched.engine) {
    failure = "no data directory";
  } else {
    engine::Engine& eng = *launched.engine;
    backend::HeadlessBackend headless(eng);
    for (int n = 0; !eng.hasQuit(); ++n) {
      headless.Step(1);
      if (!frame(n)) break;
    }
    engine::Application::Quit();
    headless.Step(1);
  }
  EndLaunch();
  std::error_code error;
  fs::remove_all(o.dataDir, error);
  return failure;
}

namespace {

// One staged moment, its picture drawn by the window renderer. An error text, or empty.
std::string TakeStaged(const Staged& s, const std::string& dir, const std::string& assetsDir,
                       GalleryResult& result) {
  backend::PictureTaker camera(s.width, s.height, assetsDir);
  if (!camera.ok()) return "no window to draw in: " + camera.why();
  std::string failure;
  std::string played = PlayStaged(s.width, s.height, s.scene, s.setup, [&](int frame) {
    // Input for the next frame: a key held for one frame, or a button pressed by name.
    bool release = false;
    for (const auto& [at, tap] : s.taps) {
      if (at == frame + 1 && tap.key != engine::KeyCode::None)
        engine::InputWriter::Key(tap.key, true);
      if (at == frame + 1 && tap.button) engine::UI::PressButton(tap.button);
      release = release || (at == frame && tap.key != engine::KeyCode::None);
    }
    if (release) engine::InputWriter::ReleaseAll();
    if (frame < s.pictureFrame) return true;
    std::vector<uint8_t> rgba;
    const std::string path = (fs::path(dir) / (std::string(s.name) + ".png")).string();
    if (camera.Take(engine::CurrentRenderList(), rgba) &&
        backend::WritePng(path, s.width, s.height, rgba.data()))
      result.written.push_back(path);
    else
      failure = "could not draw or write " + path;
    return false;
  });
  return failure.empty() ? played : failure;
}

}  // namespace

void TakeStagedPictures(const std::string& dir, const std::string& assetsDir,
                        GalleryResult& result) {
  for (const Staged& s : StagedMoments()) {
    std::string failure = TakeStaged(s, dir, assetsDir, result);
    if (!failure.empty() && result.failure.empty())
      result.failure = std::string("the staged picture '") + s.name + "': " + failure;
  }
}

}  // namespace app
