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
// Runs wherever a window can be made (a desktop, Xvfb, or SDL_VIDEODRIVER=offscreen). The same
// seed gives the same pictures.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "options.h"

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

// The command: writes the gallery into options.gallery and prints where. Returns the exit code.
int RunGallery(const Options& options);

}  // namespace app
