// A battery: a chain link, a loose battery on the track, or a battery of the idle scene. Its
// children are its models, one per battery upgrade level; only the model of the current level
// shows. In a model with n children, child 0 is the shell and children 1..n-1 are the cell
// segments, so it holds n-1 cells. childIndex counts down from n-1 (empty) to 0 (full): the
// segments childIndex+1..n-1 are lit.
#pragma once

#include "platform/engine.h"

namespace game {

class PlayerController;

class Battery : public engine::Component {
 public:
  int childIndex = 1;
  engine::Ref<PlayerController> Player;
  bool isAttached = false;

  void FillBatteryCell();
  void DischargeBatteryCell();
  void EmptyBattery();
  void DischargeBattery();
  void FullBattery();
  void ResetBattery();
  bool RemoveFromStack();

  // The model on show, and its child count (n); nullptr / 0 when the battery has no models.
  engine::Transform* currentModel() const;
  int modelChildCount() const;
  // Cells held now: n - 1 - childIndex.
  int charge() const;

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  PlayerController* player();
  void ShowModel();
  void SetSegments(bool lit);
};

}  // namespace game
