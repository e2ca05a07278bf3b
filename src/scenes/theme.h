// The look of a level band: sky, light, track, fences, land and the scenery beside and below the
// track. content/themes.json lists the themes; the level number picks one, so a level always
// looks the same. Themes are dressing only: nothing in them reaches the game's rules.
//
// What callers may rely on:
//  - LoadThemes never fails: a missing or broken file, or a broken theme in it, is said in one
//    log line naming the file and the field, and the built-in theme (or the good themes) stand in.
//  - ThemeForLevel gives the last theme whose fromLevel is at or below the level; from
//    repeatFrom on the themes take turns, repeatEvery levels each. Levels below 1 count as 1.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace scenes {

// What stands beside the track.
enum class Scenery { Trees, Rocks, Coast, City, Clouds };

struct Theme {
  std::string name = "Meadow";
  int fromLevel = 1;
  Scenery scenery = Scenery::Trees;
  engine::Color sky{0.45f, 0.72f, 0.98f, 1};        // the camera's background: sky and haze
  engine::Color skyTop{0.3f, 0.58f, 0.95f, 1};      // the sky's gradient, overhead
  engine::Color skyHorizon{0.75f, 0.88f, 1, 1};     // and at the horizon, where the haze is
  float clouds = 1;                                 // 0 a clear sky .. 1 the full cover
  engine::Color light{1, 0.97f, 0.9f, 1};           // the sun's colour
  float lightIntensity = 1.1f;                      //
  engine::Color ambient{0.42f, 0.44f, 0.5f, 1};     //
  engine::Color track{0.62f, 0.66f, 0.8f, 1};       // the tiles' tint
  engine::Color trackEdge{1.0f, 0.62f, 0.18f, 1};   // the kerbs
  engine::Color fence{0.95f, 0.95f, 0.98f, 1};      // posts and rails beside the kerbs
  engine::Color land{0.36f, 0.66f, 0.36f, 1};       // the ground (or sea, or cloud deck) below
  float landLevel = -3;                             // its height under the track
  engine::Color prop{0.2f, 0.62f, 0.3f, 1};         // the scenery's main colour
  engine::Color propAlt{0.5f, 0.33f, 0.2f, 1};      // and its second
  engine::Color deck{0.35f, 0.38f, 0.45f, 1};       // the end platform
  engine::Color flightTop{0.03f, 0.04f, 0.12f, 1};  // the sky at the top of a flight
  engine::Color cloudSea{0.93f, 0.96f, 1, 1};       // the deck of cloud a flight climbs above
};

struct ThemeBook {
  std::vector<Theme> themes{Theme{}};
  int repeatFrom = 31;
  int repeatEvery = 6;
  bool builtIn = true;  // no theme of the file could be used
};

// The themes of `text` (the contents of `path`, which error messages name); the good themes
// when some are broken, with `error` naming the first broken one.
ThemeBook ParseThemes(const std::string& text, const std::string& path, std::string& error);
// content/themes.json, or the built-in theme; every problem is logged.
ThemeBook LoadThemes();
const Theme& ThemeForLevel(const ThemeBook& book, int level);

// The theme's sky as the renderer takes it.
engine::SkyLook SkyOf(const Theme& theme);

// "#rrggbb" (or "#rrggbbaa") as a colour; nullopt for anything else.
std::optional<engine::Color> ParseColor(const std::string& text);

}  // namespace scenes
