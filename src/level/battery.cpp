/*
 * childIndex holds the charge as the next segment of the shown model to light, running from the
 * last child down to 1; child 0 is not a segment and is left alone. FillBatteryCell and
 * DischargeBatteryCell move it one step and, at either end, have the player controller add a
 * battery or shrink the chain. Contacts of an attached battery are passed to the same controller.
 */
#include "level/battery.h"

#include <string>

#include "level/level_sounds.h"
#include "level/player_controller.h"
#include "platform/haptics.h"
#include "state/game_constants.h"

namespace game {

using engine::Transform;

Transform* Battery::currentModel() const {
  Transform& t = transform();
  if (t.childCount() == 0) return nullptr;
  // A level beyond the models shows the nearest: with 3 models, level 5 gives the third.
  int index =
      engine::Mathf::Clamp(GameConstants::Instance().currentBatteryIndex, 0, t.childCount() - 1);
  return t.children()[index];
}

int Battery::modelChildCount() const {
  Transform* model = currentModel();
  return model ? model->childCount() : 0;
}

int Battery::charge() const {
  int n = modelChildCount();
  // A model with 6 children is empty at index 5, giving 0; two fills bring the index to 3 and the
  // charge to 2.
  return n > 0 ? n - 1 - childIndex : 0;
}

PlayerController* Battery::player() {
  // Normally found on the first frame; a battery made this frame may be asked to fill first.
  if (!Player) Player = engine::FindObjectOfType<PlayerController>();
  return Player.get();
}

void Battery::ShowModel() {
  Transform& t = transform();
  if (t.childCount() == 0) return;
  int wanted = GameConstants::Instance().currentBatteryIndex;
  if (wanted < 0 || wanted >= t.childCount())
    engine::Debug::LogWarning("Battery \"" + gameObject().name +
                              "\" has no model for battery level " + std::to_string(wanted) +
                              "; showing the nearest one.");
  Transform* shown = currentModel();
  for (Transform* model : t.children()) model->gameObject().SetActive(model == shown);
}

void Battery::SetSegments(bool lit) {
  Transform* model = currentModel();
  if (!model) return;
  const auto& segments = model->children();
  for (size_t i = 1; i < segments.size(); ++i) segments[i]->gameObject().SetActive(lit);
}

void Battery::OnEnable() {
  ShowModel();
  EmptyBattery();
}

void Battery::ResetBattery() {
  ShowModel();
  EmptyBattery();
}

void Battery::Start() {
  player();
}

void Battery::EmptyBattery() {
  SetSegments(false);
  // Gives -1 when there is no model, which FillBatteryCell treats like a full battery.
  childIndex = modelChildCount() - 1;
}

void Battery::FullBattery() {
  SetSegments(true);
  childIndex = 1;
}

// Darkens the segments only: childIndex and so charge() stay as they were, unlike in EmptyBattery.
void Battery::DischargeBattery() {
  SetSegments(false);
}

void Battery::FillBatteryCell() {
  Transform* model = currentModel();
  const int n = model ? model->childCount() : 0;
  // No room left: the call asks for a new battery and lights nothing here.
  if (childIndex <= 0) {
    if (PlayerController* pc = player()) pc->AddNewBattery();
    return;
  }
  // The index can lie past the end after a change to a model with fewer children. With no model n
  // is 0, so this also returns before model is used.
  if (childIndex > n - 1) return;
  model->GetChild(childIndex)->gameObject().SetActive(true);
  LevelSounds::Play(LevelSound::NewCellAdd);
  --childIndex;
  if (childIndex <= 0)
    if (PlayerController* pc = player()) pc->AddNewBattery();
}

void Battery::DischargeBatteryCell() {
  Transform* model = currentModel();
  const int n = model ? model->childCount() : 0;
  if (childIndex < n - 1) {
    ++childIndex;
    if (childIndex >= 1) model->GetChild(childIndex)->gameObject().SetActive(false);
    // With 6 children, going from index 3 to 4 ends here. The next call reaches 5, darkens the
    // last lit segment and goes on to shrink the chain at once, as does a call on an empty
    // battery.
    if (childIndex <= n - 2) return;
  }
  if (PlayerController* pc = player()) pc->ShrinkSnake();
}

bool Battery::RemoveFromStack() {
  PlayerController* pc = player();
  if (!pc) return false;
  int index = pc->IndexOf(&gameObject());
  if (index <= 0) return false;  // not a link, or the head
  pc->BodyParts.erase(pc->BodyParts.begin() + index);
  // From here on its own trigger handler and the cell gates ignore it, and without the "Body" tag
  // the chain cannot pick it up again.
  isAttached = false;
  gameObject().tag = "Untagged";
  transform().SetParent(nullptr);
  return true;
}

void Battery::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::Space)) {
    StopAllCoroutines();
    EmptyBattery();
  }
}

void Battery::OnTriggerEnter(engine::Collider& other) {
  if (!isAttached) return;
  engine::GameObject& go = other.gameObject();
  PlayerController* pc = player();
  if (!pc) return;
  if (go.CompareTag("Body")) {
    Battery* loose = go.GetComponent<Battery>();
    // Links of the chain touch each other too; only a battery not yet attached makes it grow.
    if (loose && !loose->isAttached) pc->GrowSnake(&go);
  } else if (go.CompareTag("Finish")) {
    // Untagged first, so that the links behind do not finish the level again.
    go.tag = "Untagged";
    pc->FinishLevel(&go);
  } else if (go.CompareTag("Obstacle")) {
    platform::Haptics::Play(platform::HapticType::Failure);
    LevelSounds::Play(LevelSound::Hurdle);
    // The position of the battery that was hit tells the controller where in the chain the
    // obstacle struck.
    pc->RemoveBodyParts(pc->IndexOf(&gameObject()));
  }
}

}  // namespace game
