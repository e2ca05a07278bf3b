/*
 * Gives a level its look from a theme and builds pooled props that follow the player.
 * ThemeDressing::Start needs an active level and a player in GameManager; it sets camera, light
 * and sky, recolours the track, then builds the belts, leaving the flight's inactive.
 * SceneryBelt::LateUpdate moves props from slot to slot through the `place` function their builder
 * set. ThemeDressing::Update shows the speed lines during the run, then ties the cloud belts to
 * the rocket and drives sky and land from its height. IdleSurroundings shares the prop builders
 * but sets out a fixed ring without belts.
 */
#include "scenes/theme_dressing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "level/game_manager.h"
#include "level/player_controller.h"
#include "level/rotate_model.h"
#include "scenes/scene_kit.h"
#include "state/game_constants.h"

namespace scenes {

using engine::PrimitiveMesh;

namespace {

constexpr float kAhead =
    130;  // units of track dressed ahead of the chain (the haze is thick there)
constexpr float kStreakAhead = 60;
constexpr float kFlightSpan = 420;  // rocket height over which the sky turns to space

// Above 1, `k` lightens and each channel stops at 1, so 0.62 at 1.2 gives 0.744 but 0.9 gives 1.
// Alpha is kept.
Color Shade(Color c, float k) {
  return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

// `t` is not clamped; callers keep it in 0..1, or the colour would run past its two ends.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// Scenery is drawn in numbers: no shadows, no outlines (see engine::Material::scenery).
void MarkScenery(GameObject& prop) {
  // Marks the parts that exist at this moment, so it has to run after the prop is fully built.
  for (engine::MeshRenderer* r : prop.GetComponentsInChildren<engine::MeshRenderer>())
    if (r->material) r->material->scenery = true;
}

// A prop's parts are made once; a slot change only moves and scales the prop.
GameObject* Prop(Transform* parent, const std::string& name) {
  return Empty(parent, name);
}

// Built at full size, so its callers scale it by about 0.6 to 1.5. Hill, Mesa and Tower are built
// about one unit wide instead, and there the scale is the size itself.
GameObject* Tree(Transform* parent, const Theme& t) {
  GameObject* go = Prop(parent, "Tree");
  Mesh(&go->transform(), "Trunk", PrimitiveMesh::Cylinder, t.propAlt, {0, 1.5f, 0},
       {0.5f, 1.5f, 0.5f});
  Mesh(&go->transform(), "Crown", PrimitiveMesh::Cone, t.prop, {0, 4.6f, 0}, {3.2f, 3.6f, 3.2f});
  Mesh(&go->transform(), "Top", PrimitiveMesh::Cone, Shade(t.prop, 1.2f), {0, 6.6f, 0},
       {2.2f, 2.6f, 2.2f});
  return go;
}

GameObject* Hill(Transform* parent, const Theme& t) {
  GameObject* go = Prop(parent, "Hill");
  Mesh(&go->transform(), "Mound", PrimitiveMesh::Sphere, Shade(t.land, 0.85f), {0, 0, 0},
       {1, 0.4f, 1});
  Mesh(&go->transform(), "Tree", PrimitiveMesh::Cone, Shade(t.prop, 0.9f), {0.15f, 0.28f, 0.1f},
       {0.18f, 0.22f, 0.18f});
  return go;
}

GameObject* Boulder(Transform* parent, const Theme& t) {
  GameObject* go = Prop(parent, "Boulders");
  Mesh(&go->transform(), "Rock", PrimitiveMesh::Sphere, t.prop, {0, 0.6f, 0}, {3, 1.8f, 2.4f});
  Mesh(&go->transform(), "Pebble", PrimitiveMesh::Sphere, Shade(t.prop, 0.8f), {1.8f, 0.4f, 1},
       {1.4f, 1, 1.2f});
  GameObject* cactus = Mesh(&go->transform(), "Cactus", PrimitiveMesh::Capsule, t.propAlt,
                            {-2, 1.6f, -0.5f}, {0.6f, 1.6f, 0.6f});
  Mesh(&cactus->transform(), "Arm", PrimitiveMesh::Capsule, t.propAlt, {0.9f, 0.15f, 0},
       {0.7f, 0.35f, 0.7f});
  return go;
}

// A unit block standing on its origin, so the y scale is its height in world units and can be set
// apart from its width. The band is 1.04 wide against the rock's 1, which lets it stand out from
// the faces.
GameObject* Mesa(Transform* parent, const Theme& t) {
  GameObject* go = Prop(parent, "Mesa");
  Mesh(&go->transform(), "Rock", PrimitiveMesh::Cube, t.prop, {0, 0.5f, 0}, {1, 1, 1});
  Mesh(&go->transform(), "Band", PrimitiveMesh::Cube, Shade(t.prop, 0.78f), {0, 0.62f, 0},
       {1.04f, 0.08f, 1.04f});
  Mesh(&go->transform(), "Cap", PrimitiveMesh::Cube, Shade(t.prop, 1.15f), {0, 1.02f, 0},
       {0.9f, 0.05f, 0.9f});
  return go;
}

GameObject* Turbine(Transform* parent, const Theme& t, bool island) {
  GameObject* go = Prop(parent, "Turbine");
  if (island)
    Mesh(&go->transform(), "Island", PrimitiveMesh::Cylinder, t.propAlt, {0, 0.2f, 0},
         {6, 0.4f, 6});
  Mesh(&go->transform(), "Tower", PrimitiveMesh::Cylinder, t.prop, {0, 5, 0}, {0.45f, 5, 0.45f});
  Mesh(&go->transform(), "Nacelle", PrimitiveMesh::Cube, t.prop, {0, 10.2f, 0.2f},
       {0.9f, 0.9f, 1.8f});
  // The blades hang on arms under one hub, so a single RotateModel turns all three. Each arm is
  // turned by 0, 120 or 240 degrees, and a blade 5.2 long centred 2.6 out starts at the hub's
  // middle.
  GameObject* hub = Empty(&go->transform(), "Hub", {0, 10.2f, -0.8f});
  for (int b = 0; b < 3; ++b) {
    GameObject* arm = Empty(&hub->transform(), "Arm");
    arm->transform().SetLocalEulerAngles({0, 0, 120.0f * static_cast<float>(b)});
    Mesh(&arm->transform(), "Blade", PrimitiveMesh::Cube, t.prop, {0, 2.6f, 0},
         {0.35f, 5.2f, 0.12f});
  }
  auto* spin = hub->AddComponent<game::RotateModel>();
  spin->speed = 70;
  return go;
}

GameObject* Tower(Transform* parent, const Theme& t) {
  GameObject* go = Prop(parent, "Tower");
  Mesh(&go->transform(), "Block", PrimitiveMesh::Cube, t.prop, {0, 0.5f, 0}, {1, 1, 1});
  // Lit windows in bands on the face the camera meets.
  for (int i = 0; i < 7; ++i) {
    // The seven bands run from 0.2 to 0.86 of the block's height and stretch with it when the
    // tower is scaled.
    const float y = 0.2f + 0.11f * static_cast<float>(i);
    GameObject* band = Mesh(&go->transform(), "Windows", PrimitiveMesh::Cube, t.propAlt,
                            {0, y, -0.505f}, {0.8f, 0.018f, 0.01f});
    band->GetComponent<engine::MeshRenderer>()->material->unlit = true;
  }
  GameObject* roof = Mesh(&go->transform(), "Beacon", PrimitiveMesh::Cube, t.trackEdge,
                          {0, 1.01f, 0}, {0.3f, 0.02f, 0.3f});
  roof->GetComponent<engine::MeshRenderer>()->material->unlit = true;
  return go;
}

GameObject* Cloud(Transform* parent, const Theme& t) {
  GameObject* go = Prop(parent, "Cloud");
  GameObject* puffs[] = {
      Mesh(&go->transform(), "Puff", PrimitiveMesh::Sphere, t.prop, {0, 0, 0}, {4, 2.2f, 3}),
      Mesh(&go->transform(), "Puff", PrimitiveMesh::Sphere, t.prop, {2.4f, -0.3f, 0.4f},
           {3, 1.7f, 2.6f}),
      Mesh(&go->transform(), "Puff", PrimitiveMesh::Sphere, t.propAlt, {-2.3f, -0.4f, -0.2f},
           {2.8f, 1.5f, 2.4f})};
  // Lit by the sky all round, not only from the sun: no dark bellies.
  for (GameObject* puff : puffs) {
    engine::Material& m = *puff->GetComponent<engine::MeshRenderer>()->material;
    m.emission = Color{m.color.r * 0.45f, m.color.g * 0.45f, m.color.b * 0.5f, 1};
  }
  return go;
}

// A belt of `count` props made by `make`, under `root`.
SceneryBelt* Belt(Transform* root, const std::string& name, int count, float spacing, uint32_t seed,
                  engine::Transform* follow, const std::function<GameObject*(Transform*)>& make) {
  GameObject* go = Empty(root, name);
  auto* belt = go->AddComponent<SceneryBelt>();
  // May be null: the belt then places nothing until someone sets `follow`, as the flight's clouds
  // rely on.
  belt->follow = follow;
  belt->spacing = spacing;
  belt->seed = seed;
  // `make` is called only inside this loop, so it may capture the caller's locals by reference.
  // `place`, set later by the caller, outlives that call and must hold its values by copy.
  for (int i = 0; i < count; ++i) {
    GameObject* item = make(&go->transform());
    item->transform().SetPosition({0, -1000, 0});  // out of sight until the belt places it
    MarkScenery(*item);
    belt->items.emplace_back(&item->transform());
  }
  return belt;
}

// One more than fills the window, because the first slot usually starts before it. A window of 130
// at spacing 16 gives 9 + 1 = 10 props.
int Count(float window, float spacing) {
  return static_cast<int>(std::ceil(window / spacing)) + 1;
}

}  // namespace

// Starts from SkyOf and overrides parts of it, keeping no state between calls. `dark` drives the
// upper sky, while `up` alone drives the ground's haze and how far the sea has closed, so a low
// flight can hide the land without turning dark.
engine::SkyLook FlightSky(const Theme& theme, float up, float dark) {
  // A height that is not finite counts as standing on the pad, and such a `dark` as day, so no NaN
  // reaches the renderer.
  if (!std::isfinite(up)) up = 0;
  if (!std::isfinite(dark)) dark = 0;
  dark = std::clamp(dark, 0.0f, 1.0f);
  // Smoothstep: flat at both ends, so nothing starts or stops with a jerk. `to` must differ from
  // `from`, as it divides by their difference.
  auto ease = [](float from, float to, float at) {
    const float k = std::clamp((at - from) / (to - from), 0.0f, 1.0f);
    return k * k * (3 - 2 * k);
  };
  engine::SkyLook sky = SkyOf(theme);
  sky.zenith = Mix(sky.zenith, theme.flightTop, dark);
  // Even at full dark the horizon keeps 35% of its daytime colour, which leaves a paler rim under
  // the dark zenith.
  sky.horizon = Mix(sky.horizon, Mix(theme.flightTop, theme.skyHorizon, 0.35f), dark);
  sky.clouds = theme.clouds * (1 - dark);
  // Far below, the land pales into the haze of the air between.
  sky.ground = Mix(theme.land, theme.skyHorizon, 0.85f * ease(0, 90, up));
  // Nothing at 35 units up, half closed at 92.5, full at 150. The puffs' scale below starts at 0.1
  // and reaches 0.2 at 285 units.
  sky.sea = ease(kSeaFrom, kSeaFull, up);
  // The deck lies a little above the pad; the higher above it, the smaller its puffs look.
  sky.seaScale = 0.1f + std::max(0.0f, up - kSeaFrom) / 2500.0f;
  // Still in the sun while the sky overhead turns dark.
  sky.seaColor = Mix(theme.cloudSea, theme.flightTop, 0.12f * dark);
  return sky;
}

// Keeps no state, so a slot's look does not depend on the order in which slots are visited.
// Negative slots are fine, and the unsigned arithmetic wraps by definition. Changing a constant or
// the way the seed is folded in rearranges the scenery of the levels.
uint32_t DressingHash(uint32_t seed, int64_t slot) {
  uint64_t z =
      (static_cast<uint64_t>(seed) << 32) ^ static_cast<uint64_t>(slot) ^ 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return static_cast<uint32_t>(z ^ (z >> 31));
}

// Slots are numbered along the axis from the world's origin, each `spacing` long. The pool covers
// as many consecutive slots as it has items, starting with the one that holds the point `behind`
// units back from the target.
void SceneryBelt::LateUpdate() {
  const engine::Transform* target = follow.get();
  if (!target || items.empty() || !(spacing > 0)) return;
  const Vector3 at = target->position();
  const float along = vertical ? at.y : at.z;
  const auto n = static_cast<int64_t>(items.size());
  // Far beyond any track, or not a number: leave the props where they are.
  const double slot = std::floor((static_cast<double>(along) - behind) / spacing);
  // Written as a negated comparison so that NaN also returns here, before the cast to an integer,
  // which would be undefined for NaN or a value out of range.
  if (!(std::abs(slot) < 1e12)) return;
  const auto first = static_cast<int64_t>(slot);
  // Most frames the target stays within its slot, and then every prop is where it belongs.
  if (first == first_ && slots_.size() == items.size()) return;
  // Resizing keeps the slots already recorded and gives new items INT64_MIN, which matches no real
  // slot, so they get placed below.
  first_ = first;
  slots_.resize(items.size(), INT64_MIN);
  for (int64_t i = 0; i < n; ++i) {
    // Picks the one slot in first..first+n-1 that equals i modulo n; the second `+ n) % n` is
    // there because C++ remainders can be negative. With n = 4 and first = 6, item 1 gives -5 % 4
    // = -1, then 3, so slot 9. When first becomes 7, only item 2 moves, from slot 6 to 10.
    const int64_t k = first + (((i - first) % n) + n) % n;
    if (slots_[static_cast<size_t>(i)] == k) continue;
    // Recorded even if `place` is still empty, so `place` has to be set before the belt first runs
    // with a target, or the item stays put until its slot changes.
    slots_[static_cast<size_t>(i)] = k;
    if (engine::Transform* item = items[static_cast<size_t>(i)].get(); item && place)
      place(*item, k, DressingHash(seed, k), at);
  }
}

// If it returns early, the roots, stars and land material stay empty, which is why Update tests
// each before use.
void ThemeDressing::Start() {
  game::GameManager* gm = game::GameManager::inst.get();
  engine::Transform* level = gm ? gm->activeLevel.get() : nullptr;
  engine::Transform* player = gm ? gm->player.get() : nullptr;
  if (!level || !player) {
    engine::Debug::LogWarning("No level is active; the scene keeps its plain look.");
    return;
  }
  const int number = game::GameConstants::Instance().currentLevelNo;
  theme_ = ThemeForLevel(LoadThemes(), number);

  // The same colour is the starting point of Update's mix, so the background does not jump at
  // launch.
  if (engine::Camera* cam = engine::Camera::main()) cam->backgroundColor = theme_.sky;
  if (engine::Light* light = sun.get()) {
    light->color = theme_.light;
    light->intensity = theme_.lightIntensity;
  }
  engine::RenderSettings::SetAmbientLight(theme_.ambient);
  // A gradient of the theme's sky with drifting clouds, in place of the one picture for all.
  if (skyMat) skyMat->texture.clear();
  engine::RenderSettings::SetSkyLook(SkyOf(theme_));
  if (GameObject* ground = land.get()) {
    // The land is flat: drawn in its own colour it looks the same lit, and it takes no shadows
    // from the end deck far above it.
    auto* r = ground->GetComponent<engine::MeshRenderer>();
    // `land` must carry a MeshRenderer, as the result is not tested. The new material is kept in
    // landLook_ so that Update can recolour the land during the flight.
    r->material = engine::MakeMaterial(theme_.land);
    r->material->unlit = true;
    landLook_ = r->material;
    Vector3 p = ground->transform().position();
    // Scenery stands at landLevel itself; the land's own origin goes half a unit lower, at -3.5
    // for a level of -3.
    p.y = theme_.landLevel - 0.5f;
    ground->transform().SetPosition(p);
  }

  // The first child of the level is the track, and the track's first child is its ground, whose x
  // scale is the width. The default of 10 serves when either is absent.
  float width = 10;
  if (level->childCount() > 0)
    if (Transform* track = level->GetChild(0); track->childCount() > 0)
      width = track->GetChild(0)->localScale().x;
  DressTrack(*level, width);
  // The number is made unsigned first so that a large product wraps instead of overflowing. The
  // flight's seed uses another multiplier, which keeps its clouds from repeating the pattern
  // beside the track.
  BuildScenery(*player, width, static_cast<uint32_t>(number) * 7919u + 17u);
  BuildFlightClouds(static_cast<uint32_t>(number) * 104729u + 3u);
}

// Relies on the order of the level's children, track first and end second, and on the part names.
// It adds new rails at each call, so it belongs in Start and not in a repeated refresh.
void ThemeDressing::DressTrack(Transform& level, float width) {
  if (level.childCount() > 0) {
    for (Transform* part : level.GetChild(0)->children()) {
      auto* r = part->gameObject().GetComponent<engine::MeshRenderer>();
      if (!r || !r->material) continue;
      if (part->name() == "Ground")
        r->material->color = theme_.track;
      else
        r->material->color = theme_.trackEdge;
    }
    // A rail on posts along each kerb, as long as the track.
    Transform* track = level.GetChild(0);
    // Rails are added after the loop above, since as children of the track not named "Ground" they
    // would otherwise take the kerbs' colour. For a width of 10 they lie at x = -5.45 and 5.45, in
    // line with the posts that BuildScenery places.
    if (track->childCount() > 0) {
      const Transform* ground = track->GetChild(0);
      const float run = ground->localScale().z;
      const float mid = ground->localPosition().z;
      for (float side : {-1.0f, 1.0f})
        Mesh(track, "Rail", PrimitiveMesh::Cube, theme_.fence,
             {side * (width * 0.5f + 0.45f), 0.85f, mid}, {0.12f, 0.12f, run});
    }
  }
  // The end deck in the theme's colours.
  if (level.childCount() > 1)
    for (Transform* piece : level.GetChild(1)->children())
      if (piece->gameObject().tag == "Finish")
        for (Transform* part : piece->children())
          if (part->name() == "Deck")
            if (auto* r = part->gameObject().GetComponent<engine::MeshRenderer>())
              r->material->color = theme_.deck;
}

void ThemeDressing::BuildScenery(Transform& player, float width, uint32_t seed) {
  GameObject* root = Empty(nullptr, "Scenery");
  Transform* r = &root->transform();
  const Theme t = theme_;
  const float edge = width * 0.5f;
  const float ground = t.landLevel;

  // Fence posts: close, so they run past quickly and show the speed.
  for (float side : {-1.0f, 1.0f}) {
    // Thirteen posts a side: with the player at z = 0 they fill slots -3 to 9, which is z = -18 to
    // 54.
    SceneryBelt* posts =
        Belt(r, "Posts", Count(72, 6), 6, seed + (side < 0 ? 1 : 2), &player, [&](Transform* p) {
          return Mesh(p, "Post", PrimitiveMesh::Cube, t.fence, {0, 0, 0}, {0.16f, 1.0f, 0.16f});
        });
    posts->place = [side, edge](Transform& item, int64_t slot, uint32_t, const Vector3&) {
      // The 6 here must equal the belt's spacing, or the posts drift away from the window that the
      // belt computes.
      item.SetPosition({side * (edge + 0.45f), 0.5f, static_cast<float>(slot) * 6});
    };
  }

  // nearX and farX count outwards from the track's edge, and the scale is drawn between its two
  // limits. `lift` and `liftJitter` raise a prop above the land.
  struct Layer {
    float spacing, nearX, farX, minScale, maxScale;
    std::function<GameObject*(Transform*)> make;
    float lift = 0;  // above the land
    float liftJitter = 0;
  };
  std::vector<Layer> layers;
  // Layers go from close, small and dense to far, large and sparse. Trees make pools of 10, 6 and
  // 3 props a side, 38 in all.
  switch (t.scenery) {
    case Scenery::Trees:
      layers.push_back({16, 5, 11, 0.6f, 1.0f, [&](Transform* p) { return Tree(p, t); }});
      layers.push_back({30, 14, 34, 0.9f, 1.5f, [&](Transform* p) { return Tree(p, t); }});
      layers.push_back({90, 45, 75, 16, 28, [&](Transform* p) { return Hill(p, t); }});
      break;
    case Scenery::Rocks:
      layers.push_back({16, 3, 10, 0.7f, 1.3f, [&](Transform* p) { return Boulder(p, t); }});
      layers.push_back({32, 18, 40, 8, 16, [&](Transform* p) { return Mesa(p, t); }});
      break;
    case Scenery::Coast:
      layers.push_back({32, 10, 22, 0.8f, 1.1f, [&](Transform* p) { return Turbine(p, t, true); }});
      layers.push_back(
          {44, 34, 60, 1.2f, 1.8f, [&](Transform* p) { return Turbine(p, t, false); }});
      break;
    case Scenery::City:
      layers.push_back({18, 12, 20, 5, 8, [&](Transform* p) { return Tower(p, t); }});
      layers.push_back({26, 22, 45, 7, 12, [&](Transform* p) { return Tower(p, t); }});
      break;
    case Scenery::Clouds:
      layers.push_back({15, 4, 16, 0.7f, 1.3f, [&](Transform* p) { return Cloud(p, t); }, 1, 3});
      layers.push_back({30, 22, 60, 1.5f, 3.0f, [&](Transform* p) { return Cloud(p, t); }, 0, 6});
      break;
  }
  int index = 0;
  for (const Layer& layer : layers) {
    for (float side : {-1.0f, 1.0f}) {
      // Counts sides as well as layers, so left and right get different seeds and do not mirror
      // each other. Inserting a layer shifts the seeds of those after it.
      ++index;
      SceneryBelt* belt =
          Belt(r, "Layer " + std::to_string(index), Count(kAhead, layer.spacing), layer.spacing,
               seed + 10 + static_cast<uint32_t>(index), &player, layer.make);
      const Scenery kind = t.scenery;
      // Copies the layer, because this runs long after BuildScenery has returned. The copied
      // `make` still refers to the local theme, so it must not be called from here. Each property
      // has its own salt, so one can change without disturbing the others.
      belt->place = [=](Transform& item, int64_t slot, uint32_t h, const Vector3&) {
        const float x = side * (edge + layer.nearX + (layer.farX - layer.nearX) * HashUnit(h, 1));
        // The offset stops at 0.8 of a slot, so neighbours in a belt stay at least 0.2 apart: 3.2
        // units at spacing 16.
        const float z = (static_cast<float>(slot) + 0.8f * HashUnit(h, 2)) * layer.spacing;
        const float s = layer.minScale + (layer.maxScale - layer.minScale) * HashUnit(h, 3);
        float y = ground + layer.lift + layer.liftJitter * HashUnit(h, 4);
        Vector3 scale{s, s, s};
        // A block's height is 0.7 to 1.9 times the land's depth below zero, so land at -40 gives
        // 28 to 76 units. The land level has to be negative here.
        if (kind == Scenery::City) {
          // Blocks of every height, tall enough to rise past the track.
          scale = {s, (-ground) * (0.7f + 1.2f * HashUnit(h, 5)),
                   s * (0.8f + 0.5f * HashUnit(h, 6))};
        } else if (kind == Scenery::Rocks && layer.minScale > 4) {
          // The scale limit tells mesas (from 8) from boulders (from 0.7). A mesa's base is on the
          // land and its height first makes up the land's depth: with land at -3, s = 10 and a
          // draw of 0.5 it is 3 + 8.5 = 11.5 tall and ends 8.5 above zero.
          scale = {s, (-ground) + s * (0.4f + 0.9f * HashUnit(h, 5)), s * 0.8f};
        }
        item.SetPosition({x, y, z});
        item.SetLocalScale(scale);
        // City blocks are not turned, as their windows are on the -z face alone.
        item.SetLocalEulerAngles({0, kind == Scenery::City ? 0 : 360 * HashUnit(h, 7), 0});
      };
      // The pool stays the same size, so the extra reach behind is taken from the front: at least
      // 100 units ahead stay covered instead of 115.
      if (t.scenery == Scenery::Coast) belt->behind = 30;
    }
  }

  // Speed lines at the sides while the chain runs.
  GameObject* streaks = Empty(nullptr, "SpeedLines");
  // Kept apart from the scenery root so that Update can switch all the lines with one object.
  streakRoot_ = streaks;
  auto look = engine::MakeMaterial(Color{1, 1, 1, 0.55f});
  look->transparent = true;
  look->unlit = true;
  SceneryBelt* lines =
      Belt(&streaks->transform(), "Lines", Count(kStreakAhead, 3.5f), 3.5f, seed + 99, &player,
           [&](Transform* p) {
             return Mesh(p, "Line", PrimitiveMesh::Cube, look, {0, 0, 0}, {0.05f, 0.05f, 1});
           });
  // With the player at z = 0 the first slot is floor(6 / 3.5) = 1, so the lines begin at z = 3.5.
  lines->behind = -6;  // they start just ahead of the chain
  lines->place = [edge](Transform& item, int64_t slot, uint32_t h, const Vector3&) {
    const float side = HashUnit(h, 1) < 0.5f ? -1.0f : 1.0f;
    item.SetPosition({side * (edge + 0.8f + 2.5f * HashUnit(h, 2)), 0.4f + 2.6f * HashUnit(h, 3),
                      static_cast<float>(slot) * 3.5f});
    item.SetLocalScale({0.05f, 0.05f, 2.5f + 2.5f * HashUnit(h, 4)});
  };
  streaks->SetActive(false);
}

void ThemeDressing::BuildFlightClouds(uint32_t seed) {
  // Made now, followed once the rocket flies (see Update).
  GameObject* root = Empty(nullptr, "FlightClouds");
  // Cloud takes its colours from prop and propAlt, so a changed copy of the theme gives white
  // clouds whatever the level's scenery is.
  Theme cloud = theme_;
  cloud.prop = Color{1, 1, 1, 1};
  cloud.propAlt = Color{0.9f, 0.93f, 1, 1};
  struct Layer {
    float spacing, nearX, farX, nearZ, farZ, scale;
  };
  // Close ones beside the rocket rush past; far ones behind it drift: the parallax of a climb.
  const Layer layers[] = {{14, 7, 16, -2, 10, 1.1f}, {30, 0, 45, 45, 90, 2.6f}};
  int index = 0;
  for (const Layer& layer : layers) {
    ++index;
    // The pools hold 13 and 7 clouds. With 40 units kept below the rocket, at least 120 above it
    // are covered.
    SceneryBelt* belt =
        Belt(&root->transform(), "Flight Layer " + std::to_string(index), Count(160, layer.spacing),
             layer.spacing, seed + index, nullptr, [&](Transform* p) { return Cloud(p, cloud); });
    belt->vertical = true;
    belt->behind = 40;
    // x and z are taken from where the rocket is when the cloud changes slot, so clouds already
    // placed do not move sideways with it.
    belt->place = [layer](Transform& item, int64_t slot, uint32_t h, const Vector3& at) {
      const float side = HashUnit(h, 1) < 0.5f ? -1.0f : 1.0f;
      const float x = side * (layer.nearX + (layer.farX - layer.nearX) * HashUnit(h, 2));
      const float z = layer.nearZ + (layer.farZ - layer.nearZ) * HashUnit(h, 3);
      const float s = layer.scale * (0.7f + 0.6f * HashUnit(h, 4));
      item.SetPosition(
          {at.x + x, (static_cast<float>(slot) + HashUnit(h, 5)) * layer.spacing, at.z + z});
      item.SetLocalScale({s, s, s});
    };
  }
  // Stars come out once the sky is dark, around the rocket.
  GameObject* starsGo = Empty(&root->transform(), "FlightStars");
  auto* stars = starsGo->AddComponent<engine::ParticleSystem>();
  stars->kind = engine::ParticleKind::Stars;
  stars->playOnAwake = false;
  stars->radius = 45;
  stars->emissionRate = 40;
  stars->startLifetime = 3;
  stars->startSize = 0.5f;
  stars->maxParticles = 160;
  stars_ = stars;
  root->SetActive(false);
  flightRoot_ = root;
}

// Switches the speed lines first, then returns until the height bar is showing and a rocket
// exists. Those two are the sign that the flight has begun.
void ThemeDressing::Update() {
  const bool running = game::GameConstants::IsPlayerMoving && !game::GameConstants::reachEnd;
  if (GameObject* s = streakRoot_.get(); s && s->activeSelf() != running) s->SetActive(running);

  game::GameManager* gm = game::GameManager::inst.get();
  game::PlayerController* pc = gm ? gm->playerController.get() : nullptr;
  if (!pc || !pc->heightBar || !pc->heightBar->activeInHierarchy() || !pc->rocketObject()) return;
  Transform& rocket = pc->rocketObject()->transform();
  // Runs once, on the flight's first frame, so that flightBase_ is the height at launch and later
  // heights are measured from it.
  if (!flying_) {
    flying_ = true;
    flightBase_ = rocket.position().y;
    if (GameObject* clouds = flightRoot_.get()) {
      // The stars are a child of the same root but have no belt, hence the test. The targets are
      // set before the root is activated, so the belts can place their clouds at once.
      for (Transform* layer : clouds->transform().children())
        if (auto* belt = layer->gameObject().GetComponent<SceneryBelt>()) belt->follow = &rocket;
      clouds->SetActive(true);
    }
  }
  // The sky darkens towards space as the rocket climbs, most of the way by the top of the
  // flight (a short flight does not reach the dark).
  const float span =
      std::max(kFlightSpan * 0.3f, std::min(kFlightSpan, pc->rocketTopPos.y - flightBase_));
  // `span` lies between 126 and 420 units, and its second use caps `k`. A span of 126 ends at k =
  // 0.5 and dark = 0.5; one of 420 ends at k = 0.95 and dark of about 0.99.
  const float k = std::clamp((rocket.position().y - flightBase_) / span, 0.0f, 1.0f) *
                  std::clamp(span / kFlightSpan * 1.6f, 0.5f, 0.95f);
  const float dark = k * k * (3 - 2 * k);
  if (engine::Camera* cam = engine::Camera::main())
    cam->backgroundColor = Mix(theme_.sky, theme_.flightTop, dark);
  const engine::SkyLook sky = FlightSky(theme_, rocket.position().y - flightBase_, dark);
  engine::RenderSettings::SetSkyLook(sky);
  // The land near the pad pales with the sky below it and goes once the deck has closed over
  // it, so no edge of it shows against the sea of cloud.
  if (engine::Material* look = landLook_.get()) {
    const Color c = Mix(sky.ground, sky.seaColor, sky.sea);
    look->color = {c.r, c.g, c.b, 1};
  }
  // Acts only when the land's state differs from the wanted one. The sea passes 0.98 at about 140
  // units up, and the land returns if the rocket sinks below that.
  if (GameObject* ground = land.get(); ground && ground->activeSelf() == (sky.sea >= 0.98f))
    ground->SetActive(sky.sea < 0.98f);
  if (engine::ParticleSystem* stars = stars_.get()) {
    stars->transform().SetPosition(rocket.position() + Vector3{0, 25, 50});
    // A span under about 144 units caps `k` below 0.55, so the stars stay out on such a flight.
    if (k > 0.55f && !stars->isPlaying()) stars->Play();
  }
}

void DressIdleSurroundings(const Vector3& areaMin, const Vector3& areaMax) {
  auto* dress = Empty(nullptr, "IdleSurroundings")->AddComponent<IdleSurroundings>();
  // The corners have to be in place before Start reads them for the ring.
  dress->areaMin = areaMin;
  dress->areaMax = areaMax;
}

void IdleSurroundings::Start() {
  const int number = game::GameConstants::Instance().currentLevelNo;
  const Theme t = ThemeForLevel(LoadThemes(), number);
  if (engine::Camera* cam = engine::Camera::main()) cam->backgroundColor = t.sky;
  // Recolours all the lights found in the scene, where ThemeDressing changes just the one it was
  // given.
  for (engine::Light* light : engine::FindObjectsOfType<engine::Light>()) {
    light->color = t.light;
    light->intensity = t.lightIntensity;
  }
  engine::RenderSettings::SetAmbientLight(t.ambient);
  engine::RenderSettings::SetSkyLook(SkyOf(t));
  if (GameObject* fields = GameObject::Find("Surroundings"))
    if (auto* r = fields->GetComponent<engine::MeshRenderer>()) {
      r->material = engine::MakeMaterial(t.land);
      r->material->unlit = true;
    }
  // A ring of the theme's scenery round the walls, never on the board.
  GameObject* root = Empty(nullptr, "IdleScenery");
  const Vector3 mid = (areaMin + areaMax) * 0.5f;
  const Vector3 half = (areaMax - areaMin) * 0.5f;
  const uint32_t seed = static_cast<uint32_t>(number) * 31337u + 5u;
  for (int i = 0; i < 36; ++i) {
    const uint32_t h = DressingHash(seed, i);
    // Round the board, from just outside its walls outwards, and never between the camera (on
    // the near side, looking down) and the board.
    const float angle = 6.2831853f * (static_cast<float>(i) + HashUnit(h, 2)) / 36.0f;
    // Skips an arc of about 157 degrees on the -z side, which leaves roughly 20 of the 36 props.
    if (std::sin(angle) < -0.2f) continue;
    GameObject* prop = nullptr;
    float scale = 1;
    switch (t.scenery) {
      case Scenery::Trees:
        prop = Tree(&root->transform(), t);
        scale = 0.8f + 0.6f * HashUnit(h, 1);
        break;
      case Scenery::Rocks:
        // The same test picks the scale below: a mesa is a unit block and needs 4 to 8, a boulder
        // is already full size.
        prop = i % 3 == 0 ? Mesa(&root->transform(), t) : Boulder(&root->transform(), t);
        scale = i % 3 == 0 ? 4 + 4 * HashUnit(h, 1) : 0.7f + 0.5f * HashUnit(h, 1);
        break;
      case Scenery::Coast:
        prop = Turbine(&root->transform(), t, true);
        scale = 0.6f + 0.3f * HashUnit(h, 1);
        break;
      case Scenery::City:
        prop = Tower(&root->transform(), t);
        scale = 3 + 3 * HashUnit(h, 1);
        break;
      case Scenery::Clouds:
        prop = Cloud(&root->transform(), t);
        scale = 0.8f + 0.8f * HashUnit(h, 1);
        break;
    }
    // Measured in half sizes of the board, plus 4 units: with a half width of 10, a prop straight
    // along x stands 16.5 to 30.5 from the middle.
    const float reach = 1.25f + 1.4f * HashUnit(h, 3);
    Vector3 at{mid.x + std::cos(angle) * (half.x * reach + 4), -0.2f,
               mid.z + std::sin(angle) * (half.z * reach + 4)};
    Vector3 size{scale, scale, scale};
    if (t.scenery == Scenery::City) size = {scale, scale * (2 + 3 * HashUnit(h, 4)), scale};
    if (t.scenery == Scenery::Clouds) at.y = -1.5f;
    // `prop` is dereferenced untested, so a new Scenery value needs a case above that sets it.
    MarkScenery(*prop);
    prop->transform().SetPosition(at);
    prop->transform().SetLocalScale(size);
    prop->transform().SetLocalEulerAngles({0, 360 * HashUnit(h, 5), 0});
  }
}

}  // namespace scenes
