/*
 * Assembles the level's playable objects in code from primitive meshes, trigger boxes and game
 * components. A level's records wait in LevelPieces until it wakes, then pass one by one through
 * BuildPiece, which chooses a builder by the record's kind. BuildBattery serves loose pieces,
 * swings, the player's starting chain and the template given to the controller, so they share one
 * shape. Components and animation clips find their parts by child index, so the order in which
 * children are created here must be kept. BuildCellPopup needs a controller, such as the one
 * BuildPlayer returns.
 */
#include "scenes/level_pieces.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "level/add_cell_gate.h"
#include "level/battery.h"
#include "level/cell.h"
#include "level/cell_box.h"
#include "level/pickup_movement.h"
#include "level/player_controller.h"
#include "level/player_movement.h"
#include "level/robot.h"
#include "platform/touch_input.h"

namespace game {

using engine::Color;
using engine::GameObject;
using engine::MeshRenderer;
using engine::PrimitiveMesh;
using engine::Transform;
using engine::Vector3;

namespace {

// The palette: bright, readable at phone size.
constexpr Color kShell{0.22f, 0.25f, 0.32f};
constexpr Color kTerminal{0.85f, 0.87f, 0.9f};
constexpr Color kWindow{0.06f, 0.07f, 0.1f};
constexpr Color kCellLit{0.3f, 1.0f, 0.45f};
constexpr Color kCellPickup{1.0f, 0.85f, 0.15f};
constexpr Color kCharge{0.2f, 0.9f, 0.35f, 0.45f};
constexpr Color kDischarge{0.95f, 0.2f, 0.2f, 0.45f};
constexpr Color kChargeEdge{0.3f, 1.0f, 0.45f};
constexpr Color kDischargeEdge{1.0f, 0.3f, 0.25f};
constexpr Color kGatePlus{0.2f, 0.6f, 1.0f, 0.4f};
constexpr Color kGateMinus{1.0f, 0.3f, 0.25f, 0.4f};
constexpr Color kGateZero{0.8f, 0.8f, 0.8f, 0.35f};
constexpr Color kObstacle{1.0f, 0.45f, 0.1f};
constexpr Color kRobot{0.55f, 0.58f, 0.65f};
constexpr Color kRobotEye{1.0f, 0.15f, 0.15f};
constexpr Color kBox{0.6f, 0.4f, 0.2f};
constexpr Color kPlatform{0.35f, 0.38f, 0.45f};
constexpr Color kHolder{0.9f, 0.9f, 0.3f};
// A battery's width; its height and trigger grow with it. Small enough that ten of them trail
// the player inside the camera's view.
constexpr float kBatterySize = 0.7f;

// Alpha decides blending: the zone colours at 0.45 come out see-through. A glowing material
// ignores the scene's lights and reuses its colour as emission.
engine::MaterialPtr Mat(Color color, bool glow = false) {
  engine::MaterialPtr m = engine::MakeMaterial(color);
  m->transparent = color.a < 1;
  m->unlit = glow;
  if (glow) m->emission = color;
  return m;
}

// Position and scale are local, so a mesh parented to another mesh inherits that one's scale and
// must allow for it. No collider is added; contact comes from the separate trigger on the piece's
// root.
GameObject* Mesh(const std::string& name, Transform* parent, PrimitiveMesh mesh, Color color,
                 Vector3 localPos, Vector3 scale, bool glow = false) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform().SetLocalPosition(localPos);
  go->transform().SetLocalScale(scale);
  MeshRenderer* r = go->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->material = Mat(color, glow);
  return go;
}

// Size and centre are in the object's own space. The builders put triggers on unscaled roots, not
// on scaled meshes, so the numbers read directly as level units.
engine::BoxCollider* Trigger(GameObject* go, Vector3 size, Vector3 center = {0, 0, 0}) {
  auto* box = go->AddComponent<engine::BoxCollider>();
  box->isTrigger = true;
  box->size = size;
  box->center = center;
  return box;
}

GameObject* Root(const std::string& name, const std::string& tag, Transform* parent,
                 const PieceRecord& r) {
  GameObject* go = GameObject::Create(name, parent);
  go->tag = tag;
  go->transform().SetLocalPosition(r.position);
  go->transform().SetLocalEulerAngles({0, r.rotationY, 0});
  return go;
}

// Treats zero or a negative number in a record as "not given": Or(0, 4) yields 4, Or(2.5, 4)
// yields 2.5.
float Or(float value, float fallback) {
  return value > 0 ? value : fallback;
}

// The trigger sphere is raised to the capsule's centre and reaches well past it, so contact starts
// before the visible cell is touched. The tilt is on the visual alone, leaving the root unrotated.
GameObject* BuildCell(Transform* parent, Vector3 localPos) {
  GameObject* go = GameObject::Create("Cell", parent);
  go->transform().SetLocalPosition(localPos);
  auto* sphere = go->AddComponent<engine::SphereCollider>();
  sphere->isTrigger = true;
  sphere->radius = 0.7f;
  sphere->center = {0, 0.6f, 0};
  go->AddComponent<Cell>();
  GameObject* visual = Mesh("Visual", &go->transform(), PrimitiveMesh::Capsule, kCellPickup,
                            {0, 0.6f, 0}, {0.35f, 0.45f, 0.35f}, true);
  visual->transform().SetLocalEulerAngles({0, 0, 20});
  return go;
}

// An animation clip that turns one child of the object about x from 0 to `degrees`.
engine::AnimationClip TurnChild(std::string name, int child, float degrees, float seconds,
                                engine::WrapMode wrap) {
  engine::AnimationClip clip;
  clip.name = std::move(name);
  clip.length = seconds;
  clip.wrapMode = wrap;
  // Captures the child's index, not a pointer, so the clip works on whichever object plays it and
  // does nothing if that child is missing. The angle grows linearly: with -110 degrees over 0.4
  // seconds, t = 0.2 gives -55. The length must not be zero, and the child's y and z angles are
  // overwritten with 0.
  clip.sample = [child, degrees, seconds](GameObject& go, float t) {
    if (child >= go.transform().childCount()) return;
    go.transform().GetChild(child)->SetLocalEulerAngles({degrees * (t / seconds), 0, 0});
  };
  return clip;
}

GameObject* BuildGate(const PieceRecord& r, Transform* parent) {
  GameObject* go = Root("Gate " + std::to_string(r.value), "Untagged", parent, r);
  const float w = Or(r.width, 4);
  Trigger(go, {w, 3, 0.6f}, {0, 1.5f, 0});
  // The sign picks the tint: a value of 5 gets the plus colour, -3 the minus colour and 0 the grey
  // one.
  Color tint = r.value > 0 ? kGatePlus : r.value < 0 ? kGateMinus : kGateZero;
  // Plane and Count are created ahead of the posts so that they become children 0 and 1.
  GameObject* plane =
      Mesh("Plane", &go->transform(), PrimitiveMesh::Cube, tint, {0, 1.5f, 0}, {w, 3, 0.1f});
  GameObject* label = GameObject::Create("Count", &go->transform());
  label->transform().SetLocalPosition({0, 3.6f, 0});
  auto* text = label->AddComponent<engine::TextMesh>();
  text->characterSize = 1.2f;
  Mesh("Post L", &go->transform(), PrimitiveMesh::Cube, kShell, {-w / 2, 1.6f, 0},
       {0.2f, 3.2f, 0.2f});
  Mesh("Post R", &go->transform(), PrimitiveMesh::Cube, kShell, {w / 2, 1.6f, 0},
       {0.2f, 3.2f, 0.2f});
  auto* gate = go->AddComponent<AddCellGate>();
  gate->cellToAdd = r.value;
  gate->countText = text;
  gate->transparentPlane = plane->GetComponent<MeshRenderer>();
  return go;
}

// Both kinds of zone share this geometry and carry no component of their own; the root's tag is
// what tells charging from draining. Width has a fallback but length is used as given, so a record
// needs a positive length.
GameObject* BuildZone(const PieceRecord& r, Transform* parent, bool charge) {
  GameObject* go =
      Root(charge ? "Charge Zone" : "Discharge Zone", charge ? "Charge" : "DisCharge", parent, r);
  const float w = Or(r.width, 4);
  Trigger(go, {w, 2, r.length}, {0, 1, 0});
  Mesh("Floor", &go->transform(), PrimitiveMesh::Cube, charge ? kCharge : kDischarge, {0, 0.03f, 0},
       {w, 0.06f, r.length}, true);
  // Solid glowing edges, so the zone reads as a lane at a glance from far down the track.
  const Color edge = charge ? kChargeEdge : kDischargeEdge;
  // Each edge is 0.2 wide and set in by half of that, so its outer face lines up with the floor:
  // at width 4 the centres are at -1.9 and 1.9.
  for (float side : {-1.0f, 1.0f})
    Mesh("Edge", &go->transform(), PrimitiveMesh::Cube, edge, {side * (w / 2 - 0.1f), 0.08f, 0},
         {0.2f, 0.16f, r.length}, true);
  // Arrows along the zone: up for charging, down for draining.
  int marks = std::max(1, static_cast<int>(r.length / 4));
  // Each mark sits in the middle of an equal share of the length. A length of 10 gives 2 marks at
  // z -2.5 and 2.5; a length of 3 rounds down to 0, is raised to 1, and puts that mark at 0.
  for (int i = 0; i < marks; ++i) {
    float z = -r.length / 2 + (i + 0.5f) * r.length / marks;
    GameObject* mark = Mesh("Mark", &go->transform(), PrimitiveMesh::Cone,
                            charge ? kCharge : kDischarge, {0, 0.4f, z}, {0.5f, 0.5f, 0.5f}, true);
    mark->transform().SetLocalEulerAngles({charge ? 0.0f : 180.0f, 0, 0});
  }
  return go;
}

// No component is added: an obstacle is just a tag and a trigger, so its effect lies with whatever
// runs into it.
GameObject* BuildObstacle(const PieceRecord& r, Transform* parent) {
  GameObject* go = Root("Obstacle", "Obstacle", parent, r);
  const float w = Or(r.width, 3);
  Trigger(go, {w, 1.6f, 1}, {0, 0.8f, 0});
  Mesh("Bar", &go->transform(), PrimitiveMesh::Cube, kObstacle, {0, 0.8f, 0}, {w, 0.5f, 0.6f});
  Mesh("Leg L", &go->transform(), PrimitiveMesh::Cube, kShell, {-w / 2 + 0.2f, 0.4f, 0},
       {0.25f, 0.8f, 0.25f});
  Mesh("Leg R", &go->transform(), PrimitiveMesh::Cube, kShell, {w / 2 - 0.2f, 0.4f, 0},
       {0.25f, 0.8f, 0.25f});
  return go;
}

GameObject* BuildRobot(const PieceRecord& r, Transform* parent) {
  GameObject* go = Root("Robot", "Untagged", parent, r);
  Trigger(go, {2.4f, 3, 1.6f}, {0, 1.5f, 0});
  GameObject* body =
      Mesh("Body", &go->transform(), PrimitiveMesh::Cube, kRobot, {0, 1.4f, 0}, {1.6f, 2.2f, 1.2f});
  // Parented to the scaled body, so it turns with the dance and its numbers are fractions of the
  // body: z -0.5 is the front face, 0.6 from the centre, and the 0.3 width becomes 0.48.
  Mesh("Eye", &body->transform(), PrimitiveMesh::Sphere, kRobotEye, {0, 0.3f, -0.5f},
       {0.3f, 0.2f, 0.2f}, true);
  // The sockets hang from the root, not the body, so the dance does not swing them and they keep
  // child index 1.
  GameObject* sockets = GameObject::Create("Sockets", &go->transform());
  int n = std::max(1, r.sockets);
  // The integer division i / 2 gives the row: socket 3 lands at x 0.45, height 1.9. At least one
  // socket is built even if the record asks for none.
  for (int i = 0; i < n; ++i) {
    GameObject* s = GameObject::Create("Socket " + std::to_string(i), &sockets->transform());
    // Racked on the robot's back, two abreast.
    s->transform().SetLocalPosition({(i % 2 == 0 ? -0.45f : 0.45f), 1.0f + 0.9f * (i / 2), 0.9f});
  }
  auto* robot = go->AddComponent<Robot>();
  robot->socket = &sockets->transform();
  auto* anim = go->AddComponent<engine::Animation>();
  engine::AnimationClip dance;
  dance.name = "Full";
  dance.length = 0.6f;
  dance.wrapMode = engine::WrapMode::PingPong;
  // Swings the body from -25 to 25 degrees about y, and PingPong brings it back. The divisor 0.6
  // repeats the clip's length, so the two must change together.
  dance.sample = [](GameObject& g, float t) {
    if (g.transform().childCount() > 0)
      g.transform().GetChild(0)->SetLocalEulerAngles({0, -25 + 50 * (t / 0.6f), 0});
  };
  anim->AddClip(std::move(dance));
  anim->SetEnabled(false);
  return go;
}

GameObject* BuildCellBox(const PieceRecord& r, Transform* parent) {
  GameObject* go = Root("Cell Box", "Untagged", parent, r);
  const float w = 2.6f;
  Trigger(go, {w, 1.4f, 1.6f}, {0, 0.7f, 0});
  Mesh("Base", &go->transform(), PrimitiveMesh::Cube, kBox, {0, 0.35f, 0}, {w, 0.7f, 1.4f});
  // The lid is an empty pivot with the board shifted back by 0.7 over the base. Turning the pivot
  // therefore swings the board about its far edge instead of its middle.
  GameObject* lid = GameObject::Create("Lid", &go->transform());
  lid->transform().SetLocalPosition({0, 0.7f, 0.7f});  // hinged at the far edge
  Mesh("Lid Board", &lid->transform(), PrimitiveMesh::Cube, kBox, {0, 0.05f, -0.7f},
       {w, 0.1f, 1.4f});
  int n = r.value;
  // Here the record's value is the number of cells. They share the width evenly: two cells sit at
  // x -0.65 and 0.65. With a value of 0 the loop does not run, so the division by n is not
  // reached.
  for (int i = 0; i < n; ++i) BuildCell(&go->transform(), {-w / 2 + (i + 0.5f) * w / n, 0.3f, 0});
  go->AddComponent<CellBox>();
  auto* anim = go->AddComponent<engine::Animation>();
  // Index 1 is the lid, which is why Base and Lid are created before the cells. ClampForever holds
  // the lid open once the clip has ended.
  anim->AddClip(TurnChild("Open", 1, -110, 0.4f, engine::WrapMode::ClampForever));
  anim->SetEnabled(false);
  return go;
}

GameObject* BuildEndPlatform(const PieceRecord& r, Transform* parent) {
  GameObject* go = Root("End Platform", "Finish", parent, r);
  const float w = 10;
  // Covers z -5 to -3, around the deck's front edge at -4, so the finish is met on arrival and not
  // in the middle of the deck.
  Trigger(go, {w, 3, 2}, {0, 1.5f, -4});
  GameObject* holders = GameObject::Create("Holders", &go->transform());
  int n = std::max(1, r.slots);
  const int perRow = 6;
  // Slots fill rows of six, x running from -4 to 4: slot 7 is the second of row 1, at x -2.4, z
  // 1.4. The flattening scale is on the Ring child, so the slot itself keeps the plain scale a
  // battery will take over.
  for (int i = 0; i < n; ++i) {
    // A battery set down on a slot takes the slot's place, rotation and scale; the ring under it
    // shows where it goes.
    GameObject* slot = GameObject::Create("Slot " + std::to_string(i), &holders->transform());
    // Rows from the middle of the deck back towards the rocket: the finale camera looks down
    // from behind, and the front edge of the deck sits low on the screen, by the advert banner.
    slot->transform().SetLocalPosition({-4.0f + 1.6f * static_cast<float>(i % perRow), 0.05f,
                                        -0.4f + 1.8f * static_cast<float>(i / perRow)});
    Mesh("Ring", &slot->transform(), PrimitiveMesh::Cylinder, kHolder, {0, 0, 0},
         {1.1f, 0.05f, 1.1f});
  }
  // Created straight after Holders to be child 1. Its top is at 0.1 and the deck's at 0.05, so
  // once switched on it shows above the deck.
  GameObject* glow = Mesh("Fill Glow", &go->transform(), PrimitiveMesh::Cube, kCellLit,
                          {0, 0.05f, 0}, {w, 0.1f, 7}, true);
  glow->SetActive(false);
  // The deck stands a little proud of the track: level with it, the two would fight over every
  // pixel in stripes.
  Mesh("Deck", &go->transform(), PrimitiveMesh::Cube, kPlatform, {0, 0, 0}, {w + 1, 0.1f, 8});
  auto* animator = go->AddComponent<engine::Animator>();
  animator->AddParameter("Fill", engine::AnimatorParameterType::Bool);
  return go;
}

GameObject* BuildSwing(const PieceRecord& r, Transform* parent) {
  GameObject* go = nullptr;
  // Anything other than "cell" swings a battery, including an empty or misspelt value.
  if (r.carries == "cell") {
    go = BuildCell(parent, r.position);
  } else {
    go = BuildBattery(parent);
    go->transform().SetLocalPosition(r.position);
  }
  go->name = "Swinging " + go->name;
  auto* swing = go->AddComponent<PickupMovement>();
  swing->posX = r.position.x;
  swing->l = r.swingDistance;
  swing->t = r.swingSpeed;
  // An axis other than "x" or "z" leaves both flags false.
  swing->xAxis = r.swingAxis == "x";
  swing->zAxis = r.swingAxis == "z";
  swing->m_rotation = r.swingTurns;
  return go;
}

}  // namespace

