// A gate that adds (positive value) or removes (negative value) cells once, when the chain
// passes it. It shows its value and takes the level manager's colours for its sign.
#pragma once

#include "platform/engine.h"

namespace game {

class PlayerController;

class AddCellGate : public engine::Component {
 public:
  int cellToAdd = 4;
  engine::Ref<engine::TextMesh> countText;
  engine::Ref<engine::MeshRenderer> transparentPlane;

  bool consumed() const { return isConsumed; }

  void OnEnable() override;
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  engine::Ref<PlayerController> Player;
  bool isConsumed = false;
};

}  // namespace game
