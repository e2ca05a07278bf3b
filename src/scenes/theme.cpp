/*
 * Turns themes.json into a ThemeBook and picks a level's theme from it. LoadThemes reads the file,
 * ParseThemes maps the JSON onto plain records, and ThemeOf checks each record and converts it to
 * a Theme. A faulty theme is dropped while the good ones stay, and if none is left the book comes
 * back as it was constructed. ThemeForLevel relies on the rising fromLevel order that ParseThemes
 * enforces.
 */
#include "scenes/theme.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "level/level_content.h"
#include "platform/json.h"

namespace scenes {

namespace {

// The file's shape: colours as "#rrggbb" text, so a designer can paste them.
struct ThemeRecord {
  // An empty name, a fromLevel of 0 and an empty scenery all fail in ThemeOf, so a theme has to
  // state these three itself.
  std::string name;
  int fromLevel = 0;
  std::string scenery;
  std::string sky, skyTop, skyHorizon, light, ambient, track, trackEdge, fence, land, prop, propAlt,
      deck, flightTop, cloudSea;
  // Any negative value here or in lightIntensity counts as not given, and ThemeOf then keeps
  // Theme's own value.
  float clouds = -1;
  float lightIntensity = -1;
  float landLevel = -3;
  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("fromLevel", fromLevel);
    v("scenery", scenery);
    v("sky", sky);
    v("skyTop", skyTop);
    v("skyHorizon", skyHorizon);
    v("clouds", clouds);
    v("light", light);
    v("lightIntensity", lightIntensity);
    v("ambient", ambient);
    v("track", track);
    v("trackEdge", trackEdge);
    v("fence", fence);
    v("land", land);
    v("landLevel", landLevel);
    v("prop", prop);
    v("propAlt", propAlt);
    v("deck", deck);
    v("flightTop", flightTop);
    v("cloudSea", cloudSea);
  }
};

struct BookRecord {
  int repeatFrom = 31;
  int repeatEvery = 6;
  std::vector<ThemeRecord> themes;
  template <class V>
  void Fields(V& v) {
    v("repeatFrom", repeatFrom);
    v("repeatEvery", repeatEvery);
    v("themes", themes);
  }
};

std::optional<Scenery> SceneryNamed(const std::string& name) {
  if (name == "trees") return Scenery::Trees;
  if (name == "rocks") return Scenery::Rocks;
  if (name == "coast") return Scenery::Coast;
  if (name == "city") return Scenery::City;
  if (name == "clouds") return Scenery::Clouds;
  return std::nullopt;
}

// The theme of one record, or a message saying which field is wrong.
std::optional<Theme> ThemeOf(const ThemeRecord& r, const std::string& path, size_t i,
                             std::string& error) {
  // Writes the message and returns nullopt, so each check can return it directly and the first
  // wrong field ends the conversion.
  auto fail = [&](const std::string& field, const std::string& what) {
    error = game::ContentError(path, game::ContentField("themes", i, field), what);
    return std::nullopt;
  };
  Theme t;
  if (r.name.empty()) return fail("name", "needs a name");
  t.name = r.name;
  if (r.fromLevel < 1) return fail("fromLevel", "must be 1 or more");
  t.fromLevel = r.fromLevel;
  std::optional<Scenery> scenery = SceneryNamed(r.scenery);
  if (!scenery) return fail("scenery", "must be trees, rocks, coast, city or clouds");
  t.scenery = *scenery;
  // Pairs each record text with the Theme colour it fills. A new colour needs a row here as well
  // as a member and a line in ThemeRecord::Fields; without the row its text would be read but
  // neither checked nor used.
  const std::pair<const char*, std::pair<const std::string*, engine::Color*>> colours[] = {
      {"sky", {&r.sky, &t.sky}},
      {"skyTop", {&r.skyTop, &t.skyTop}},
      {"skyHorizon", {&r.skyHorizon, &t.skyHorizon}},
      {"light", {&r.light, &t.light}},
      {"ambient", {&r.ambient, &t.ambient}},
      {"track", {&r.track, &t.track}},
      {"trackEdge", {&r.trackEdge, &t.trackEdge}},
      {"fence", {&r.fence, &t.fence}},
      {"land", {&r.land, &t.land}},
      {"prop", {&r.prop, &t.prop}},
      {"propAlt", {&r.propAlt, &t.propAlt}},
      {"deck", {&r.deck, &t.deck}},
      {"flightTop", {&r.flightTop, &t.flightTop}},
      {"cloudSea", {&r.cloudSea, &t.cloudSea}}};
  for (const auto& [field, slot] : colours) {
    if (slot.first->empty()) continue;  // the built-in colour
    std::optional<engine::Color> c = ParseColor(*slot.first);
    if (!c) return fail(field, "must be a colour written #rrggbb");
    *slot.second = *c;
  }
  if (r.clouds >= 0) {
    if (r.clouds > 1) return fail("clouds", "must be 0 to 1");
    t.clouds = r.clouds;
  }
  if (r.lightIntensity >= 0) {
    if (r.lightIntensity > 4) return fail("lightIntensity", "must be 0 to 4");
    t.lightIntensity = r.lightIntensity;
  }
  // Written as a negated range so that a NaN, for which both comparisons are false, is rejected
  // too.
  if (!(r.landLevel >= -200 && r.landLevel <= -0.5f))
    return fail("landLevel", "must be -200 to -0.5 (under the track)");
  t.landLevel = r.landLevel;
  return t;
}

}  // namespace

