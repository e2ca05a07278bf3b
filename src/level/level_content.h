// The authored content of the game scene as data: one JSON file per level under
// content/levels/, and the scene's rocket list in content/rockets.json. The game scene builder
// turns these records into scene objects; this file only reads and checks them.
//
// A level file:
//   { "name": "...", "length": 220, "width": 6,
//     "endPosition": {"x":0,"y":0,"z":240},
//     "pieces": [ {"kind": "cell", "position": {"x":1,"y":0,"z":30}, ...settings }, ... ] }
// Every piece names its kind and position (the centre of the piece on the track, y 0 at the
// track's surface); the settings a kind does not use are ignored. What each kind reads:
//   battery         a loose, empty battery that joins the chain as its new head
//   cell            one energy cell
//   cell_box        a box that opens as the chain passes, holding `value` cells (1 .. 8)
//   gate            adds `value` cells (positive) or removes them (negative); `width`
//   charge_zone     fills the head while the player is inside; `length`, `width`
//   discharge_zone  drains the head while the player is inside; `length`, `width`
//   obstacle        knocks off the batteries that touch it; `width`
//   robot           carries off up to `sockets` batteries (never the head)
//   swing           a pick-up (`carries`: "battery" or "cell") that swings `swingDistance`
//                   from its x (or z, with `swingAxis` "z") at `swingSpeed`; `swingTurns`
//                   turns it at each end
//   end_platform    the finish, with `slots` holder slots for the batteries
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "state/content_files.h"
#include "state/rocket.h"

namespace game {

struct PieceRecord {
  std::string kind;
  engine::Vector3 position{0, 0, 0};
  float rotationY = 0;  // degrees about the vertical axis
  int value = 0;        // gates: cells added (+) or removed (-); cell boxes: cells inside
  float length = 0;     // charging and discharging zones: extent along the track
  float width = 0;      // zones, obstacles: extent across the track (0: the kind's default)
  int sockets = 0;      // robots: batteries the robot can carry off
  // Swinging pick-ups: travel from side to side.
  float swingDistance = 0;
  float swingSpeed = 0;
  std::string swingAxis = "x";
  bool swingTurns = false;
  std::string carries = "battery";
  int slots = 0;  // end platform: holder slots

  template <class V>
  void Fields(V& v) {
    v("kind", kind);
    v("position", position);
    v("rotationY", rotationY);
    v("value", value);
    v("length", length);
    v("width", width);
    v("sockets", sockets);
    v("swingDistance", swingDistance);
    v("swingSpeed", swingSpeed);
    v("swingAxis", swingAxis);
    v("swingTurns", swingTurns);
    v("carries", carries);
    v("slots", slots);
  }
};

// A point of the line a careful player takes: from `z` on, steer to `x`.
struct RoutePoint {
  float z = 0;
  float x = 0;

  template <class V>
  void Fields(V& v) {
    v("z", z);
    v("x", x);
  }
};

struct LevelRecord {
  std::string name;
  float length = 200;  // track length from the start line
  float width = 6;     // track width; the player moves within it
  engine::Vector3 endPosition{0, 0, 220};
  std::vector<PieceRecord> pieces;
  // The intended line through the level, by increasing z (the bot and the level checks drive it).
  std::vector<RoutePoint> route;

  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("length", length);
    v("width", width);
    v("endPosition", endPosition);
    v("pieces", pieces);
    v("route", route);
  }
};

// One entry of the scene's rocket list: the saved record plus how the scene dresses it.
struct RocketEntry {
  std::string name;
  engine::Vector3 color{0.9f, 0.9f, 0.95f};  // body colour, RGB 0..1
  float height = 8;                          // body height in world units
  Rocket rocket;

  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("color", color);
    v("height", height);
    v("rocket", rocket);
  }
};

struct RocketFile {
  std::vector<RocketEntry> rockets;
  template <class V>
  void Fields(V& v) {
    v("rockets", rockets);
  }
};

// The piece kinds a level file may name.
const std::vector<std::string>& KnownPieceKinds();

// Limits of a level file, wide enough for any level we mean to make (the shipped ones stay far
// inside them) and tight enough that a slip of the pen cannot build millions of objects or a
// track no run reaches the end of.
inline constexpr float kMinTrackWidth = 2;  // the chain needs room to be steered
inline constexpr float kMaxTrackWidth = 100;
inline constexpr float kMaxTrackLength = 10000;  // over eight minutes at the forward speed
inline constexpr int kMaxPieces = 2000;
inline constexpr int kMaxRoutePoints = 1000;
inline constexpr int kMaxHolderSlots = 100;  // end platform
inline constexpr int kMaxRobotSockets = 32;
// A level of kMaxPieces pieces takes a few hundred kilobytes, the rocket list of kMaxRockets
// about as much; a content file larger than this is not one of ours, and is not read.
inline constexpr size_t kMaxContentFileBytes = 4u * 1024 * 1024;

// Parses and checks the text of a level file; `path` names it in the error.
std::optional<LevelRecord> ParseLevel(const std::string& text, const std::string& path,
                                      std::string& error);
std::optional<RocketFile> ParseRockets(const std::string& text, const std::string& path,
                                       std::string& error);

// Each returns the record, or nothing with `error` set to "FILE: FIELD: what is wrong".
std::optional<LevelRecord> LoadLevelFile(const std::string& path, std::string& error);
std::optional<RocketFile> LoadRocketFile(const std::string& path, std::string& error);

// Every content/levels/level_NN.json in play order (by number). A broken file stops the load:
// the result is empty and `error` names the file and the field.
std::vector<LevelRecord> LoadAllLevels(const std::string& dir, std::string& error);

}  // namespace game