GameObject* BuildBattery(Transform* parent) {
  GameObject* go = GameObject::Create("Battery", parent);
  go->tag = "Body";
  const float k = kBatterySize;
  // Centred at half its height, so the box stands on the ground: 0.84 wide and deep, 1.4 high.
  Trigger(go, {1.2f * k, 2.0f * k, 1.2f * k}, {0, 1.0f * k, 0});
  go->AddComponent<engine::Rigidbody>();
  // A squat, flat pack facing the camera, cells in two columns: links trail 0.8 apart and the
  // camera looks down at them from behind, and a tall can would hide most of the one ahead.
  const float width = 1.15f * k, depth = 0.36f;
  // The models for all upgrade levels are built together and none is hidden here; choosing the
  // visible one is left to the components.
  for (size_t level = 0; level < kBatteryModelCells.size(); ++level) {
    const int cells = kBatteryModelCells[level];
    // Each level is slightly taller, from about 0.72 to 0.87. The cylinder mesh is two units high,
    // hence the scale of h / 2, and the same offset puts its base on the ground.
    const float h = (1.03f + 0.07f * static_cast<float>(level)) * k;
    GameObject* model = GameObject::Create("Model " + std::to_string(level), &go->transform());
    GameObject* shell = Mesh("Shell", &model->transform(), PrimitiveMesh::Cylinder, kShell,
                             {0, h / 2, 0}, {width, h / 2, depth});
    // Dressing under the shell, so the model's children stay shell then cells: the terminal
    // on top and a dark window that shows the empty slots the cells light up in. (The shell
    // is scaled by (width, h/2, depth); these undo it.)
    const float unit = 2.0f / h;
    Mesh("Terminal", &shell->transform(), PrimitiveMesh::Cylinder, kTerminal,
         {0, 1.0f + 0.05f * unit, 0}, {0.3f / width, 0.05f * unit, 0.6f});
    Mesh("Window", &shell->transform(), PrimitiveMesh::Cube, kWindow, {0, 0, -0.5f},
         {0.78f, (h - 0.1f) * 0.5f * unit, 0.12f});
    // Rounded up, so an odd cell gets a row of its own: 5 cells make 3 rows, with the top one
    // holding a single cell on the left.
    const int rows = (cells + 1) / 2;
    const float pitch = (h - 0.16f) / static_cast<float>(rows);
    // Counting from 1 makes a cell's number equal its child index, since the shell is child 0.
    // With 5 cells, cell 5 is bottom left, cell 4 bottom right and cell 1 at the top.
    for (int i = 1; i <= cells; ++i) {
      // Segment n-1 is the first to light: bottom left, then bottom right, row by row up.
      const int fromBottom = cells - i;
      const float x = fromBottom % 2 == 0 ? -0.15f : 0.15f;
      const float row = static_cast<float>(fromBottom / 2);
      // The cell's front face is at z -0.225, just ahead of the window's at about -0.202, so the
      // lit cells are not buried in the dark pane.
      Mesh("Cell " + std::to_string(i), &model->transform(), PrimitiveMesh::Cube, kCellLit,
           {x, 0.08f + pitch * (row + 0.5f), -depth * 0.5f - 0.025f}, {0.25f, pitch * 0.72f, 0.04f},
           true);
    }
  }
  // Added last, when the models it relies on are in place.
  go->AddComponent<Battery>();
  return go;
}

