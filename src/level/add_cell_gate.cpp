/*
 * Shows a gate's signed cell count and applies it once to the chain. Enabling dresses the label
 * and plane by sign; the first attached battery to touch the trigger passes the count to the level
 * manager, which spreads the change over time.
 */
#include "level/add_cell_gate.h"

#include <string>

#include "level/battery.h"
#include "level/game_manager.h"
#include "level/level_sounds.h"
#include "level/player_controller.h"
#include "platform/haptics.h"

namespace game {

void AddCellGate::OnEnable() {
  // A gate of 0 keeps the label and material set in the scene.
  if (cellToAdd == 0) return;
  GameManager* gm = GameManager::inst.get();
  const bool positive = cellToAdd > 0;
  if (engine::TextMesh* label = countText.get()) {
    label->text = positive ? "+" + std::to_string(cellToAdd) : std::to_string(cellToAdd);
    if (gm) label->color = positive ? gm->positiveColor : gm->negativeColor;
  }
  if (engine::MeshRenderer* plane = transparentPlane.get(); plane && gm) {
    const engine::MaterialPtr& mat = positive ? gm->positiveMat : gm->negativeMat;
    if (mat) plane->material = mat;
  }
}

void AddCellGate::Start() {
  Player = engine::FindObjectOfType<PlayerController>();
}

void AddCellGate::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& go = other.gameObject();
  if (!go.CompareTag("Body") || isConsumed) return;
  Battery* battery = go.GetComponent<Battery>();
  if (!battery || !battery->isAttached) return;
  // Set before the effects, so the batteries following in the chain do not fire the gate again.
  isConsumed = true;
  if (GameManager* gm = GameManager::inst.get()) {
    if (cellToAdd > 0) gm->AddCells(cellToAdd);
    // The value is passed still negative; RemoveCells flips the sign, so -4 removes 4 cells.
    if (cellToAdd < 0) gm->RemoveCells(cellToAdd);
  } else if (cellToAdd != 0) {
    engine::Debug::LogWarning(
        "A cell gate fired with no level manager registered; its cells are lost.");
  }
  platform::Haptics::Play(platform::HapticType::RigidImpact);
  if (cellToAdd != 0) LevelSounds::Play(cellToAdd > 0 ? LevelSound::GateUp : LevelSound::GateDown);
}

}  // namespace game
