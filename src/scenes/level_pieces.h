// Turns level records into scene objects: the player with its chain, the battery template and
// every piece kind a level file may name. The game scene calls these; tests build small scenes
// with them too.
//
// Layouts the components rely on:
//  - Battery: child i is the model of battery upgrade level i (kBatteryModelCells[i] cells);
//    in each model child 0 is the shell and children 1..n-1 the cell segments, lit from the
//    bottom (the last child first). Tag "Body", trigger box, kinematic body.
//  - Player: tag "Player", trigger box, kinematic body; finger drag, then PlayerMovement (so the
//    clamp sees the drag of the same frame), then PlayerController. Its chain's batteries live
//    under a separate "BodyParts" object (they move in world space, not with the player).
//  - End platform: tag "Finish"; child 0 holds the holder slots, child 1 is switched on when
//    the filling starts; an Animator with the bool "Fill".
//  - Gate: child 0 the plane (transparentPlane), child 1 the value (countText).
//  - Robot: child 0 the body, child 1 the sockets; an Animation, off until the robot is full.
//  - Cell: child 0 the visible cell. Cell box: child 0 base, child 1 lid, then its cells.
#pragma once

#include <array>
#include <vector>

#include "level/level_content.h"
#include "platform/engine.h"

namespace game {

class PlayerController;
class PlayerMovement;

// Cells per battery model, by battery upgrade level.
inline constexpr std::array<int, 4> kBatteryModelCells = {5, 6, 8, 10};

struct PlayerSettings {
  engine::Vector3 startingPos{0, 0, 0};
  float xLimit = 5;              // half the track's width the player may use
  float unitsPerPixel = 0.012f;  // of the finger drag, on a 1080-pixel-wide reference screen
  // A follower chases the trail point Gap steps back (0.8 units at full speed) and lags one unit
  // behind its target, so links settle 0.8 apart with the first one a unit behind the head: ten
  // of them stay within the camera's view behind the player.
  int Gap = 2;
  float donutGap = 0.0f;
  int initialBatteries = 1;  // empty batteries the chain starts with
};

struct PlayerParts {
  engine::GameObject* player = nullptr;
  PlayerController* controller = nullptr;
  PlayerMovement* movement = nullptr;
  engine::Transform* bodyParts = nullptr;  // parent of the chain's batteries
};

// A fresh, empty battery under `parent` (the battery template builds these).
engine::GameObject* BuildBattery(engine::Transform* parent);
engine::Template BuildBatteryTemplate();

// The player at settings.startingPos with its chain, under `parent` (nullptr: scene root).
PlayerParts BuildPlayer(engine::Transform* parent, const PlayerSettings& settings = {});

// The cell pop-up of the player: makes a label group the canvas's child 1 (with its text as
// child 0) and a group of `icons` cell icons, and hands both to `controller`.
void BuildCellPopup(PlayerController& controller, engine::Transform& canvas, int icons = 10);

// One piece of a level under `parent` (a level's "Pieces" object); nullptr and a warning for a
// kind it does not know.
engine::GameObject* BuildPiece(const PieceRecord& record, engine::Transform* parent);

// Builds a level's pieces under `container` (the level's "Pieces" object) when the level is
// first switched on. The game scene holds every level but plays one: the others stay a handful
// of empty objects, and a scene load does not build thousands of pieces nobody meets. Put it on
// the level object itself, so it wakes before the level's children do; the pieces then wake
// with the rest of the level, in the order they were listed.
class LevelPieces : public engine::Component {
 public:
  engine::Ref<engine::Transform> container;
  std::vector<PieceRecord> pieces;

  void Awake() override;
};

}  // namespace game