// Holds a recipe instead of a hidden sample object: each use runs BuildBattery afresh under the
// parent it is given.
engine::Template BuildBatteryTemplate() {
  return engine::Template([](Transform* parent) { return BuildBattery(parent); });
}

PlayerParts BuildPlayer(Transform* parent, const PlayerSettings& settings) {
  PlayerParts parts;
  GameObject* body = GameObject::Create("BodyParts", parent);
  parts.bodyParts = &body->transform();

  GameObject* player = GameObject::Create("Player", parent);
  player->tag = "Player";
  auto* drag = player->AddComponent<engine::FingerDrag>();
  // At the default 0.012, a drag of about 833 reference pixels covers the 10 units between the
  // default limits of -5 and 5.
  drag->unitsPerPixel = settings.unitsPerPixel;
  drag->referenceWidth = 1080;
  drag->space = engine::FingerDrag::Space::World;
  auto* move = player->AddComponent<PlayerMovement>();
  // The player's transform is not set in this function; the starting position is passed on to
  // PlayerMovement.
  move->startingPos = settings.startingPos;
  move->xLimit = settings.xLimit;
  auto* pc = player->AddComponent<PlayerController>();
  // A little larger than a battery, so the player (not its head battery) meets the finish first.
  Trigger(player, {1.4f, 2.0f, 1.4f}, {0, 1.0f, 0});
  player->AddComponent<engine::Rigidbody>();
  pc->m_BodyParts = parts.bodyParts;
  pc->batteryPref = BuildBatteryTemplate();
  pc->Gap = settings.Gap;
  pc->donutGap = settings.donutGap;

  // Builds at least one battery whatever the settings say, because front() below needs a non-empty
  // chain. Positions are in world space, and with the default donutGap of 0 the batteries all
  // start on the same spot.
  for (int i = 0; i < std::max(1, settings.initialBatteries); ++i) {
    GameObject* battery = BuildBattery(parts.bodyParts);
    battery->transform().SetPosition(settings.startingPos +
                                     Vector3{0, 0, settings.donutGap * static_cast<float>(i)});
    // Set by hand because BuildBattery, which also makes the loose pickups, leaves this flag
    // alone.
    battery->GetComponent<Battery>()->isAttached = true;
    pc->BodyParts.emplace_back(battery);
  }
  pc->currentBattery = pc->BodyParts.front()->GetComponent<Battery>();

  parts.player = player;
  parts.controller = pc;
  parts.movement = move;
  return parts;
}