engine::SkyLook SkyOf(const Theme& theme) {
  engine::SkyLook sky;
  sky.set = true;
  sky.zenith = theme.skyTop;
  sky.horizon = theme.skyHorizon;
  // The land's colour doubles as the sky's ground colour, so changing `land` in a theme changes
  // both.
  sky.ground = theme.land;
  sky.clouds = theme.clouds;
  return sky;
}

std::optional<engine::Color> ParseColor(const std::string& text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  float parts[4] = {0, 0, 0, 1};
  // Seven characters give three rounds and nine give four, the fourth being alpha, which otherwise
  // stays 1. "#ff8000" becomes 1, about 0.502, 0.
  for (size_t k = 0; k * 2 + 1 < text.size(); ++k) {
    const std::string pair = text.substr(1 + k * 2, 2);
    char* end = nullptr;
    const long v = std::strtol(pair.c_str(), &end, 16);
    // strtol skips leading spaces and accepts a sign, so " f" or "+f" would pass the length test
    // alone; the first character must itself be a hex digit.
    if (end != pair.c_str() + 2 || !std::isxdigit(static_cast<unsigned char>(pair[0])))
      return std::nullopt;
    parts[k] = static_cast<float>(v) / 255.0f;
  }
  return engine::Color{parts[0], parts[1], parts[2], parts[3]};
}

ThemeBook ParseThemes(const std::string& text, const std::string& path, std::string& error) {
  error.clear();
  ThemeBook book;
  BookRecord read;
  if (engine::JsonResult r = engine::Json::FromJson(text, read); !r) {
    error = path + ": " + r.error();
    return book;
  }
  std::vector<Theme> themes;
  for (size_t i = 0; i < read.themes.size(); ++i) {
    std::string why;
    std::optional<Theme> t = ThemeOf(read.themes[i], path, i, why);
    // Compared with the last theme that was kept, not the last one read: with fromLevel 1, 10, 8,
    // 20 the 8 is dropped and the 20 stays.
    if (t && !themes.empty() && t->fromLevel <= themes.back().fromLevel) {
      why = game::ContentError(path, game::ContentField("themes", i, "fromLevel"),
                               "must be above the theme before it");
      t.reset();
    }
    if (!t) {
      // Only the first fault is reported, though several themes may be left out.
      if (error.empty()) error = why;
      continue;
    }
    themes.push_back(std::move(*t));
  }
  if (themes.empty()) {
    if (error.empty()) error = game::ContentError(path, "themes", "needs at least one theme");
    return book;
  }
  // The first band starts at level 1 whatever the file says, so every level has a theme.
  themes.front().fromLevel = 1;
  book.themes = std::move(themes);
  book.builtIn = false;
  // A value below 1 is ignored and the book keeps its own; ThemeForLevel divides by repeatEvery.
  if (read.repeatFrom >= 1) book.repeatFrom = read.repeatFrom;
  if (read.repeatEvery >= 1) book.repeatEvery = read.repeatEvery;
  return book;
}

ThemeBook LoadThemes() {
  const std::string path = game::ContentDir() + "/themes.json";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Debug::LogWarning(path + ": cannot be read; every level wears the built-in theme.");
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  ThemeBook book = ParseThemes(text.str(), path, error);
  if (!error.empty())
    engine::Debug::LogWarning(
        error + "; " +
        (book.builtIn ? "every level wears the built-in theme." : "that theme is left out."));
  return book;
}

// The book must hold at least one theme, and the result refers into it, so the book has to outlive
// its use. Levels below 1 count as 1.
const Theme& ThemeForLevel(const ThemeBook& book, int level) {
  level = std::max(1, level);
  const std::vector<Theme>& themes = book.themes;
  if (level >= book.repeatFrom) {
    // From repeatFrom on, the themes' own fromLevel no longer matters; they take turns from the
    // first. With 31 and 6, levels 31 to 36 get theme 0 and 37 to 42 theme 1; with five themes,
    // level 61 is turn 5 and back at theme 0.
    const int turn = (level - book.repeatFrom) / std::max(1, book.repeatEvery);
    return themes[static_cast<size_t>(turn) % themes.size()];
  }
  // The last theme starting at or below the level wins, which needs the rising order: with starts
  // at 1, 10 and 20, level 15 gets the second.
  const Theme* pick = &themes.front();
  for (const Theme& t : themes)
    if (t.fromLevel <= level) pick = &t;
  return *pick;
}

}  // namespace scenes
