#include "scenes/idle_scene.h"

#include <algorithm>

#include "camera/board_framing.h"
#include "economy/coin_system.h"
#include "economy/upgrade_meta.h"
#include "idle/ai_character.h"
#include "idle/character_movement.h"
#include "idle/idle_machine.h"
#include "idle/idle_manager.h"
#include "idle/idle_rocket.h"
#include "idle/idle_ui_manager.h"
#include "idle/idle_upgrade.h"
#include "idle/item_idle.h"
#include "idle/joystick.h"
#include "idle/object_pool.h"
#include "platform/json.h"
#include "platform/tween.h"
#include "scenes/idle_dressing.h"
#include "scenes/level_pieces.h"
#include "scenes/scene_kit.h"
#include "scenes/screen_dressing.h"
#include "scenes/theme_dressing.h"
#include "state/game_constants.h"

namespace scenes {

using engine::PrimitiveMesh;
using engine::Quaternion;
using engine::Ref;

namespace {

namespace tw = engine::tween;

constexpr Color kGround{0.42f, 0.58f, 0.44f, 1};
constexpr Color kWall{0.55f, 0.6f, 0.68f, 1};
constexpr Color kSurroundings{0.33f, 0.5f, 0.36f, 1};
constexpr Color kMachine{0.42f, 0.47f, 0.58f, 1};
constexpr Color kFiller{1.0f, 0.8f, 0.2f, 1};
constexpr Color kStore{0.3f, 0.55f, 0.85f, 1};
constexpr Color kFinal{0.25f, 0.75f, 0.5f, 1};
constexpr Color kShell{0.2f, 0.22f, 0.26f, 1};
constexpr Color kCash{0.35f, 0.8f, 0.35f, 1};
constexpr Color kPlayer{0.2f, 0.45f, 0.95f, 1};
constexpr Color kAi{1.0f, 0.55f, 0.15f, 1};
constexpr Color kLocked{0.62f, 0.64f, 0.68f, 1};
constexpr float kCameraPitch = 52;
// Words in the world are this many units a line: 14 pixels or more on the narrowest phone we
// support (360 wide), where the far row of the framed board is about 17 pixels a unit.
constexpr float kCaption = 1.05f;
// The bold face's characters are at most this wide, a share of the line.
constexpr float kCharWidth = 0.68f;
constexpr float kPad = 3.8f;  // the step-on pads' side
// The pool shrinks batteries to 0.06; the models are authored at this size so they read at
// about 0.9 units tall.
constexpr float kModelScale = 9.0f;

Color Rgb(const Vector3& c) {
  return {c.x, c.y, c.z, 1};
}

// 3D text that faces the follow camera.
engine::TextMesh* WorldLabel(Transform* parent, std::string name, Vector3 localPosition,
                             std::string text, float size, Color color = palette::Ink) {
  GameObject* go = Empty(parent, std::move(name), localPosition);
  // The angle is set once, when the label is built, and has no yaw. It faces the camera only as
  // long as the camera also keeps a yaw of 0, as it has when the scene is built.
  go->transform().SetRotation(engine::Quat::Euler(kCameraPitch, 0, 0));
  auto* t = go->AddComponent<engine::TextMesh>();
  t->text = std::move(text);
  t->characterSize = size;
  t->color = color;
  return t;
}

// Words on a dark board of their own, sized to them, leaning back to face the camera: they read
// on the light floor and the grey locked stations alike.
engine::TextMesh* Sign(Transform* parent, std::string name, Vector3 localPosition,
                       const std::string& text, float size, Color color = palette::Ink) {
  size_t longest = 0, lines = 1;
  for (size_t from = 0, to; from <= text.size(); from = to + 1, ++lines) {
    to = std::min(text.find('\n', from), text.size());
    longest = std::max(longest, to - from);
  }
  --lines;
  GameObject* sign = Empty(parent, name + "Sign", localPosition);
  sign->transform().SetRotation(engine::Quat::Euler(kCameraPitch, 0, 0));
  Mesh(&sign->transform(), "Board", PrimitiveMesh::Cube, palette::Panel, {0, 0, 0.06f},
       {kCharWidth * size * static_cast<float>(longest) + 0.4f,
        size * static_cast<float>(lines) + 0.25f, 0.06f});
  return WorldLabel(&sign->transform(), std::move(name), {0, 0, 0}, text, size, color);
}

// The centre is relative to the object's origin, which the callers here put at ground level. They
// pass half the height as its y, so the box stands on the ground: height 2 with centre 1 covers 0
// to 2.
engine::BoxCollider* Trigger(GameObject* go, Vector3 size, Vector3 center) {
  auto* c = go->AddComponent<engine::BoxCollider>();
  c->isTrigger = true;
  c->size = size;
  c->center = center;
  return c;
}

// A battery of the idle scene: the level run's battery (models, cells, trigger box and kinematic
// body, so machines see it pass), its models and box grown to stay readable at the pool's scale.
GameObject* BuildIdleBattery(Transform* parent) {
  GameObject* go = game::BuildBattery(parent);
  // Growth goes to the children and the box, because the root's scale belongs to the pool: 0.06
  // there times 9 here gives a model scale of 0.54 in the world. The box needs both its size and
  // its centre multiplied, or it would grow around the wrong point and drift off the models.
  for (Transform* model : go->transform().children()) model->SetLocalScale(Vector3(kModelScale));
  for (engine::BoxCollider* box : go->GetComponents<engine::BoxCollider>()) {
    box->size *= kModelScale;
    box->center *= kModelScale;
  }
  return go;
}

GameObject* BuildCash(Transform* parent) {
  GameObject* go =
      Mesh(parent, "Cash", PrimitiveMesh::Cube, kCash, {0, 0, 0}, {0.6f, 0.12f, 0.35f});
  // The band is a child of the scaled note, so its size is a share of the note's: 1.1 of 0.12 is
  // 0.132 high, and 1.05 of 0.35 is about 0.37 deep. The small excess keeps its faces from lying
  // in the same plane as the note's and flickering.
  Mesh(&go->transform(), "Band", PrimitiveMesh::Cube, palette::Accent, {0, 0, 0},
       {0.25f, 1.1f, 1.05f});
  return go;
}

int SlotsFor(int wanted, const char* what) {
  if (wanted > kMostIdleSlots) {
    engine::Debug::LogWarning(std::string("The idle scene caps ") + what + " at " +
                              std::to_string(kMostIdleSlots) + " (asked for " +
                              std::to_string(wanted) + ").");
    return kMostIdleSlots;
  }
  return std::max(wanted, 1);
}

// A machine: its trigger volume, its look, and the point batteries are sent to inside it.
game::IdleMachine* BuildMachine(const std::string& name, Vector3 position, Color color,
                                Transform*& intake) {
  // Gives the machine its body only. The caller must still set its role flag (filler, store or
  // final) and its nextPos, which for a relay may be the intake of a machine that has not been
  // built yet.
  GameObject* go = Empty(nullptr, name, position);
  Trigger(go, {3, 2, 3}, {0, 1, 0});
  Mesh(&go->transform(), "Body", PrimitiveMesh::Cube, color, {0, 0.5f, 0}, {2.4f, 1.0f, 2.4f});
  Mesh(&go->transform(), "Top", PrimitiveMesh::Cube, kShell, {0, 1.05f, 0}, {2.0f, 0.1f, 2.0f});
  intake = &Empty(&go->transform(), "Intake", {0, 1.1f, 0})->transform();
  return go->AddComponent<game::IdleMachine>();
}

// Lays the slots out in rows that are centred across x and grow towards +z from the origin. With 4
// columns and a step of 0.6 the columns lie at -0.9, -0.3, 0.3 and 0.9, and slot 5 is in column 1
// of row 1, at x -0.3 and z 0.6. A count of 64 makes 16 rows, 9 units from first to last.
Transform* Slots(Transform* parent, const std::string& name, int count, int columns, Vector3 origin,
                 float step) {
  GameObject* slots = Empty(parent, name, origin);
  for (int i = 0; i < count; ++i)
    Empty(&slots->transform(), name + " " + std::to_string(i),
          {(static_cast<float>(i % columns) - static_cast<float>(columns - 1) * 0.5f) * step, 0,
           static_cast<float>(i / columns) * step});
  return &slots->transform();
}

// A pad the character steps on; its caption (one or two lines) stands on a board of its own,
// sized for the longest line, so the words never spill over the pad's edges.
game::IdleUpgrade* BuildPad(Transform* parent, const std::string& name, Vector3 position,
                            Color color, const std::string& caption) {
  GameObject* go = Empty(parent, name, position);
  Trigger(go, {kPad, 1.5f, kPad}, {0, 0.75f, 0});
  Mesh(&go->transform(), "Plate", PrimitiveMesh::Cube, color, {0, 0.03f, 0}, {kPad, 0.06f, kPad});
  size_t longest = 0, lines = 1;
  for (size_t from = 0, to; from <= caption.size(); from = to + 1, ++lines) {
    to = std::min(caption.find('\n', from), caption.size());
    longest = std::max(longest, to - from);
  }
  --lines;
  // As large as the board's other words; a long one may stand out past the pad's edges.
  const float size = std::min(kCaption, (kPad + 1.6f) / (kCharWidth * static_cast<float>(longest)));
  GameObject* sign = Empty(&go->transform(), "Sign", {0, 0.9f, 0});
  sign->transform().SetRotation(engine::Quat::Euler(kCameraPitch, 0, 0));
  Mesh(&sign->transform(), "Board", PrimitiveMesh::Cube, palette::Panel, {0, 0, 0.06f},
       {std::max(kPad, kCharWidth * size * static_cast<float>(longest) + 0.4f),
        size * static_cast<float>(lines) + 0.3f, 0.06f});
  WorldLabel(&sign->transform(), "Caption", {0, 0, 0}, caption, size);
  return go->AddComponent<game::IdleUpgrade>();
}

// The rocket's "Fly" drives its look: up and away while flown, back on the pad when it lands.
void AnimateFlight(engine::Animator& animator, Transform& body) {
  // The subscription keeps handles instead of the references it was given, so a parameter change
  // that arrives after the animator or the body is destroyed is ignored.
  Ref<engine::Animator> anim(&animator);
  Ref<Transform> ship(&body);
  animator.onParameterChanged.Subscribe([anim, ship](const std::string& name) {
    engine::Animator* a = anim.get();
    Transform* t = ship.get();
    if (name != "Fly" || !a || !t) return;
    // Ends the flight still in progress; otherwise a landing that starts during the climb would
    // leave two tweens writing the same y. The movement is local, so only the body rises while the
    // rocket's pad, cash and count stay on the ground.
    tw::KillTweensOf(*t);
    if (a->GetBool("Fly"))
      tw::LocalMoveY(*t, 30, 3.5f).SetEase(engine::Ease::InQuad);
    else
      tw::LocalMoveY(*t, 0, 1.5f).SetEase(engine::Ease::OutQuad);
  });
}

struct Screen {
  Transform* canvas = nullptr;
  engine::Text* coinsText = nullptr;
};

Screen BuildCoinCounter(GameObject* canvas) {
  Screen s;
  s.canvas = &canvas->transform();
  GameObject* group = Rect(s.canvas, "CoinCounter", {1, 1}, {-40, -40}, {360, 110});
  Picture(&group->transform(), "CoinIcon", {0, 0.5f}, {10, 0}, {90, 90}, palette::Accent, "coin");
  Rect(&group->transform(), "CoinTarget", {0, 0.5f}, {10, 0}, {10, 10});
  s.coinsText = Label(&group->transform(), "CoinsText", {1, 0.5f}, {-10, 0}, {240, 100}, "0", 72,
                      palette::Ink, engine::TextAlign::Right);
  return s;
}

// The board's parts, each built by a function of its own. BuildIdleScene calls them in the
// order below, which is the order the objects are made in and so the order they wake in: the
// pool wakes before the spawn asks it for batteries, the manager before the panels it drives.

void BuildLight() {
  GameObject* light = Empty(nullptr, "Directional Light");
  // From the upper right, a little behind the camera: shadows fall to the side where they show.
  light->transform().SetEulerAngles({52, -60, 0});
  light->AddComponent<engine::Light>()->intensity = 1.1f;
}

void BuildGroundAndWalls(const IdleLayout& layout) {
  const Vector3 mid = (layout.areaMin + layout.areaMax) * 0.5f;
  const Vector3 span = layout.areaMax - layout.areaMin;
  Mesh(nullptr, "Ground", PrimitiveMesh::Cube, kGround, {mid.x, -0.1f, mid.z},
       {span.x + 2, 0.2f, span.z + 2});
  // Fields around the fenced board, out to where the camera's view meets the horizon: the
  // board framed on an upright phone leaves room above and below it.
  Mesh(nullptr, "Surroundings", PrimitiveMesh::Cube, kSurroundings, {mid.x, -0.3f, mid.z},
       {span.x * 16, 0.2f, span.z * 16});
  DressIdleSurroundings(layout.areaMin, layout.areaMax);  // the level's theme round the board
  struct Wall {
    Vector3 at, size;
  };
  const Wall walls[] = {{{layout.areaMin.x - 0.5f, 0.5f, mid.z}, {1, 1, span.z + 2}},
                        {{layout.areaMax.x + 0.5f, 0.5f, mid.z}, {1, 1, span.z + 2}},
                        {{mid.x, 0.5f, layout.areaMin.z - 0.5f}, {span.x + 2, 1, 1}},
                        {{mid.x, 0.5f, layout.areaMax.z + 0.5f}, {span.x + 2, 1, 1}}};
  for (const Wall& w : walls) {
    GameObject* wall = Mesh(nullptr, "Wall", PrimitiveMesh::Cube, kWall, w.at, w.size);
    wall->AddComponent<engine::BoxCollider>();
  }
}

// Wakes first, so the spawn finds it.
game::ObjectPool* BuildPool() {
  GameObject* poolObject = Empty(nullptr, "ObjectPool");
  auto* pool = poolObject->AddComponent<game::ObjectPool>();
  pool->prefabBattery =
      engine::Template([](Transform* parent) { return BuildIdleBattery(parent); });
  pool->prefabCash = engine::Template([](Transform* parent) { return BuildCash(parent); });

  return pool;
}

// Where batteries appear, the machines they travel through (relays and fillers, the store, the
// final table) and the stops of the AI character among them.
struct Yard {
  Transform* spawn = nullptr;
  std::vector<Transform*> intakes;  // of the relays, in order
  Transform* storeIntake = nullptr;
  Transform* aiStop = nullptr;
  Transform* aiHome = nullptr;
  GameObject* batteryPos = nullptr;
};

Yard BuildYard(const IdleLayout& layout) {
  Yard yard;
  GameObject* spawn = Empty(nullptr, "SpawnPoints");
  for (size_t i = 0; i < layout.spawnPoints.size(); ++i) {
    Empty(&spawn->transform(), "Spawn " + std::to_string(i), layout.spawnPoints[i]);
    Mesh(nullptr, "SpawnMark", PrimitiveMesh::Cylinder, kShell,
         layout.spawnPoints[i] + Vector3(0, 0.01f, 0), {0.9f, 0.02f, 0.9f});
  }
  std::vector<game::IdleMachine*> relays;
  for (size_t i = 0; i < layout.relays.size(); ++i) {
    const IdleRelayRecord& r = layout.relays[i];
    Transform* intake = nullptr;
    game::IdleMachine* m = BuildMachine((r.filler ? "Filler " : "Relay ") + std::to_string(i + 1),
                                        r.position, r.filler ? kFiller : kMachine, intake);
    m->isFiller = r.filler;
    // Machines stand close together: every other caption a step higher, so none run into
    // each other.
    const float captionY = 2.4f + 1.9f * static_cast<float>(i % 2);
    Sign(&m->transform(), "Caption", {0, captionY, 0}, r.filler ? "CHARGER" : "CONVEYOR", kCaption);
    relays.push_back(m);
    yard.intakes.push_back(intake);
  }
  game::IdleMachine* store = BuildMachine("Store", layout.storePosition, kStore, yard.storeIntake);
  store->isStore = true;
  store->nextPos = Slots(&store->transform(), "Shelf", std::max(1, layout.storeSlots), 4,
                         {0, 1.15f, -0.5f}, 0.6f);
  Sign(&store->transform(), "Caption", {0, 2.4f, 0}, "STORE", kCaption);
  // The AI character's stop lies inside the store's volume.
  yard.aiStop = &Empty(&store->transform(), "AIStop", {0, 0, -1.2f})->transform();
  for (size_t i = 0; i < relays.size(); ++i)
    relays[i]->nextPos = i + 1 < relays.size() ? yard.intakes[i + 1] : yard.storeIntake;

  Transform* finalIntake = nullptr;
  game::IdleMachine* finalMachine =
      BuildMachine("Final", layout.finalPosition, kFinal, finalIntake);
  finalMachine->isFinal = true;
  finalMachine->nextPos = Slots(&finalMachine->transform(), "Table", std::max(1, layout.finalSlots),
                                4, {0, 1.15f, -0.5f}, 0.6f);
  Sign(&finalMachine->transform(), "Caption", {0, 2.4f, 0}, "PICK UP", kCaption);
  // The AI character's home lies inside the final machine's volume.
  yard.aiHome = &Empty(&finalMachine->transform(), "AIHome", {0, 0, 1.2f})->transform();
  yard.batteryPos = Empty(nullptr, "BatteryPos", layout.finalPosition);
  yard.spawn = &spawn->transform();
  return yard;
}

game::AICharacter* BuildAiCharacter(const IdleLayout& layout, const game::GameConstants& gc,
                                    Transform* aiHome) {
  GameObject* ai = Empty(nullptr, "AICharacter", aiHome->position());
  ai->tag = "AI";
  ai->AddComponent<engine::Rigidbody>();
  Trigger(ai, {0.8f, 2, 0.8f}, {0, 1, 0});
  Mesh(&ai->transform(), "Body", PrimitiveMesh::Capsule, kAi, {0, 1, 0}, {0.8f, 1, 0.8f});
  Mesh(&ai->transform(), "Visor", PrimitiveMesh::Cube, kShell, {0, 1.5f, 0.35f},
       {0.5f, 0.18f, 0.1f});
  const int aiSlots = SlotsFor(std::max(layout.aiCarrySlots, gc.AiCharacterCapacity),
                               "the AI character's carry slots");
  GameObject* aiHolder = Empty(&ai->transform(), "Holder", {0, 0.4f, 0.7f});
  for (int k = 0; k < aiSlots; ++k)
    Empty(&aiHolder->transform(), "Slot " + std::to_string(k), {0, 0.9f * k, 0});
  auto* aiCharacter = ai->AddComponent<game::AICharacter>();
  aiCharacter->nextPos = aiHome;
  aiCharacter->holder = &aiHolder->transform();

  return aiCharacter;
}

void BuildIdleRocket(const IdleLayout& layout) {
  GameObject* rocketRoot = Empty(nullptr, "IdleRocket", layout.rocketPosition);
  Trigger(rocketRoot, {4, 3, 4}, {0, 1.5f, 0});
  Mesh(&rocketRoot->transform(), "Pad", PrimitiveMesh::Cylinder, kShell, {0, 0.05f, 0},
       {3.6f, 0.05f, 3.6f});
  GameObject* body = Empty(&rocketRoot->transform(), "Rocket");
  Mesh(&body->transform(), "Hull", PrimitiveMesh::Cylinder, Color{0.95f, 0.95f, 1, 1}, {0, 2, 0},
       {1.3f, 1.6f, 1.3f});
  Mesh(&body->transform(), "Nose", PrimitiveMesh::Cone, palette::Danger, {0, 4.1f, 0},
       {1.3f, 1.0f, 1.3f});
  for (float side : {-1.0f, 1.0f})
    Mesh(&body->transform(), "Fin", PrimitiveMesh::Cube, palette::Danger, {side * 0.8f, 0.7f, 0},
         {0.2f, 1.0f, 0.8f});
  GameObject* cashSlots = Empty(&rocketRoot->transform(), "CashSlots");
  const int cashCount = std::max(layout.cashSlots, 16);
  for (int i = 0; i < cashCount; ++i)
    Empty(&cashSlots->transform(), "Cash " + std::to_string(i),
          {-1.05f + 0.7f * static_cast<float>(i % 4), 0.1f + 0.14f * static_cast<float>(i / 16),
           -2.6f + 0.5f * static_cast<float>((i / 4) % 4) - 1.2f});
  // The count's board leans back like the words on it, so the digit stands in front of it.
  GameObject* sign = Empty(&rocketRoot->transform(), "CountSign", {2.2f, 2.2f, 0});
  sign->transform().SetRotation(engine::Quat::Euler(kCameraPitch, 0, 0));
  Mesh(&sign->transform(), "Board", PrimitiveMesh::Cube, palette::Panel, {0, 0, 0.12f},
       {1.6f, 1.4f, 0.1f});
  engine::TextMesh* count =
      WorldLabel(&sign->transform(), "Count", {0, 0, 0}, "2", 1.1f, palette::Accent);
  auto* rocketAnim = rocketRoot->AddComponent<engine::Animator>();
  rocketAnim->AddParameter("Fly", engine::AnimatorParameterType::Bool);
  AnimateFlight(*rocketAnim, body->transform());
  auto* idleRocket = rocketRoot->AddComponent<game::IdleRocket>();
  idleRocket->rocket = body;
  idleRocket->cashPos = cashSlots;
  idleRocket->batteryText = count;
  idleRocket->rocketAnimator = rocketAnim;
  // While cash waits, a glow on the pad and a sign over it say where it is collected (stepping on
  // the bills themselves does nothing).
  GameObject* hintRoot = Empty(&rocketRoot->transform(), "CashHint");
  GameObject* hint = Empty(&hintRoot->transform(), "Shown");
  GameObject* glow = Mesh(&hint->transform(), "Glow", PrimitiveMesh::Cylinder,
                          Color{1.0f, 0.85f, 0.25f, 0.55f}, {0, 0.12f, 0}, {4.0f, 0.02f, 4.0f});
  if (auto* r = glow->GetComponent<engine::MeshRenderer>(); r && r->material) {
    r->material->unlit = true;
    r->material->transparent = true;
  }
  Sign(&hint->transform(), "CashHintText", {0, 5.6f, 0}, "STAND HERE\nFOR CASH", kCaption,
       palette::Accent);
  hint->SetActive(false);
  hintRoot->AddComponent<CashHint>()->rocket = idleRocket;
}

// The screen's canvas, with the coin counter and the coin system that counts on it.
Screen BuildScreen() {
  GameObject* canvas = MakeCanvas("IdleCanvas");
  Screen screen = BuildCoinCounter(canvas);
  GameObject* coinSystemObject = Empty(nullptr, "CoinSystem");
  auto* coins = coinSystemObject->AddComponent<game::CoinSystem>();
  coins->m_cashText = screen.coinsText;
  coins->m_CoinPref = engine::Template([](Transform* parent) {
    return &Picture(parent, "Coin", {0.5f, 0.5f}, {0, 0}, {70, 70}, palette::Accent, "coin")
                ->gameObject();
  });

  return screen;
}

// The stations to unlock, with their price badges on the screen.
std::vector<Ref<game::ItemIdle>> BuildStations(const IdleLayout& layout, const Screen& screen) {
  std::vector<Ref<game::ItemIdle>> items;
  for (size_t i = 0; i < layout.stations.size(); ++i) {
    const IdleStationRecord& r = layout.stations[i];
    GameObject* go = Empty(nullptr, "Station " + std::to_string(i) + " " + r.name, r.position);
    Empty(&go->transform(), "CashPoint", {0, 0, -2});  // child 0: where its thrown cash lands
    Trigger(go, {2.6f, 1.5f, 2.6f}, {0, 0.75f, 0});
    GameObject* before = Empty(&go->transform(), "Locked");
    Mesh(&before->transform(), "Plate", PrimitiveMesh::Cube, kLocked, {0, 0.03f, 0},
         {2.6f, 0.06f, 2.6f});
    Mesh(&before->transform(), "Frame", PrimitiveMesh::Cube, palette::Muted, {0, 0.4f, 0},
         {1.6f, 0.7f, 1.6f});
    // Neighbouring stations stand close: their names go one word a line.
    std::string lines = r.name;
    std::replace(lines.begin(), lines.end(), ' ', '\n');
    Sign(&before->transform(), "Name", {0, 1.3f, -1.4f}, lines, kCaption * 0.9f);
    GameObject* content = Empty(&go->transform(), "Unlocked");
    Mesh(&content->transform(), "Base", PrimitiveMesh::Cube, Rgb(r.color), {0, 0.6f, 0},
         {2.0f, 1.2f, 2.0f});
    Mesh(&content->transform(), "Crown", PrimitiveMesh::Sphere, palette::Accent, {0, 1.6f, 0},
         {0.8f, 0.8f, 0.8f});
    content->SetActive(false);
    GameObject* confetti = Empty(&go->transform(), "Confetti", {0, 1.5f, 0});
    auto* particles = confetti->AddComponent<engine::ParticleSystem>();
    particles->playOnAwake = false;
    particles->loop = false;
    particles->burstCount = 40;
    particles->emissionRate = 0;
    particles->startColor = palette::Accent;

    // Centred on its point (ScreenAnchor places it; the anchor itself does not matter).
    GameObject* anchor =
        Rect(screen.canvas, "Badge " + std::to_string(i), {0.5f, 0.5f}, {0, 0}, {150, 60});
    auto* follow = anchor->AddComponent<ScreenAnchor>();
    follow->target = &go->transform();
    // Between the station's name under it and the next station's name above, clear of both.
    follow->worldOffset = {0, 3.1f, 0};
    follow->shownWhile = before;
    follow->worldHeight = 2.5f;
    GameObject* badge = Fill(&anchor->transform(), "Content");
    Picture(&badge->transform(), "Back", {0.5f, 0.5f}, {0, 0}, {150, 60}, palette::Panel)
        ->raycastTarget = false;
    engine::Image* fill =
        Picture(&badge->transform(), "Fill", {0.5f, 0}, {0, 4}, {136, 10}, palette::Go);
    fill->raycastTarget = false;
    fill->fillMethod = engine::FillMethod::Horizontal;
    engine::Text* price = Label(&badge->transform(), "Price", {0.5f, 0.5f}, {0, 6}, {142, 44},
                                std::to_string(r.price), 38, palette::Accent);
    price->raycastTarget = false;
    engine::Text* ad = Label(&badge->transform(), "AdBadge", {0.5f, 0.5f}, {0, 6}, {142, 44}, "AD",
                             38, palette::Ad);
    ad->raycastTarget = false;

    auto* item = go->AddComponent<game::ItemIdle>();
    item->objToUnlock = content;
    item->objBefore = before;
    item->imageToFill = fill;
    item->priceText = price;
    item->adBtn = &ad->gameObject();
    item->withAd = r.withAd;
    item->totalPrice = r.price;
    item->itemPrice = r.price;
    item->confetiParticle = particles;
    items.emplace_back(item);
  }

  return items;
}

// The step-on pads; the batteries pad stands under MoreBattery, which is returned.
GameObject* BuildPads(const IdleLayout& layout) {
  BuildPad(nullptr, "UpgradePad", layout.upgradePad, palette::Ad, "UPGRADES")->isUpgrade = true;
  GameObject* moreBattery = Empty(nullptr, "MoreBattery");
  BuildPad(&moreBattery->transform(), "BatteriesPad", layout.batteriesPad, palette::Accent,
           "+6\nBATTERIES")
      ->isBatteries = true;
  BuildPad(nullptr, "ExitPad", layout.exitPad, palette::Danger, "NEXT\nLEVEL")->isExitGate = true;

  return moreBattery;
}

GameObject* BuildTutorialArrow() {
  GameObject* arrow = Empty(nullptr, "TutorialArrow");
  GameObject* cone = Mesh(&arrow->transform(), "Arrow", PrimitiveMesh::Cone, palette::Accent,
                          {0, 3.2f, 0}, {0.8f, -1.2f, 0.8f});
  cone->GetComponent<engine::MeshRenderer>()->material->unlit = true;
  arrow->SetActive(false);

  return arrow;
}

struct Player {
  Transform* transform = nullptr;
  Transform* holder = nullptr;  // HolderBattery, the carry slots
  Transform* cash = nullptr;    // PlayerCash
  game::CharacterMovement* movement = nullptr;
};

Player BuildPlayer(const IdleLayout& layout, const game::GameConstants& gc) {
  GameObject* player = Empty(nullptr, "Player", layout.playerStart);
  player->tag = "Player";
  auto* mover = player->AddComponent<engine::CharacterController>();
  mover->center = {0, 1, 0};
  mover->radius = 0.5f;
  mover->height = 2;
  // Drawn a little larger than it walks, so it reads on a small phone.
  Mesh(&player->transform(), "Body", PrimitiveMesh::Capsule, kPlayer, {0, 1.3f, 0},
       {1.2f, 1.3f, 1.2f});
  Mesh(&player->transform(), "Visor", PrimitiveMesh::Cube, kShell, {0, 2.0f, 0.55f},
       {0.75f, 0.24f, 0.12f});
  // Enough carry slots for the largest capacity the upgrades can reach from the saved values.
  const int carry = SlotsFor(
      std::max({layout.carrySlots, gc.PlayerCapacity,
                game::SaturatingAdd(gc.playerMaxCapacity, game::UpgradeMeta::kCapacityStep - 1)}),
      "the player's carry slots");
  GameObject* holder = Empty(&player->transform(), "HolderBattery", {0, 0.5f, -0.9f});
  for (int k = 0; k < carry; ++k)
    Empty(&holder->transform(), "Slot " + std::to_string(k), {0, 0.9f * k, 0});
  GameObject* playerCash = Empty(&player->transform(), "PlayerCash", {0, 1.5f, 0});
  auto* playerAnim = player->AddComponent<engine::Animator>();
  playerAnim->AddParameter("Speed", engine::AnimatorParameterType::Float);
  auto* movement = player->AddComponent<game::CharacterMovement>();
  movement->playerAnim = playerAnim;
  movement->controler = mover;

  return {&player->transform(), &holder->transform(), &playerCash->transform(), movement};
}

void BuildCamera(const IdleLayout& layout, Transform* player) {
  // Everything on the board in view, and the player wherever it walks. A narrow lens: the far
  // row stays nearly as large as the near one, so its signs read on an upright phone.
  GameObject* cam = Empty(nullptr, "Main Camera", {0, 24, -17});
  cam->tag = "MainCamera";
  cam->transform().SetEulerAngles({kCameraPitch, 0, 0});
  cam->AddComponent<engine::Camera>()->fieldOfView = 34;
  auto* framing = cam->AddComponent<game::camera::BoardFraming>();
  framing->pitch = kCameraPitch;
  ItemBounds(layout, framing->boundsMin, framing->boundsMax);
  // The fence too: the whole board shows, never cut at a side.
  framing->boundsMin = glm::min(framing->boundsMin, layout.areaMin - Vector3(1, 0, 1));
  framing->boundsMax = glm::max(framing->boundsMax, layout.areaMax + Vector3(1, 1, 1));
  framing->player = player;
}

void BuildJoystick(const IdleLayout& layout, const Screen& screen,
                   game::CharacterMovement* movement) {
  GameObject* stick = Empty(nullptr, "Joystick");
  engine::Image* base =
      Picture(screen.canvas, "JoystickBase", {0.5f, 0.5f}, {0, 0},
              Vector2(layout.joystickRadius * 2 + 60), Color{1, 1, 1, 0.25f}, "circle");
  base->raycastTarget = false;
  engine::Image* knob = Picture(&base->transform(), "JoystickKnob", {0.5f, 0.5f}, {0, 0},
                                {120, 120}, Color{1, 1, 1, 0.8f}, "circle");
  knob->raycastTarget = false;
  auto* joystick = stick->AddComponent<game::Joystick>();
  joystick->circle = &base->gameObject();
  joystick->dot = &knob->gameObject();
  joystick->maxRadius = layout.joystickRadius;
  movement->_joystick = joystick;
  // Over the board's signs and price tags the stick fades, so their words still read.
  auto* fade = stick->AddComponent<StickOverSigns>();
  fade->base = base;
  fade->knob = knob;
  for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>(true))
    if (r->gameObject().name == "Board") fade->boards.emplace_back(&r->transform());
  for (ScreenAnchor* tag : engine::FindObjectsOfType<ScreenAnchor>(true))
    if (tag->transform().childCount() > 0) fade->tags.emplace_back(tag->transform().GetChild(0));
}

// The manager, with the buttons that call it: the exit button and pause (the quit panel comes
// last, over the other panels).
struct Manager {
  game::IdleManager* manager = nullptr;
  engine::Button* exit = nullptr;
};

Manager BuildManager(const Screen& screen) {
  GameObject* managerObject = Empty(nullptr, "IdleManager");
  auto* manager = managerObject->AddComponent<game::IdleManager>();
  Ref<game::IdleManager> m(manager);
  engine::Button* exit = ButtonWithLabel(screen.canvas, "ExitButton", {0.5f, 0}, {0, 220},
                                         {520, 150}, "NEXT LEVEL", palette::Go, [m] {
                                           if (m) m->ExitIdle();
                                         });
  engine::Button* pause = ButtonWithLabel(screen.canvas, "PauseButton", {0, 1}, {40, -40},
                                          {130, 110}, "II", palette::Muted, [m] {
                                            if (m) m->ShowExitPanel();
                                          });
  (void)pause;

  return {manager, exit};
}

GameObject* BuildUpgradePanel(const Screen& screen) {
  GameObject* upgradePanel = Rect(screen.canvas, "UpgradePanel", {0.5f, 0}, {0, 420}, {980, 620});
  upgradePanel->AddComponent<engine::Image>()->color = palette::Panel;
  Label(&upgradePanel->transform(), "Title", {0.5f, 1}, {0, -60}, {900, 100}, "UPGRADES", 70,
        palette::Accent);
  auto* meta = upgradePanel->AddComponent<game::UpgradeMeta>();
  Ref<game::UpgradeMeta> metaRef(meta);
  struct Row {
    const char* name;
    const char* caption;
    float y;
    bool speed;
  };
  for (const Row& row :
       {Row{"Speed", "SPEED", 360, true}, Row{"Capacity", "CAPACITY", 140, false}}) {
    Transform* p = &upgradePanel->transform();
    const std::string n = row.name;
    Label(p, n + "Label", {0, 0}, {40, row.y + 60}, {300, 70}, row.caption, 50, palette::Ink,
          engine::TextAlign::Left);
    Picture(p, n + "Bar", {0, 0}, {40, row.y}, {300, 40}, palette::Muted)->raycastTarget = false;
    engine::Image* bar = Picture(p, n + "Slider", {0, 0}, {40, row.y}, {300, 40}, palette::Go);
    bar->raycastTarget = false;
    engine::Button* priceBtn =
        ButtonWithLabel(p, n + "PriceButton", {0, 0}, {380, row.y - 20}, {260, 130}, "500",
                        palette::Accent, [metaRef, speed = row.speed] {
                          if (!metaRef) return;
                          if (speed)
                            metaRef->UpdateSpeed(false);
                          else
                            metaRef->UpdateEfficiency(false);
                        });
    engine::Button* adBtn =
        ButtonWithLabel(p, n + "AdButton", {0, 0}, {670, row.y - 20}, {260, 130}, "AD", palette::Ad,
                        [metaRef, speed = row.speed] {
                          if (!metaRef) return;
                          if (speed)
                            metaRef->UpdateSpeed(true);
                          else
                            metaRef->UpdateEfficiency(true);
                        });
    engine::Text* priceText =
        priceBtn->transform().GetChild(0)->gameObject().GetComponent<engine::Text>();
    engine::Text* maxMark =
        Label(p, n + "Max", {0, 0}, {380, row.y - 20}, {550, 130}, "MAX", 64, palette::Go);
    if (row.speed) {
      meta->speedPriceBtn = priceBtn;
      meta->speedAdBtn = adBtn;
      meta->speedPriceText = priceText;
      meta->speedSlider = bar;
      meta->maxSpeedBtn = &maxMark->gameObject();
    } else {
      meta->efficiencyPriceBtn = priceBtn;
      meta->efficiencyAdBtn = adBtn;
      meta->efficiencyPriceText = priceText;
      meta->efficiencySlider = bar;
      meta->maxEfficiencyBtn = &maxMark->gameObject();
    }
  }

  return upgradePanel;
}

// The more-batteries panel and the idle screen's manager, which drives it and the upgrade panel.
GameObject* BuildMoreBatteriesPanel(const Screen& screen, GameObject* upgradePanel) {
  GameObject* morePanel =
      Rect(screen.canvas, "MoreBatteriesPanel", {0.5f, 0}, {0, 420}, {900, 420});
  morePanel->AddComponent<engine::Image>()->color = palette::Panel;
  Label(&morePanel->transform(), "Title", {0.5f, 1}, {0, -70}, {860, 100}, "6 MORE BATTERIES", 64,
        palette::Accent);

  GameObject* uiObject = Empty(nullptr, "IdleUIManager");
  auto* ui = uiObject->AddComponent<game::IdleUIManager>();
  ui->upgradePanel = upgradePanel;
  ui->moreBatteriesPanel = morePanel;
  Ref<game::IdleUIManager> uiRef(ui);
  ButtonWithLabel(&morePanel->transform(), "MoreBatteriesButton", {0.5f, 0}, {0, 60}, {560, 150},
                  "WATCH AD", palette::Ad, [uiRef] {
                    if (uiRef) uiRef->AddMoreBatteries();
                  });

  return morePanel;
}

// The quit panel (Leave the game?), made after the upgrade and more-batteries panels so that it
// opens over them; Escape (a phone's back gesture) opens and closes it as the pause button does.
GameObject* BuildQuitPanel(const Screen& screen, game::IdleManager* manager) {
  Ref<game::IdleManager> m(manager);
  GameObject* quitPanel = Fill(screen.canvas, "QuitPanel");
  quitPanel->AddComponent<engine::Image>()->color = palette::Panel;  // blocks the screen under it
  Label(&quitPanel->transform(), "Title", {0.5f, 0.5f}, {0, 260}, {900, 140}, "Leave the game?",
        80);
  ButtonWithLabel(&quitPanel->transform(), "ResumeButton", {0.5f, 0.5f}, {0, 40}, {520, 150},
                  "RESUME", palette::Go, [m] {
                    if (m) m->HideExitPanel();
                  });
  ButtonWithLabel(&quitPanel->transform(), "QuitButton", {0.5f, 0.5f}, {0, -160}, {520, 150},
                  "QUIT", palette::Danger, [m] {
                    if (m) m->QuitGame();
                  });
  quitPanel->SetActive(false);
  auto* back = quitPanel->transform().parent()->gameObject().AddComponent<IdleBackKey>();
  back->manager = manager;
  back->panel = quitPanel;

  return quitPanel;
}

// F8, the sound switch (the same as the game scene's Settings' Sound), and its notice.
void BuildSoundNotice(const Screen& screen) {
  engine::Image* card = Picture(screen.canvas, "SoundNotice", {0.5f, 1}, {0, -330}, {560, 120},
                                Color{0.1f, 0.11f, 0.17f, 1}, "panel");
  card->raycastTarget = false;
  Label(&card->transform(), "SoundNoticeText", {0.5f, 0.5f}, {0, 0}, {520, 100}, "SOUND ON", 56)
      ->raycastTarget = false;
  card->gameObject().SetActive(false);
  Empty(nullptr, "SoundKey")->AddComponent<SoundSwitchNotice>()->notice = &card->gameObject();
}

// The upgrade panel's prices the balance cannot pay read as such, and a press on one says so.
void BuildShortPrices(const Screen& screen, GameObject* upgradePanel) {
  auto* meta = upgradePanel->GetComponent<game::UpgradeMeta>();
  auto* short_ = upgradePanel->AddComponent<ShortOfCoins>();
  GameObject* notice = &Picture(screen.canvas, "NotEnoughCoins", {0.5f, 0}, {0, 1060}, {760, 130},
                                Color{0.1f, 0.11f, 0.17f, 1}, "panel")
                            ->gameObject();
  notice->GetComponent<engine::Image>()->raycastTarget = false;
  Label(&notice->transform(), "NotEnoughCoinsText", {0.5f, 0.5f}, {0, 0}, {700, 100},
        "NOT ENOUGH COINS", 56, palette::Danger)
      ->raycastTarget = false;
  notice->SetActive(false);
  short_->notice = notice;
  short_->Watch(meta->speedPriceBtn.get(),
                [] { return game::GameConstants::Instance().playerSpeedPrice; });
  short_->Watch(meta->efficiencyPriceBtn.get(),
                [] { return game::GameConstants::Instance().playerCapacityPrice; });
}

}  // namespace