void BuildCellPopup(PlayerController& controller, Transform& canvas, int icons) {
  // The label has to be the canvas's child 1. On an empty canvas it would become child 0, so a
  // spacer takes that place first.
  if (canvas.childCount() == 0) GameObject::Create("Spacer", &canvas);
  GameObject* group = GameObject::Create("Cell Label", &canvas);
  group->transform().SetSiblingIndex(1);
  engine::RectTransform::Of(*group).sizeDelta = {400, 120};
  GameObject* label = GameObject::Create("Text", &group->transform());
  engine::RectTransform::Of(*label).sizeDelta = {400, 120};
  auto* text = label->AddComponent<engine::Text>();
  text->fontSize = 90;
  text->color = kCellLit;
  group->SetActive(false);

  GameObject* iconsGroup = GameObject::Create("Cell Icons", &canvas);
  engine::RectTransform::Of(*iconsGroup).sizeDelta = {0, 0};
  for (int i = 0; i < icons; ++i) {
    GameObject* icon = GameObject::Create("Icon " + std::to_string(i), &iconsGroup->transform());
    engine::RectTransform& rt = engine::RectTransform::Of(*icon);
    rt.sizeDelta = {60, 90};
    // Steps of 60 from -270 centre the default ten icons, the last at 270. Another count keeps the
    // same left end and is no longer centred.
    icon->transform().SetLocalPosition({-270.0f + 60.0f * static_cast<float>(i), 600, 0});
    auto* image = icon->AddComponent<engine::Image>();
    image->color = kCellPickup;
    // Keeps the icons from catching touches meant for what lies beneath them.
    image->raycastTarget = false;
    icon->SetActive(false);
  }
  // The label group is not passed on its own: it is reached through the canvas as child 1, while
  // the icons get a direct reference.
  controller.canvasObj = &canvas;
  controller.cellGroup = &iconsGroup->transform();
}

