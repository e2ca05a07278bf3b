/*
 * Reads levels and the rocket list from JSON files and rejects records that break a limit. A load
 * reads the file's text, compares it with the text last accepted, and then either returns a copy
 * of the kept record or parses and checks the text afresh. LoadAllLevels picks the level files out
 * of a directory, sorts them by number and sends each through LoadLevelFile. A failure comes back
 * as an empty result with a message in error, and the first fault found ends the work. The kept
 * records are guarded by mutexes that are not held while parsing.
 */
#include "level/level_content.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/launch_statics.h"
#include "platform/json.h"

namespace game {

namespace fs = std::filesystem;

namespace {

// Fills text with the file's whole contents, or sets error and returns false. An empty file is no
// failure here: it gives empty text, which is left to the parser to judge.
bool ReadText(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened";
    return false;
  }
  std::error_code ec;
  // The size is asked before any reading, so an oversized file is never pulled into memory. If the
  // size cannot be learnt, ec is set instead of an exception being thrown, and reading goes on
  // without this check.
  if (const auto size = fs::file_size(path, ec); !ec && size > kMaxContentFileBytes) {
    error = ContentError(path, "(the file)",
                         "is " + std::to_string(size) + " bytes, more than the " +
                             std::to_string(kMaxContentFileBytes) + " a content file may hold");
    return false;
  }
  // In blocks straight into the text: a string stream copies every byte twice more, which
  // shows when the game scene reads every level.
  text.clear();
  char block[16384];
  // The last read usually comes up short and puts the stream in a failed state while gcount still
  // holds the bytes it got; the second test keeps that tail. A file of 20000 bytes gives a block
  // of 16384, then one of 3616, and a read with gcount 0 ends the loop.
  while (in.read(block, sizeof block) || in.gcount() > 0)
    text.append(block, static_cast<size_t>(in.gcount()));
  return true;
}

std::string Field(const char* list, size_t i, const char* name) {
  return ContentField(list, i, name);
}

// std::to_string writes six decimals, so 100 starts as "100.000000". The zeros go first and then
// the bare point, which leaves "100", while 2.5 stays "2.5". The point also keeps the zeros of 100
// itself from being stripped.
std::string Number(float f) {
  std::string text = std::to_string(f);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// Stops at the first broken rule. The level's own sizes come first because the pieces and the
// route are then measured against width and endPosition.z.
bool CheckLevel(const LevelRecord& level, const std::string& path, std::string& error) {
  auto fail = [&](const std::string& field, const std::string& what) {
    error = ContentError(path, field, what);
    return false;
  };
  const std::string maxLength = Number(kMaxTrackLength);
  // Written as !(x > 0) rather than x <= 0 because an ordered comparison with NaN is false: this
  // form rejects a NaN, the other would let it through.
  if (!(level.length > 0)) return fail("length", "must be above 0");
  if (!(level.length <= kMaxTrackLength)) return fail("length", "must be at most " + maxLength);
  if (!(level.width >= kMinTrackWidth && level.width <= kMaxTrackWidth))
    return fail("width", "must be " + Number(kMinTrackWidth) + " to " + Number(kMaxTrackWidth));
  if (!(level.endPosition.z > 0))
    return fail("endPosition", "must lie ahead of the start (z above 0)");
  if (!(level.endPosition.z <= kMaxTrackLength))
    return fail("endPosition", "must lie within " + maxLength + " of the start");
  if (level.pieces.size() > static_cast<size_t>(kMaxPieces))
    return fail("pieces", "holds more than " + std::to_string(kMaxPieces) + " pieces");
  if (level.route.size() > static_cast<size_t>(kMaxRoutePoints))
    return fail("route", "holds more than " + std::to_string(kMaxRoutePoints) + " points");
  const auto& kinds = KnownPieceKinds();
  for (size_t i = 0; i < level.pieces.size(); ++i) {
    const PieceRecord& p = level.pieces[i];
    if (p.kind.empty()) return fail(Field("pieces", i, "kind"), "is missing");
    if (std::find(kinds.begin(), kinds.end(), p.kind) == kinds.end())
      return fail(Field("pieces", i, "kind"), "unknown kind \"" + p.kind + "\"");
    // These three checks, and the upper limits on sockets and slots below, hold for pieces of any
    // kind, even one that does not use the field.
    if (p.length < 0) return fail(Field("pieces", i, "length"), "must not be negative");
    if (p.sockets < 0) return fail(Field("pieces", i, "sockets"), "must not be negative");
    if (p.slots < 0) return fail(Field("pieces", i, "slots"), "must not be negative");
    // The track's centre line is x 0, so a track of width 6 takes pieces from x -3 to 3, edges
    // included.
    if (std::fabs(p.position.x) > level.width / 2)
      return fail(Field("pieces", i, "position.x"), "lies off the track (beyond half its width)");
    if (p.position.z < 0 || p.position.z > level.endPosition.z)
      return fail(Field("pieces", i, "position.z"),
                  "must lie between the start and the end position");
    if ((p.kind == "charge_zone" || p.kind == "discharge_zone") && !(p.length > 0))
      return fail(Field("pieces", i, "length"), "a zone needs a length above 0");
    // Zones are marked along their length: one no longer than the track keeps that bounded.
    if ((p.kind == "charge_zone" || p.kind == "discharge_zone") && p.length > level.endPosition.z)
      return fail(Field("pieces", i, "length"), "a zone is not longer than the track");
    // Both signs are bounded: -50 and 50 pass, -51 and 51 fail.
    if (p.kind == "gate" && std::abs(p.value) > 50)
      return fail(Field("pieces", i, "value"), "a gate adds or removes at most 50 cells");
    if (p.kind == "cell_box" && (p.value < 1 || p.value > 8))
      return fail(Field("pieces", i, "value"), "a cell box holds 1 to 8 cells");
    if (p.kind == "robot" && p.sockets < 1)
      return fail(Field("pieces", i, "sockets"), "a robot needs at least 1 socket");
    if (p.sockets > kMaxRobotSockets)
      return fail(Field("pieces", i, "sockets"),
                  "a robot has at most " + std::to_string(kMaxRobotSockets) + " sockets");
    if (p.kind == "end_platform" && p.slots < 1)
      return fail(Field("pieces", i, "slots"), "the end platform needs at least 1 holder slot");
    if (p.slots > kMaxHolderSlots)
      return fail(
          Field("pieces", i, "slots"),
          "the end platform has at most " + std::to_string(kMaxHolderSlots) + " holder slots");
    if (p.kind == "swing") {
      if (!(p.swingDistance > 0))
        return fail(Field("pieces", i, "swingDistance"), "must be above 0");
      if (!(p.swingSpeed > 0)) return fail(Field("pieces", i, "swingSpeed"), "must be above 0");
      if (p.swingAxis != "x" && p.swingAxis != "z")
        return fail(Field("pieces", i, "swingAxis"), "must be \"x\" or \"z\"");
      if (p.carries != "battery" && p.carries != "cell")
        return fail(Field("pieces", i, "carries"), "must be \"battery\" or \"cell\"");
      // The swing runs from position.x towards larger x, so its far end must stay on the track.
      // With width 6 and x -2, a distance of 5 ends at 3 and passes, while 6 ends at 4 and fails.
      // The near end was covered by the position check above.
      if (p.swingAxis == "x" && std::fabs(p.position.x + p.swingDistance) > level.width / 2)
        return fail(Field("pieces", i, "swingDistance"), "swings off the track");
    }
  }
  for (size_t i = 0; i < level.route.size(); ++i) {
    const RoutePoint& r = level.route[i];
    if (std::fabs(r.x) > level.width / 2)
      return fail(Field("route", i, "x"), "lies off the track (beyond half its width)");
    // Two points at the same z are rejected too, as the line would have two x values there. The
    // first point has no predecessor to be compared with.
    if (i > 0 && !(r.z > level.route[i - 1].z))
      return fail(Field("route", i, "z"), "must be above the previous point's z");
  }
  // The run ends on the end platform's trigger: without one no run can finish, and a second
  // would start the finale again.
  auto platforms = std::count_if(level.pieces.begin(), level.pieces.end(),
                                 [](const PieceRecord& p) { return p.kind == "end_platform"; });
  if (platforms == 0) return fail("pieces", "needs an end_platform, where the run ends");
  if (platforms > 1) return fail("pieces", "holds more than one end_platform");
  return true;
}

// The number of a file named level_NN.json (digits only), or -1.
int LevelNumber(const std::string& file) {
  const std::string prefix = "level_", suffix = ".json";
  // The name must be longer than prefix and suffix together (6 + 5 characters), so "level_.json"
  // is refused. This test comes first because the later subtraction of sizes would wrap around for
  // a shorter name.
  if (file.size() <= prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
      file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
    return -1;
  const std::string digits =
      file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
  // At most six digits keep the value below a million, which stoi can return without throwing.
  if (digits.size() > 6 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  // Leading zeros fall away: level_07.json and level_7.json both give 7.
  return std::stoi(digits);
}

}  // namespace

// Built at the first call and then shared by reference. CheckLevel refuses a kind that is not
// listed, so a new kind must be added here before a level file can use it.
const std::vector<std::string>& KnownPieceKinds() {
  static const std::vector<std::string> kinds = {
      "battery",        "cell",     "cell_box", "gate",  "charge_zone",
      "discharge_zone", "obstacle", "robot",    "swing", "end_platform"};
  return kinds;
}

// The file is read on every call, even when its record is kept: what is saved is the parse and the
// check. Comparing the whole text is what reveals a change.
std::optional<LevelRecord> LoadLevelFile(const std::string& path, std::string& error) {
  std::string text;
  if (!ReadText(path, text, error)) return std::nullopt;
  // Every load of the game scene reads all the levels again. A text parses to the same record
  // every time, so the record of the text last read from each file is kept, and a file that
  // changed is parsed again. Only good records are kept: a bad file says why each time.
  struct Parsed {
    std::string text;
    LevelRecord level;
  };
  static std::mutex mutex;
  static std::map<std::string, Parsed> parsed;
  {
    // The lock covers the lookup and the copy but not the parse below, so two threads may both
    // parse the same new file; each then stores a record that matches the text it read.
    std::lock_guard lock(mutex);
    if (auto it = parsed.find(path); it != parsed.end() && it->second.text == text)
      return it->second.level;
  }
  std::optional<LevelRecord> level = ParseLevel(text, path, error);
  if (level) {
    std::lock_guard lock(mutex);
    // The record is copied because level is still to be returned, while the text has served its
    // purpose and is moved. Assigning through [] replaces the older entry, so a path holds one
    // record.
    parsed[path] = Parsed{std::move(text), *level};
  }
  return level;
}

namespace {
// A file that is only the list a field should hold (the pieces without their level, the rockets
// without their file's object) is said as that field missing, not as a list in the wrong place.
bool IsBareList(const std::string& text) {
  // Blank text has no first character to find and gives false, so it goes on to the parser.
  const size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string::npos && text[first] == '[';
}
}  // namespace

std::optional<LevelRecord> ParseLevel(const std::string& text, const std::string& path,
                                      std::string& error) {
  // Tested before parsing, so that the message can name the absent field.
  if (IsBareList(text)) {
    error = ContentError(path, "pieces",
                         "missing: the file is a bare list, but a level is an object that holds "
                         "its pieces under \"pieces\"");
    return std::nullopt;
  }
  LevelRecord level;
  if (engine::JsonResult r = engine::Json::FromJson(text, level); !r) {
    error = path + ": " + r.error();
    return std::nullopt;
  }
  if (!CheckLevel(level, path, error)) return std::nullopt;
  return level;
}

namespace {
// The rocket list last parsed in this launch, with the file and text it came from: every load of
// the game scene reads the list again, and the same text gives the same list. A new launch
// forgets it; another file, or the same one changed, is parsed afresh. Only a good list is kept,
// so a bad file says why each time.
struct ParsedRockets {
  std::string path, text;
  RocketFile file;
};
std::mutex rocketsMutex;
std::optional<ParsedRockets> parsedRockets;
const engine::PerLaunch kPerLaunch{
    [] { engine::LaunchStatics::Keep("LoadRocketFile::parsed", parsedRockets); }};
}  // namespace

// Works like LoadLevelFile but keeps a single file: loading good files A, B and A again parses
// three times.
std::optional<RocketFile> LoadRocketFile(const std::string& path, std::string& error) {
  std::string text;
  if (!ReadText(path, text, error)) return std::nullopt;
  {
    std::lock_guard lock(rocketsMutex);
    if (parsedRockets && parsedRockets->path == path && parsedRockets->text == text)
      return parsedRockets->file;
  }
  std::optional<RocketFile> file = ParseRockets(text, path, error);
  if (file) {
    std::lock_guard lock(rocketsMutex);
    parsedRockets = ParsedRockets{path, std::move(text), *file};
  }
  return file;
}

std::optional<RocketFile> ParseRockets(const std::string& text, const std::string& path,
                                       std::string& error) {
  if (IsBareList(text)) {
    error = ContentError(path, "rockets",
                         "missing: the file is a bare list, but the rocket file is an object that "
                         "holds its list under \"rockets\"");
    return std::nullopt;
  }
  RocketFile file;
  if (engine::JsonResult r = engine::Json::FromJson(text, file); !r) {
    error = path + ": " + r.error();
    return std::nullopt;
  }
  if (file.rockets.empty()) {
    error = ContentError(path, "rockets", "needs at least one rocket");
    return std::nullopt;
  }
  if (file.rockets.size() > kMaxRockets) {
    error = ContentError(path, "rockets",
                         "holds " + std::to_string(file.rockets.size()) + " rockets, more than " +
                             std::to_string(kMaxRockets));
    return std::nullopt;
  }
  for (size_t i = 0; i < file.rockets.size(); ++i) {
    const Rocket& r = file.rockets[i].rocket;
    // The nullopt returned here converts to the function's own return type, so a check can set the
    // message and leave in one statement.
    auto bad = [&](const char* name, const char* what) {
      error = ContentError(path, Field("rockets", i, "rocket.") + name, what);
      return std::nullopt;
    };
    if (r.price < 0) return bad("price", "must not be negative");
    if (r.speedPrice < 0) return bad("speedPrice", "must not be negative");
    if (r.efficiencyPrice < 0) return bad("efficiencyPrice", "must not be negative");
    // A price of 0 passes above, but a charge of 0 does not.
    if (r.chargePerBattery <= 0) return bad("chargePerBattery", "must be above 0");
    if (r.speed < 0 || r.efficiency < 0) return bad("speed", "upgrade levels must not be negative");
  }
  return file;
}

// An index in the result is a place in the sorted order, not the number in the file name:
// level_03.json and level_07.json alone give indexes 0 and 1.
std::vector<LevelRecord> LoadAllLevels(const std::string& dir, std::string& error) {
  std::vector<std::pair<int, std::string>> files;
  std::error_code ec;
  // With ec, a directory that cannot be opened gives an end iterator instead of an exception; the
  // body is skipped and ec is tested after the loop.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string file = entry.path().filename().string();
    if (int number = LevelNumber(file); entry.is_regular_file() && number >= 0)
      files.emplace_back(number, entry.path().string());
  }
  if (ec) {
    error = dir + ": cannot be listed : " + ec.message();
    return {};
  }
  if (files.empty()) {
    error = dir + ": holds no level_NN.json files";
    return {};
  }
  // Pairs compare by number first, so level_10.json follows level_2.json, which plain name order
  // would reverse. Files with the same number are both kept, ordered by path.
  std::sort(files.begin(), files.end());
  std::vector<LevelRecord> levels;
  for (const auto& [number, path] : files) {
    auto level = LoadLevelFile(path, error);
    // The levels read so far are dropped rather than returned as a short list; LoadLevelFile has
    // already set error.
    if (!level) return {};
    levels.push_back(std::move(*level));
  }
  return levels;
}

}  // namespace game
