#include "scenes/game_scene.h"

#include <algorithm>

#include "camera/qm_advanced_cam_follow.h"
#include "camera/qm_camera_shake.h"
#include "level/game_manager.h"
#include "level/level_content.h"
#include "level/player_controller.h"
#include "scenes/finale_dressing.h"
#include "scenes/game_screens.h"
#include "scenes/level_pieces.h"
#include "scenes/rocket_dressing.h"
#include "scenes/run_dressing.h"
#include "scenes/scene_kit.h"
#include "scenes/screen_dressing.h"
#include "scenes/theme_dressing.h"
#include "scenes/view_smoothing.h"
#include "state/game_constants.h"

namespace scenes {

using engine::PrimitiveMesh;

namespace {

// A light tiled track with warm rails: dark batteries and their shadows read on it, and the
// tiles running past show the speed.
constexpr Color kTrack{0.54f, 0.58f, 0.74f, 1};
constexpr Color kTrackEdge{1.0f, 0.62f, 0.18f, 1};
// Land far below the track, fading into the haze: the track is a road in the sky.
constexpr Color kLand{0.3f, 0.52f, 0.42f, 1};
constexpr Color kFin{0.9f, 0.3f, 0.26f, 1};
constexpr Color kFlame{1.0f, 0.55f, 0.1f, 1};
constexpr Color kFlameCore{1.0f, 0.93f, 0.55f, 1};
constexpr Color kSmoke{0.9f, 0.9f, 0.93f, 0.75f};
constexpr Color kGaugeBack{0.08f, 0.09f, 0.14f, 1};
constexpr Color kGaugeFill{0.3f, 1.0f, 0.45f, 1};
// The rockets' models are this many times their content size.
constexpr float kRocketSize = 3.0f;

// One level: child 0 the track, child 1 the pieces, child 2 the end position. The pieces are
// built when the level is first played (game::LevelPieces).
GameObject* BuildLevel(Transform* container, game::LevelRecord& record, int number) {
  GameObject* level = Empty(container, "Level " + std::to_string(number));
  GameObject* track = Empty(&level->transform(), "Track");
  float run = record.endPosition.z + 20;  // the track carries on under the rockets
  engine::MaterialPtr tiles = engine::MakeMaterial(kTrack);
  tiles->texture = "checker";
  tiles->textureScale = {record.width / 4, (run + 10) / 4};  // tiles of two units
  Mesh(&track->transform(), "Ground", PrimitiveMesh::Cube, tiles, {0, -0.1f, run * 0.5f - 5},
       {record.width, 0.2f, run + 10});
  for (float side : {-1.0f, 1.0f})
    Mesh(&track->transform(), side < 0 ? "EdgeLeft" : "EdgeRight", PrimitiveMesh::Cube, kTrackEdge,
         {side * (record.width * 0.5f + 0.15f), 0.1f, run * 0.5f - 5}, {0.3f, 0.4f, run + 10});
  GameObject* pieces = Empty(&level->transform(), "Pieces");
  Empty(&level->transform(), "EndPos", record.endPosition);
  level->SetActive(false);
  auto* builder = level->AddComponent<game::LevelPieces>();
  builder->container = &pieces->transform();
  builder->pieces = std::move(record.pieces);
  return level;
}

// Child order matters: 0 the point the camera follows at launch, 1..3 the efficiency dressings,
// 4..6 the speed dressings, 7 the body, 8 the nose, 9 the booster flame, last the fill bar. The
// rocket is built at kRocketSize times its content height, so it stands out from the finale
// camera's distance; the fuel gauge faces that camera (the -z side).
GameObject* BuildRocket(Transform* group, const game::RocketEntry& entry, int index) {
  GameObject* rocket = Empty(group, "Rocket " + std::to_string(index) + " " + entry.name);
  Transform* t = &rocket->transform();
  t->SetLocalScale({kRocketSize, kRocketSize, kRocketSize});
  float h = std::max(entry.height, 2.0f);
  Color body{entry.color.x, entry.color.y, entry.color.z, 1};
  Empty(t, "CameraPoint", {0, h * 0.75f, 0});
  for (int i = 1; i <= 3; ++i) {
    // Fins grow with each efficiency level. They stand out to the sides, flat to the camera
    // behind the rocket, so they read as fins and not as slivers along the body's outline.
    float s = 0.6f + 0.25f * static_cast<float>(i);
    GameObject* fins = Empty(t, "Efficiency" + std::to_string(i));
    for (float side : {-1.0f, 1.0f})
      Mesh(&fins->transform(), "Fin", PrimitiveMesh::Cube, kFin,
           {side * (0.62f + 0.3f * s), 0.55f * s, 0.25f}, {0.6f * s, 1.1f * s, 0.14f});
  }
  for (int i = 1; i <= 3; ++i) {
    // Side boosters, one more pair per speed level.
    GameObject* boosters = Empty(t, "Speed" + std::to_string(i));
    for (int k = 0; k < i; ++k)
      for (float side : {-1.0f, 1.0f})
        Mesh(&boosters->transform(), "Booster", PrimitiveMesh::Cylinder,
             Color{0.85f, 0.3f, 0.25f, 1}, {side * (0.75f + 0.12f * k), 0.9f, (k - 1) * 0.45f},
             {0.32f, 0.9f, 0.32f});
  }
  Mesh(t, "Body", PrimitiveMesh::Cylinder, body, {0, h * 0.4f, 0}, {1.3f, h * 0.4f, 1.3f});
  Mesh(t, "Nose", PrimitiveMesh::Cone, Color{0.95f, 0.3f, 0.25f, 1}, {0, h * 0.8f + 0.6f, 0},
       {1.3f, 1.2f, 1.3f});
  GameObject* flame =
      Mesh(t, "BoosterFlame", PrimitiveMesh::Cone, kFlame, {0, -0.6f, 0}, {0.9f, -1.4f, 0.9f});
  flame->GetComponent<engine::MeshRenderer>()->material->unlit = true;
  flame->SetActive(false);

  // The exhaust of every flight: a flame with a hot core, and smoke blowing down.
  GameObject* exhaust = Empty(t, "Exhaust", {0, -0.2f, 0});
  GameObject* plume = Mesh(&exhaust->transform(), "Plume", PrimitiveMesh::Cone, kFlame,
                           {0, -0.9f, 0}, {1.1f, -1.8f, 1.1f});
  plume->GetComponent<engine::MeshRenderer>()->material->unlit = true;
  GameObject* core = Mesh(&plume->transform(), "Core", PrimitiveMesh::Cone, kFlameCore,
                          {0, -0.1f, 0}, {0.55f, 0.7f, 0.55f});
  core->GetComponent<engine::MeshRenderer>()->material->unlit = true;
  GameObject* smokeGo = Empty(&exhaust->transform(), "Smoke", {0, -1.2f, 0});
  // Pointing up: the exhaust sets its speed from the climb, so the puffs trail the nozzle.
  smokeGo->transform().SetLocalEulerAngles({-90, 0, 0});
  auto* smoke = smokeGo->AddComponent<engine::ParticleSystem>();
  smoke->kind = engine::ParticleKind::Wind;
  smoke->playOnAwake = false;
  smoke->startColor = kSmoke;
  smoke->emissionRate = 60;
  smoke->startSpeed = 0;
  smoke->startLifetime = 1.4f;
  smoke->startSize = 2.6f;
  smoke->radius = 1.2f;
  auto* burn = rocket->AddComponent<RocketExhaust>();
  burn->flame = plume;
  burn->smoke = smoke;

  // The fuel gauge: a dark window on the body, the fill rising in it, the percentage above.
  const float gaugeH = h * 0.5f;
  Mesh(t, "GaugeFrame", PrimitiveMesh::Cube, kGaugeBack, {0, h * 0.12f + gaugeH * 0.5f, -0.64f},
       {0.62f, gaugeH + 0.16f, 0.06f});
  GameObject* percent = Empty(t, "GaugeText", {0, h * 0.12f + gaugeH + 0.75f, -0.75f});
  auto* percentText = percent->AddComponent<engine::TextMesh>();
  percentText->characterSize = 0.9f;
  percentText->color = kGaugeFill;
  GameObject* bar = Empty(t, "FillBar", {0, h * 0.12f, -0.68f});
  GameObject* fill = Mesh(&bar->transform(), "Fill", PrimitiveMesh::Cube, kGaugeFill,
                          {0, gaugeH * 0.5f, 0}, {0.46f, gaugeH, 0.05f});
  fill->GetComponent<engine::MeshRenderer>()->material->unlit = true;
  auto* gauge = rocket->AddComponent<RocketGauge>();
  gauge->fillBar = &bar->transform();
  gauge->label = percentText;
  rocket->AddComponent<engine::Animation>();
  return rocket;
}

}  // namespace

namespace {

// What the scene reads from the content folder, with what went wrong.
struct SceneContent {
  std::vector<game::LevelRecord> levels;
  std::string levelError;
  bool levelsRead = false;
  std::optional<game::RocketFile> rockets;
  std::string rocketError;
  bool rocketsRead = false;
};

void ReadLevels(SceneContent& c) {
  c.levels = game::LoadAllLevels(game::ContentDir() + "/levels", c.levelError);
  c.levelsRead = true;
}

void ReadRockets(SceneContent& c) {
  c.rockets = game::LoadRocketFile(game::ContentDir() + "/rockets.json", c.rocketError);
  c.rocketsRead = true;
}

// Read ahead by the loading scene, taken by the next build.
std::optional<SceneContent> gContentAhead;
const engine::PerLaunch kPerLaunch{
    [] { engine::LaunchStatics::Keep("scenes::gContentAhead", gContentAhead); }};

}  // namespace

bool ReadGameSceneContentAhead() {
  if (!gContentAhead) gContentAhead.emplace();
  SceneContent& c = *gContentAhead;
  if (!c.levelsRead) {
    ReadLevels(c);
    return false;
  }
  if (!c.rocketsRead) ReadRockets(c);
  return true;
}

bool CheckGameContent(std::string& error) {
  error.clear();
  if (game::LoadAllLevels(game::ContentDir() + "/levels", error).empty()) return false;
  return static_cast<bool>(game::LoadRocketFile(game::ContentDir() + "/rockets.json", error));
}

void BuildGameScene() {
  SceneContent content = gContentAhead ? std::move(*gContentAhead) : SceneContent{};
  gContentAhead.reset();
  if (!content.levelsRead) ReadLevels(content);
  if (!content.rocketsRead) ReadRockets(content);
  std::vector<game::LevelRecord>& levels = content.levels;
  if (!content.levelError.empty())
    engine::Debug::LogError("The game scene has no levels: " + content.levelError);
  std::optional<game::RocketFile>& rockets = content.rockets;
  if (!rockets) engine::Debug::LogError("The game scene has no rockets: " + content.rocketError);

  GameObject* light = Empty(nullptr, "Directional Light");
  light->transform().SetEulerAngles({50, -30, 0});
  auto* sun = light->AddComponent<engine::Light>();
  sun->intensity = 1.1f;

  // The camera wakes before the level manager, which aims it at the player when it wakes.
  GameObject* cam = Empty(nullptr, "Main Camera", {0, 7, -10});
  cam->tag = "MainCamera";
  // Wide enough, on a portrait phone, for the chain at the track's edge and its tail right under
  // the camera.
  cam->AddComponent<engine::Camera>()->fieldOfView = 76;
  cam->AddComponent<game::qm_cameraShake>();
  auto* follow = cam->AddComponent<game::qm_advancedCamFollow>();
  follow->generalOffset = {0, 7, 0};
  // After the follow camera, so it smooths the pose of the same frame.
  cam->AddComponent<ViewSmoothing>();

  GameObject* land =
      Mesh(nullptr, "Land", PrimitiveMesh::Cube, kLand, {0, -14, 200}, {1200, 1, 1600});

  GameObject* container = Empty(nullptr, "Levels");
  for (size_t i = 0; i < levels.size(); ++i)
    BuildLevel(&container->transform(), levels[i], static_cast<int>(i) + 1);

  GameObject* group = Empty(nullptr, "Rockets");
  std::vector<game::Rocket> list;
  if (rockets)
    for (size_t i = 0; i < rockets->rockets.size(); ++i) {
      BuildRocket(&group->transform(), rockets->rockets[i], static_cast<int>(i));
      list.push_back(rockets->rockets[i].rocket);
    }

  // One player for every level: it may use the narrowest track's width.
  float narrowest = 10;
  for (const auto& level : levels) narrowest = std::min(narrowest, level.width);
  game::PlayerParts parts = game::BuildPlayer(nullptr, {.xLimit = narrowest * 0.5f});
  GameObject* player = parts.player;
  parts.controller->cam = cam->GetComponent<engine::Camera>();
  follow->targets = {&player->transform()};

  GameObject* canvas = MakeCanvas("GameCanvas");
  engine::Text* levelText =
      Label(&canvas->transform(), "LevelText", {0.5f, 1}, {0, -150}, {700, 110}, "Level 1", 72);
  engine::Text* fps = Label(&canvas->transform(), "FpsMeter", {0, 1}, {20, -20}, {260, 60}, "", 34,
                            palette::Muted, engine::TextAlign::Left);
  canvas->AddComponent<FrameRateShown>()->meter = &fps->gameObject();
  game::BuildCellPopup(*parts.controller, canvas->transform());
  // The screens wake before the level manager, which picks the level-3 pop-up after them.
  BuildGameScreens(&canvas->transform(),
                   rockets ? rockets->rockets : std::vector<game::RocketEntry>{});

  GameObject* managerObject = Empty(nullptr, "GameManager");
  auto* gm = managerObject->AddComponent<game::GameManager>();
  gm->Levels = container;
  gm->player = &player->transform();
  gm->allRockets = &group->transform();
  gm->levelText = levelText;
  gm->fpsMeter = fps;
  gm->positiveMat = engine::MakeMaterial(Color{0.2f, 0.8f, 0.35f, 0.45f});
  gm->positiveMat->transparent = true;
  gm->negativeMat = engine::MakeMaterial(Color{0.95f, 0.25f, 0.2f, 0.45f});
  gm->negativeMat->transparent = true;
  gm->sceneRocketList = std::move(list);
  FinaleParts finale = DressFinale(*gm, canvas->transform());
  // The flight alongside the rocket, on the camera after the pour's framing.
  cam->AddComponent<FlightFraming>()->player = parts.controller;

  // The level's theme: sky, light, track, land and scenery, once the level is chosen.
  auto* theme = Empty(nullptr, "Theme")->AddComponent<ThemeDressing>();
  theme->land = land;
  theme->sun = sun;
  theme->skyMat = finale.skyMat;

  // Numbers and sparks over the head battery for every gain and loss of the chain.
  GameObject* popsGo = Empty(nullptr, "ChainPops");
  auto* pops = popsGo->AddComponent<ChainPops>();
  pops->player = parts.controller;
  for (int i = 0; i < 6; ++i) {
    GameObject* pop = Empty(&popsGo->transform(), "Pop " + std::to_string(i));
    auto* text = pop->AddComponent<engine::TextMesh>();
    text->characterSize = 0.8f;
    pop->SetActive(false);
    pops->pops.emplace_back(text);
  }
  GameObject* sparksGo = Empty(&popsGo->transform(), "PopSparks");
  auto* sparks = sparksGo->AddComponent<engine::ParticleSystem>();
  sparks->kind = engine::ParticleKind::Sparks;
  sparks->playOnAwake = false;
  sparks->loop = false;
  sparks->duration = 0.1f;
  sparks->emissionRate = 0;
  sparks->burstCount = 22;
  sparks->startSpeed = 6;
  sparks->startLifetime = 0.55f;
  sparks->startSize = 0.22f;
  sparks->gravityModifier = 0.5f;
  sparks->maxParticles = 60;
  pops->sparks = sparks;

  // The chain told link from link, and its length over the head.
  auto* look = Empty(nullptr, "ChainLook")->AddComponent<ChainLook>();
  look->player = parts.controller;
  GameObject* count = Empty(&look->transform(), "ChainCount");
  auto* countText = count->AddComponent<engine::TextMesh>();
  countText->characterSize = 1.25f;
  count->SetActive(false);
  look->counter = countText;
  pops->look = look;
}

}  // namespace scenes
