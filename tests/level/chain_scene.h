// A small game scene for the chain's tests: a level container with one level (track, pieces,
// end position), the level manager, the player with its chain, a camera and a canvas with the
// cell pop-up. Pieces come from level records, as in the shipped levels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "level/battery.h"
#include "level/game_manager.h"
#include "level/level_content.h"
#include "level/level_sounds.h"
#include "level/player_controller.h"
#include "level/player_movement.h"
#include "platform/engine.h"
#include "scenes/level_pieces.h"
#include "sdk/haptics_simulator.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"

namespace chain_test {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
using game::PieceRecord;

// Sets only the fields that the kinds share; callers fill in others, such as length or swingSpeed,
// on the returned record.
inline PieceRecord Piece(std::string kind, Vector3 position, int value = 0) {
  PieceRecord r;
  r.kind = std::move(kind);
  r.position = position;
  r.value = value;
  return r;
}

class ChainScene : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    haptics = sdk::HapticsSimulator::Install();
    // Sounds are collected in the order they are requested, so sounds.back() is the latest one.
    game::LevelSounds::SetPlayer([this](game::LevelSound s) { sounds.push_back(s); });
    // Both scenes get empty builders, so a level that ends or restarts has a registered target to
    // load.
    engine::SceneManager::RegisterScene(game::GameManager::kRestartScene, "Restart", [] {});
    engine::SceneManager::RegisterScene(game::GameManager::kIdleScene, "Idle", [] {});
  }

  // Builds the scene; `withManager` false leaves the level manager out (the run then has to be
  // started by setting the game state's flags).
  void Build(const std::vector<PieceRecord>& pieces, game::PlayerSettings settings = {},
             bool withManager = true, Vector3 endPosition = {0, 0, 500}) {
    // The order inside matters: the camera and canvas come before the player that is wired to
    // them, and the player before the manager that takes its transform.
    LoadScene(2, [&] {
      GameObject* camera = GameObject::Create("Main Camera");
      camera->tag = "MainCamera";
      camera->transform().SetPosition({0, 8, -12});
      camera->transform().SetEulerAngles({25, 0, 0});
      cam = camera->AddComponent<engine::Camera>();

      GameObject* canvasGo = GameObject::Create("Canvas");
      canvasGo->AddComponent<engine::Canvas>();
      GameObject::Create("Play Panel", &canvasGo->transform());

      GameObject* levels = GameObject::Create("Levels");
      GameObject* level = GameObject::Create("Level 1", &levels->transform());
      GameObject::Create("Track", &level->transform());
      GameObject* piecesGo = GameObject::Create("Pieces", &level->transform());
      GameObject* end = GameObject::Create("EndPos", &level->transform());
      end->transform().SetPosition(endPosition);
      piecesRoot = &piecesGo->transform();
      // built keeps the order of pieces, so built[0] is the object made from the first record.
      for (const PieceRecord& r : pieces) built.push_back(game::BuildPiece(r, piecesRoot));

      parts = game::BuildPlayer(nullptr, settings);
      game::BuildCellPopup(*parts.controller, canvasGo->transform());
      parts.controller->cam = cam;

      if (withManager) {
        GameObject* rockets = GameObject::Create("Rockets");
        GameObject* rocket = GameObject::Create("Rocket 0", &rockets->transform());
        for (int c = 0; c < 11; ++c)
          GameObject::Create("Part " + std::to_string(c), &rocket->transform());
        GameObject* go = GameObject::Create("GameManager");
        // Kept inactive until the levels, player, rockets and materials are assigned, so that the
        // manager has them all when it is activated at the end.
        go->SetActive(false);
        gm = go->AddComponent<game::GameManager>();
        gm->Levels = levels;
        gm->player = &parts.player->transform();
        gm->allRockets = &rockets->transform();
        // One entry for the single Rocket 0 child created above.
        gm->sceneRocketList = {game::Rocket{.unlocked = true}};
        gm->positiveMat = engine::MakeMaterial({0.2f, 0.6f, 1.0f, 0.4f});
        gm->negativeMat = engine::MakeMaterial({1.0f, 0.3f, 0.2f, 0.4f});
        go->SetActive(true);
      }
    });
    // Set only once the scene is loaded, so the helpers below that use pc need Build to have run
    // first.
    pc = parts.controller;
    move = parts.movement;
  }

  // Gives null for an index past the tail and for a link whose object is gone, so tests can ask
  // for any position.
  game::Battery* BatteryAt(size_t i) const {
    return i < pc->BodyParts.size() && pc->BodyParts[i]
               ? pc->BodyParts[i]->GetComponent<game::Battery>()
               : nullptr;
  }
  game::Battery* Head() const { return BatteryAt(0); }
  // Skips links that are gone, but expects a Battery on each remaining one.
  int TotalCells() const {
    int total = 0;
    for (const auto& part : pc->BodyParts)
      if (part) total += part->GetComponent<game::Battery>()->charge();
    return total;
  }
  // Fills the battery directly instead of through the controller's AddCellToCurrentBattery, so a
  // test can charge a link that is not the current battery.
  void Fill(game::Battery* b, int cells) {
    for (int i = 0; i < cells; ++i) b->FillBatteryCell();
  }
  void PlacePlayer(Vector3 p) { parts.player->transform().SetPosition(p); }
  // Runs frames until `done` or `seconds` of game time pass; returns whether `done` held.
  bool RunFor(double seconds, const std::function<bool()>& done = {}) {
    // Measured in game time, so the number of frames follows from the frame length.
    double until = engine::Time::timeAsDouble() + seconds;
    // The small tolerance stops rounding in the summed times from adding a frame: with 0.02 s
    // frames, 0.1 s takes five, not six.
    while (engine::Time::timeAsDouble() < until - 1e-9) {
      Frames(1);
      // Asked after each frame and never before the first. A callback that returns false therefore
      // works as a per-frame hook for the whole duration.
      if (done && done()) return true;
    }
    // Also the result when no condition was given, so it means failure only for callers that
    // passed one.
    return false;
  }

  std::shared_ptr<sdk::HapticsSimulator> haptics;
  std::vector<game::LevelSound> sounds;
  game::PlayerParts parts;
  game::PlayerController* pc = nullptr;
  game::PlayerMovement* move = nullptr;
  // Stays null when Build is called with withManager false.
  game::GameManager* gm = nullptr;
  engine::Camera* cam = nullptr;
  Transform* piecesRoot = nullptr;
  std::vector<GameObject*> built;
};

}  // namespace chain_test