GameObject* BuildPiece(const PieceRecord& r, Transform* parent) {
  // Kinds are compared exactly, including case. The battery is placed here because BuildBattery
  // takes no record, while the other builders are given the position.
  if (r.kind == "battery") {
    GameObject* go = BuildBattery(parent);
    go->transform().SetLocalPosition(r.position);
    go->transform().SetLocalEulerAngles({0, r.rotationY, 0});
    return go;
  }
  if (r.kind == "cell") return BuildCell(parent, r.position);
  if (r.kind == "cell_box") return BuildCellBox(r, parent);
  if (r.kind == "gate") return BuildGate(r, parent);
  if (r.kind == "charge_zone") return BuildZone(r, parent, true);
  if (r.kind == "discharge_zone") return BuildZone(r, parent, false);
  if (r.kind == "obstacle") return BuildObstacle(r, parent);
  if (r.kind == "robot") return BuildRobot(r, parent);
  if (r.kind == "swing") return BuildSwing(r, parent);
  if (r.kind == "end_platform") return BuildEndPlatform(r, parent);
  engine::Debug::LogWarning("Level piece of unknown kind \"" + r.kind + "\" is left out.");
  return nullptr;
}

void LevelPieces::Awake() {
  // The records move into a local list and are released when this returns. Clearing the member
  // leaves it definitely empty, since a moved-from vector has no guaranteed content.
  std::vector<PieceRecord> list = std::move(pieces);
  pieces.clear();
  Transform* parent = container.get();
  // Without a container nothing is built; an error is logged just when there were pieces to lose.
  if (!parent) {
    if (!list.empty())
      engine::Debug::LogError("Level \"" + gameObject().name + "\" has no place for its " +
                              std::to_string(list.size()) + " pieces; it is played without them.");
    return;
  }
  // The result is ignored on purpose: an unknown kind costs that one piece and the rest are still
  // built, in list order.
  for (const PieceRecord& piece : list) BuildPiece(piece, parent);
}

}  // namespace game