// The loader returns a usable layout even on failure, so an error is logged and the scene is built
// all the same.
void BuildIdleScene() {
  std::string error;
  IdleLayout layout = LoadIdleLayout(error);
  if (!error.empty()) engine::Debug::LogError("The idle scene uses its built-in layout: " + error);
  BuildIdleScene(layout);
}

void BuildIdleScene(const IdleLayout& layout) {
  const game::GameConstants& gc = game::GameConstants::Instance();
  BuildLight();
  BuildGroundAndWalls(layout);
  game::ObjectPool* pool = BuildPool();
  const Yard yard = BuildYard(layout);
  game::AICharacter* aiCharacter = BuildAiCharacter(layout, gc, yard.aiHome);
  BuildIdleRocket(layout);
  const Screen screen = BuildScreen();
  std::vector<Ref<game::ItemIdle>> items = BuildStations(layout, screen);
  GameObject* moreBattery = BuildPads(layout);
  GameObject* arrow = BuildTutorialArrow();
  const Player player = BuildPlayer(layout, gc);
  BuildCamera(layout, player.transform);
  BuildJoystick(layout, screen, player.movement);
  const Manager m = BuildManager(screen);
  GameObject* upgradePanel = BuildUpgradePanel(screen);
  BuildMoreBatteriesPanel(screen, upgradePanel);
  GameObject* quitPanel = BuildQuitPanel(screen, m.manager);
  BuildShortPrices(screen, upgradePanel);
  BuildSoundNotice(screen);
  // The price badges step above the character rather than lie over it.
  for (ScreenAnchor* badge : engine::FindObjectsOfType<ScreenAnchor>()) {
    badge->avoid = player.transform;
    badge->avoidHeight = 2.6f;
    badge->avoidHalfWidth = 0.7f;
  }

  // ---- the manager's references ----
  game::IdleManager* manager = m.manager;
  manager->AllItems = std::move(items);
  manager->exitBtn = &m.exit->gameObject();
  manager->moreBattery = moreBattery;
  manager->coinsText = screen.coinsText;
  manager->character = player.movement;
  manager->playerCash = player.cash;
  manager->holderBattery = player.holder;
  manager->ui_ExitPanel = quitPanel;
  manager->cashPref = pool->prefabCash;
  manager->AiCharacter = aiCharacter;
  manager->spawnPoints = yard.spawn;
  manager->Machines = {yard.intakes.empty() ? yard.storeIntake : yard.intakes[0], yard.aiStop};
  manager->tutorialArrow = arrow;
  manager->BatteryPos = yard.batteryPos;
  manager->tutorialPos = layout.stations.empty() ? Vector3(0, 0, 0) : layout.stations[0].position;
}

}  // namespace scenes
