// The idle scene's layout as data: content/idle_scene.json, read and checked here. The idle
// scene builder (idle_scene.h) turns it into scene objects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace scenes {

// Each slot is a scene object made when the scene loads: counts above this are refused in the
// file and capped when the saved capacities ask for more.
inline constexpr int kMostIdleSlots = 64;

struct IdleStationRecord {
  std::string name;
  engine::Vector3 position{0, 0, 0};
  int price = 100;
  bool withAd = false;
  engine::Vector3 color{0.3f, 0.8f, 0.4f};  // the unlocked content, RGB 0..1

  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("position", position);
    v("price", price);
    v("withAd", withAd);
    v("color", color);
  }
};

struct IdleRelayRecord {
  engine::Vector3 position{0, 0, 0};
  bool filler = false;

  template <class V>
  void Fields(V& v) {
    v("position", position);
    v("filler", filler);
  }
};

// Defaults are the shipped layout, so a missing file still gives a playable scene.
struct IdleLayout {
  engine::Vector3 playerStart{0, 0, -5};
  std::vector<engine::Vector3> spawnPoints{{-11, 0, 7},      {-9.5f, 0, 7}, {-11, 0, 8.5f},
                                           {-9.5f, 0, 8.5f}, {-11, 0, 10},  {-9.5f, 0, 10}};
  // In chain order; the first takes the spawned batteries, the last relays into the store.
  std::vector<IdleRelayRecord> relays{{{-6, 0, 10}, false}, {{-2, 0, 10}, true}};
  engine::Vector3 storePosition{2.5f, 0, 10};
  int storeSlots = 8;
  engine::Vector3 finalPosition{7, 0, 5};
  int finalSlots = 8;
  int aiCarrySlots = 6;
  engine::Vector3 rocketPosition{-7, 0, -1};
  int cashSlots = 16;
  std::vector<IdleStationRecord> stations{
      {"Solar Panel", {4, 0, -5}, 60, false, {0.2f, 0.6f, 0.95f}},
      {"Charging Dock", {8, 0, -5}, 150, true, {0.6f, 0.35f, 0.95f}},
      {"Wind Turbine", {8, 0, 0}, 300, false, {0.3f, 0.85f, 0.45f}}};
  engine::Vector3 upgradePad{-2, 0, -8};
  engine::Vector3 batteriesPad{-7, 0, 6};
  engine::Vector3 exitPad{3, 0, -9};
  int carrySlots = 9;  // raised to the largest capacity the saved upgrades can reach
  float joystickRadius = 150;
  engine::Vector3 areaMin{-13, 0, -11};
  engine::Vector3 areaMax{13, 0, 13};

  template <class V>
  void Fields(V& v) {
    v("playerStart", playerStart);
    v("spawnPoints", spawnPoints);
    v("relays", relays);
    v("storePosition", storePosition);
    v("storeSlots", storeSlots);
    v("finalPosition", finalPosition);
    v("finalSlots", finalSlots);
    v("aiCarrySlots", aiCarrySlots);
    v("rocketPosition", rocketPosition);
    v("cashSlots", cashSlots);
    v("stations", stations);
    v("upgradePad", upgradePad);
    v("batteriesPad", batteriesPad);
    v("exitPad", exitPad);
    v("carrySlots", carrySlots);
    v("joystickRadius", joystickRadius);
    v("areaMin", areaMin);
    v("areaMax", areaMax);
  }
};

// The box of everything the layout puts on the board (spawn points, machines, the rocket,
// stations and pads), each with the room its model takes, up to the signs over the machines:
// what the camera keeps in view.
void ItemBounds(const IdleLayout& layout, engine::Vector3& lo, engine::Vector3& hi);

// Parses and checks the text of an idle scene file; `path` names it in the error, which reads
// "FILE: FIELD: what is wrong".
std::optional<IdleLayout> ParseIdleLayout(const std::string& text, const std::string& path,
                                          std::string& error);
// Reads content/idle_scene.json; on a broken, missing or out-of-bounds file, `error` says why
// and the shipped defaults are returned. Carry slots below the saved capacities are raised to
// what the scene needs (logged).
IdleLayout LoadIdleLayout(std::string& error);

}  // namespace scenes
