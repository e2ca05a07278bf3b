/*
 * Reads the idle scene's layout from its JSON file, checks it, and measures the floor box its
 * items take up. Loading passes the file's text to the parser, which gives either a whole checked
 * layout or none, with the reason in `error`.
 */
#include "scenes/idle_layout.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "level/level_content.h"
#include "platform/json.h"

namespace scenes {

std::optional<IdleLayout> ParseIdleLayout(const std::string& text, const std::string& path,
                                          std::string& error) {
  IdleLayout read;
  if (engine::JsonResult r = engine::Json::FromJson(text, read); !r) {
    error = path + ": " + r.error();
    return std::nullopt;
  }
  // Sets the error and yields the empty result, so that a check can report and leave in one
  // statement.
  auto fail = [&](const std::string& field, const std::string& what) {
    error = game::ContentError(path, field, what);
    return std::nullopt;
  };
  if (read.stations.empty()) return fail("stations", "needs at least one station");
  if (read.spawnPoints.empty()) return fail("spawnPoints", "needs at least one spawn point");
  if (read.relays.empty()) return fail("relays", "needs at least one relay machine");
  const std::pair<const char*, int> counts[] = {{"storeSlots", read.storeSlots},
                                                {"finalSlots", read.finalSlots},
                                                {"cashSlots", read.cashSlots}};
  for (auto [field, count] : counts)
    if (count < 1 || count > kMostIdleSlots)
      return fail(field, "must be 1 to " + std::to_string(kMostIdleSlots));
  return read;
}

void ItemBounds(const IdleLayout& layout, engine::Vector3& lo, engine::Vector3& hi) {
  // Half the width each kind of thing takes on the floor, and the height of the tallest sign.
  constexpr float kSpawn = 1, kMachine = 1.5f, kRocket = 3, kStation = 1.5f, kPad = 2;
  constexpr float kSigns = 3;
  lo = engine::Vector3(std::numeric_limits<float>::max());
  // lowest() is the most negative float; min() is the smallest positive one and would spoil a box
  // lying wholly below zero.
  hi = engine::Vector3(std::numeric_limits<float>::lowest());
  auto add = [&](const engine::Vector3& at, float half) {
    // Heights in the layout are ignored: the box runs from 0 to kSigns. The default rocket at x
    // -7, z -1 with half width 3 covers x -10 to -4 and z -4 to 2.
    lo = glm::min(lo, engine::Vector3(at.x - half, 0, at.z - half));
    hi = glm::max(hi, engine::Vector3(at.x + half, kSigns, at.z + half));
  };
  for (const engine::Vector3& p : layout.spawnPoints) add(p, kSpawn);
  for (const IdleRelayRecord& r : layout.relays) add(r.position, kMachine);
  add(layout.storePosition, kMachine);
  add(layout.finalPosition, kMachine);
  add(layout.rocketPosition, kRocket);
  for (const IdleStationRecord& s : layout.stations) add(s.position, kStation);
  for (const engine::Vector3& p : {layout.upgradePad, layout.batteriesPad, layout.exitPad})
    add(p, kPad);
  add(layout.playerStart, 1);
}

IdleLayout LoadIdleLayout(std::string& error) {
  // Parsing leaves `error` alone on success, so it is emptied here for callers to tell success by.
  error.clear();
  const std::string path = game::ContentDir() + "/idle_scene.json";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened";
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::optional<IdleLayout> read = ParseIdleLayout(text.str(), path, error);
  // One refused field drops the whole file, so file values and fallback defaults are never mixed
  // after a failure.
  return read ? *read : IdleLayout{};
}

}  // namespace scenes
