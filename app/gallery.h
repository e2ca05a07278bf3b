// The gallery: the bot plays the first level of a fresh game and its idle visit, headless at the
// phone's 540 x 960, and the key moments are drawn by the real renderer in a hidden window and
// written as PNGs, so anyone changing the look can see what a player sees:
//
//   start.png  the start screen          chain.png   mid-run with a long chain
//   gate.png   just through a gate       pour.png    the batteries poured into the rocket
//   flight.png the rocket climbing       payout.png  the level's payout and its multiplier
//   unlock.png the next rocket's picture idle.png    the idle scene
//   level_05.png, level_11.png, level_13.png, level_25.png   mid-run in each later theme
//
// and staged ones, each from a game set up for it: start_level2.png (the start screen with its
// boosts and the way into the shop), pause.png (Escape in a level), shop_short.png (the shop on a
// rocket the balance cannot pay, just after a press on its price), shop_best.png (the shop opened
// on an older rocket than the best one owned, with the way back to it), shop_back.png (the
// camera half-way back from the shop, close over the character) and idle_390x844.png.
//
// Runs wherever a window can be made (a desktop, Xvfb, or SDL_VIDEODRIVER=offscreen). The same
// seed gives the same pictures.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "options.h"

namespace game {
class GameConstants;
}

namespace app {

struct GalleryResult {
  std::vector<std::string> written;  // paths of the pictures, in the order above
  std::string failure;               // empty when every picture was written
};

GalleryResult MakeGallery(const Options& options, const std::string& assetsDir);

// The run behind the gallery: a fresh game (in a temporary data folder) at 540 x 960, the bot
// playing the first level and its idle visit while saying no to rewarded offers. `frame` is
// called after every frame and returns false once it has seen enough. An error text, or empty.
// `level` other than 1 starts the fresh game at that level (the themed pictures).
std::string PlayFirstLevel(const Options& options, const std::function<bool()>& frame,
                           int level = 1);

// A fresh game in a temporary data folder, headless at `width` x `height`, with no bot: `setup`
// edits the game state before `scene` is loaded, and `frame(n)` runs after frame n (0 the first)
// until it returns false. An error text, or empty.
std::string PlayStaged(int width, int height, int scene,
                       const std::function<void(game::GameConstants&)>& setup,
                       const std::function<bool(int)>& frame);

// The staged pictures into `dir` (appended to `result`; the first failure is kept).
void TakeStagedPictures(const std::string& dir, const std::string& assetsDir,
                        GalleryResult& result);

// The command: writes the gallery into options.gallery and prints where, drawing with the fonts
// and pictures in `assetsDir`. Returns the exit code.
int RunGallery(const Options& options, const std::string& assetsDir);

}  // namespace app
