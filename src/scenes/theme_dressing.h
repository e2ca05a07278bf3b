// The world around the track, dressed by the level's theme (scenes/theme.h): the sky and light,
// the track's tint and kerbs, fences, the land below and the scenery beside it, lines rushing
// past at the sides while the chain runs, and during the flight clouds streaming by and the sky
// darkening towards space. All of it is dressing: no collider, no rule reads it, and it draws
// its randomness from the level number alone, never from the game's generator.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine.h"
#include "scenes/theme.h"

namespace scenes {

// A few pooled props that leapfrog along an axis (z for the track, y for the flight) so that a
// window around the followed object is always dressed, however long the track: item i stands at
// the slots k with k = i modulo the pool's size. `place` dresses an item for its slot, from the
// slot number and a hash of it, so a slot always looks the same.
class SceneryBelt : public engine::Component {
 public:
  engine::Ref<engine::Transform> follow;
  std::vector<engine::Ref<engine::Transform>> items;
  float spacing = 10;
  float behind = 15;  // the window along the axis, from the followed object
  bool vertical = false;
  uint32_t seed = 1;
  // `at` is the followed object's position when the item moves to its new slot.
  std::function<void(engine::Transform&, int64_t slot, uint32_t hash, const engine::Vector3& at)>
      place;
  void LateUpdate() override;

 private:
  std::vector<int64_t> slots_;
  int64_t first_ = INT64_MIN;  // the first slot of the last placing
};

// The flight's sky `up` units above the launch pad, with `dark` (0..1) of the way to space: the
// land below hazes over as the rocket climbs, and from `kSeaFrom` up it gives way to the
// theme's sea of cloud, closed by `kSeaFull`, whose puffs shrink as the rocket climbs on.
inline constexpr float kSeaFrom = 35, kSeaFull = 150;
engine::SkyLook FlightSky(const Theme& theme, float up, float dark);

// The theme's look, put on the game scene once the level manager has chosen the level.
class ThemeDressing : public engine::Component {
 public:
  engine::Ref<engine::GameObject> land;
  engine::Ref<engine::Light> sun;
  engine::MaterialPtr skyMat;  // the flight's sky material: a gradient of the theme's sky
  void Start() override;
  void Update() override;

  const Theme& theme() const { return theme_; }

 private:
  void DressTrack(engine::Transform& level, float width);
  void BuildScenery(engine::Transform& player, float width, uint32_t seed);
  void BuildFlightClouds(uint32_t seed);

  Theme theme_;
  std::vector<engine::Ref<engine::GameObject>> streaks_;
  engine::Ref<engine::GameObject> streakRoot_;
  engine::Ref<engine::GameObject> flightRoot_;
  engine::Ref<engine::ParticleSystem> stars_;
  float flightBase_ = 0;  // the rocket's height at the launch
  engine::MaterialPtr landLook_;
  bool flying_ = false;
};

// The idle board's surroundings in the theme of the level just played: sky, light, the fields
// around the board (the scene's "Surroundings") and a ring of scenery beyond the walls. For the
// idle scene's builder to call once its board stands, with the board's floor corners.
class IdleSurroundings : public engine::Component {
 public:
  engine::Vector3 areaMin{0, 0, 0}, areaMax{0, 0, 0};
  void Start() override;
};
void DressIdleSurroundings(const engine::Vector3& areaMin, const engine::Vector3& areaMax);

// Splitmix: the same numbers for the same level and slot, on every machine.
uint32_t DressingHash(uint32_t seed, int64_t slot);
inline float HashUnit(uint32_t h, int salt) {
  return static_cast<float>(DressingHash(h, salt) & 0xffffff) / static_cast<float>(0x1000000);
}

}  // namespace scenes
