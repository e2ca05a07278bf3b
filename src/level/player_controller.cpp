/*
 * Moves the chain of batteries behind the player and changes it as the player touches things. Each
 * fixed step until the end is reached, FollowChain puts the head at the player, records the
 * player's position in a trail and draws the other links towards older points of it. Triggers
 * start the finale, add batteries or run the charging loops, which work on currentBattery,
 * normally the head at BodyParts[0]. Batteries knocked off move to DroppedParts, and that list is
 * how GrowSnake knows to return them to the tail. The rest prepares the selected rocket and
 * animates the cell icons on the canvas.
 */
#include "level/player_controller.h"

#include <algorithm>
#include <string>

#include "camera/qm_advanced_cam_follow.h"
#include "level/battery.h"
#include "level/game_manager.h"
#include "level/level_sounds.h"
#include "level/player_movement.h"
#include "platform/haptics.h"
#include "platform/tween.h"
#include "state/game_constants.h"

namespace game {

namespace tween = engine::tween;
using engine::GameObject;
using engine::Transform;
using engine::Vector3;

// Counts the trail points a chain needs. The head reads none and link i reads point (i - 1) * gap,
// so the last of 5 links with gap 10 reads point 30 and the trail must hold 31. The early return
// also keeps length - 2 from wrapping below zero; with no gap the followers share the newest
// point.
size_t PlayerController::TrailReach(size_t length, int gap) {
  if (length < 2 || gap <= 0) return 1;
  return (length - 2) * static_cast<size_t>(gap) + 1;
}

void PlayerController::Awake() {
  playerMovement = GetComponent<PlayerMovement>();
  KeepTrailFor(BodyParts.size());
}

// The headroom keeps points older than the present chain needs, so a link that joins at the tail
// finds its stretch of trail already recorded. Calling this each step costs little, as the reach
// is set only when it must grow.
void PlayerController::KeepTrailFor(size_t chainLength) {
  // Only ever raised during a level: the trail is never shortened.
  longestChain_ = std::max(longestChain_, chainLength);
  const size_t wanted = TrailReach(longestChain_ + kTrailHeadroom, Gap);
  if (wanted > PositionsHistory.reach()) PositionsHistory.SetReach(wanted);
}

void PlayerController::Start() {
  playerMovement = GetComponent<PlayerMovement>();
  extra = false;
  ExtraParts.clear();
  // The flight's share of the first frame: a fresh sky, the rocket to fill, no height bar yet.
  if (skyMat) skyMat->textureScale = {1, 1};
  // Looks the rocket up through GameManager::inst; if no manager is registered by now, rocket
  // stays null.
  SetRocket();
  if (GameObject* bar = heightBar.get()) bar->SetActive(false);
  if (engine::ParticleSystem* stars = starsParticle.get()) stars->Stop();
}

// Looks the component up again when the reference is empty, so it also works before Awake. The
// result can still be null, and callers must test it.
PlayerMovement* PlayerController::movement() {
  if (!playerMovement) playerMovement = GetComponent<PlayerMovement>();
  return playerMovement.get();
}

void PlayerController::FixedUpdate() {
  // Once the end is reached the links are left alone here, so this step does not pull them back to
  // the player.
  if (GameConstants::reachEnd) return;
  FollowChain(engine::Time::fixedDeltaTime());
}

void PlayerController::FollowChain(float dt) {
  Transform& self = transform();
  const Vector3 playerPos = self.position();

  if (!BodyParts.empty()) {
    // The head takes the player's x and z at once, without smoothing, and keeps its own height. If
    // the front link was destroyed, the next one becomes the head in the clean-up below and is
    // placed here from the next step on.
    if (GameObject* head = BodyParts.front().get()) {
      Transform& t = head->transform();
      Vector3 p = t.position();
      t.SetPosition({playerPos.x, p.y, playerPos.z});
    }
  }
  // Links normally sit under m_BodyParts: map its space once per step instead of per link.
  const Transform* root = m_BodyParts.get();
  // Without a root the matrix is the identity and links with no parent count as sitting under it,
  // so their local position is already their world position. The identity case skips the matrix
  // products altogether.
  const engine::Matrix4 toWorld = root ? root->localToWorldMatrix() : engine::Matrix4(1.0f);
  const bool plain = toWorld == engine::Matrix4(1.0f);
  auto worldOf = [&](const Transform& t) {
    if (t.parent() != root) return t.position();
    return plain ? t.localPosition() : Vector3(toWorld * engine::Vector4(t.localPosition(), 1));
  };
  // Destroyed links (an emptied head, anything removed by the scene) leave the list; the
  // transforms of the rest and where they stand are gathered once for the walk below (the
  // vectors keep their room).
  links_.clear();
  linkPoints_.clear();
  size_t kept = 0;
  // Closes the gaps in place and keeps the order. Afterwards links_, linkPoints_ and BodyParts
  // share the same indexes, which the walk below relies on.
  for (size_t i = 0; i < BodyParts.size(); ++i) {
    if (GameObject* go = BodyParts[i].get()) {
      links_.push_back(&go->transform());
      linkPoints_.push_back(worldOf(go->transform()));
      if (kept != i) BodyParts[kept] = BodyParts[i];
      ++kept;
    }
  }
  BodyParts.resize(kept);

  if (Gap < 0 && !warnedGap_) {
    engine::Debug::LogWarning("Gap " + std::to_string(Gap) +
                              " is negative; followers chase the newest point.");
    warnedGap_ = true;
  }
  // Done after the clean-up, so dead links do not count, and before the push, so the trail has its
  // room when the new point goes in.
  KeepTrailFor(BodyParts.size());
  PositionsHistory.Push(playerPos);

  // The camera shifts sideways by a tenth of the player's x: at x 2.5 the offset is 0.25.
  if (qm_advancedCamFollow* camFollow = qm_advancedCamFollow::Instance.get())
    camFollow->generalOffset.x = playerPos.x * 0.1f;

  if (BodyParts.empty()) return;
  PlayerMovement* move = movement();
  const float bodySpeed = move ? move->bodySpeed : 20.0f;
  const float steer = move ? move->steerSensitivity : 20.0f;
  // The share of the sideways distance covered in this step: a dt of 0.02 with steer 20 gives 0.4.
  // The cap at 1 keeps a long step from overshooting the link ahead.
  const float s = engine::Mathf::Clamp(dt * steer, 0.0f, 1.0f);
  const size_t stride = Gap > 0 ? static_cast<size_t>(Gap) : 0;

  // The identity is its own inverse, so the inversion is skipped in the plain case.
  const engine::Matrix4 toLocal = plain ? toWorld : glm::inverse(toWorld);
  auto place = [&](Transform& t, const Vector3& p) {
    if (t.parent() != root)
      t.SetPosition(p);
    else
      t.SetLocalPosition(plain ? p : Vector3(toLocal * engine::Vector4(p, 1)));
  };

  // Worked out, then placed, in two passes: the first calls nothing, so the values carried
  // from link to link stay in registers (a setter may note the step's motion, and a call inside
  // the walk made every link wait on values kept in memory).
  const float gap = donutGap;  // a local: the points written below are floats too
  float acc = gap;
  float aheadX = linkPoints_[0].x;
  for (size_t i = 1; i < linkPoints_.size(); ++i) {
    // Point 0 is the position pushed in this step. With a stride of 10, link 1 reads point 0, link
    // 2 point 10 and link 3 point 20.
    const Vector3& h = PositionsHistory.At((i - 1) * stride);
    Vector3 p = linkPoints_[i];
    // The z target is h.z + acc. With h.z 10, acc -2, z0 7, bodySpeed 20 and dt 0.02, the link
    // moves (10 - 2 - 7) * 0.4 and ends at 7.4. It nears the target without overshooting while
    // bodySpeed * dt is at most 1.
    const float z0 = p.z;
    // Sideways towards the link ahead and down to the track, at the steering rate.
    p = p + (Vector3{aheadX, 0, z0} - p) * s;
    // Along the track: settle acc behind the trail point.
    p.z += (acc + h.z - z0) * bodySpeed * dt;
    linkPoints_[i] = p;
    // The next link steers towards this link's new x, not its old one, so a turn starts to run
    // down the whole chain within one step.
    aheadX = p.x;
    acc += gap;
  }
  // Starts at 1 because the head was placed at the top of the step.
  for (size_t i = 1; i < links_.size(); ++i) place(*links_[i], linkPoints_[i]);
}

// The null test is needed because a destroyed link also reads as null and would otherwise match.
int PlayerController::IndexOf(const GameObject* battery) const {
  if (!battery) return -1;
  for (size_t i = 0; i < BodyParts.size(); ++i)
    if (BodyParts[i].get() == battery) return static_cast<int>(i);
  return -1;
}

void PlayerController::OnTriggerEnter(engine::Collider& other) {
  GameObject& go = other.gameObject();
  if (go.CompareTag("Finish")) {
    go.tag = "Untagged";  // the finale starts once
    FinishLevel(&go);
    platform::Haptics::Play(platform::HapticType::Success);
  } else if (go.CompareTag("Body")) {
    Battery* battery = go.GetComponent<Battery>();
    // A battery already in the chain can touch the player again, and isAttached keeps it from
    // joining twice.
    if (battery && !battery->isAttached) GrowSnake(&go);
  } else if (go.CompareTag("Charge")) {
    // Set before the routine starts, because its loop tests the flag before adding the first cell.
    charging = true;
    StartCoroutine(ChargingRoutine());
  } else if (go.CompareTag("DisCharge")) {
    disCharging = true;
    StartCoroutine(DischargingRoutine());
  }
}

void PlayerController::OnTriggerExit(engine::Collider& other) {
  GameObject& go = other.gameObject();
  if (go.CompareTag("Charge")) charging = false;
  if (go.CompareTag("DisCharge")) disCharging = false;
}

// Adds the first cell without waiting and then one every 0.2 seconds. Leaving the zone clears the
// flag, and the loop ends when it next wakes.
engine::Routine PlayerController::ChargingRoutine() {
  while (charging) {
    AddCellToCurrentBattery();
    platform::Haptics::Play(platform::HapticType::LightImpact);
    co_await engine::Seconds(0.2);
  }
}

engine::Routine PlayerController::DischargingRoutine() {
  while (disCharging) {
    RemoveCellToCurrentBattery();
    platform::Haptics::Play(platform::HapticType::LightImpact);
    co_await engine::Seconds(0.2);
  }
}

void PlayerController::AddCellToCurrentBattery() {
  // tweenCompleted allows one pulse along the chain at a time. The cell below is added whether or
  // not a new pulse starts.
  if (tweenCompleted) {
    tweenCompleted = false;
    StartCoroutine(ChainPulse());
  }
  if (Battery* b = currentBattery.get()) b->FillBatteryCell();
}

void PlayerController::RemoveCellToCurrentBattery() {
  if (tweenCompleted) {
    tweenCompleted = false;
    StartCoroutine(ChainPulse());
  }
  if (Battery* b = currentBattery.get()) b->DischargeBatteryCell();
}

// Runs from the tail to the head, one link every 0.1 seconds. With 5 links the next pulse can
// start after about 0.8 seconds: 5 * 0.1 and the closing 0.3.
engine::Routine PlayerController::ChainPulse() {
  for (int i = static_cast<int>(BodyParts.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(BodyParts.size())) continue;  // the chain shrank meanwhile
    GameObject* part = BodyParts[i].get();
    if (!part) continue;
    // An earlier punch may have left the link at another size, and the new one must start from the
    // normal scale.
    part->transform().SetLocalScale({1, 1, 1});
    tempObj = part;
    engine::Ref<PlayerController> self = this;
    tween::PunchScale(part->transform(), {0.1f, 0.1f, 0.1f}, 0.3f, 10, 1.0f).OnComplete([self] {
      // Resets the battery pulsed last by the time this one ends, as the pulse walks on.
      if (PlayerController* pc = self.get())
        if (GameObject* last = pc->tempObj.get()) last->transform().SetLocalScale({1, 1, 1});
    });
    co_await engine::Seconds(0.1);
  }
  // Gives the last punch, 0.3 seconds long, time to end before another pulse is allowed.
  co_await engine::Seconds(0.3);
  tweenCompleted = true;
  co_await engine::NextFrame();
}

// A new battery goes in at the front and becomes the one being charged, which moves the others
// back one index. A battery found in DroppedParts goes to the tail instead and leaves
// currentBattery as it is.
void PlayerController::GrowSnake(GameObject* G) {
  if (!G) return;
  Battery* battery = G->GetComponent<Battery>();
  if (!battery) {
    engine::Debug::LogWarning("Object \"" + G->name +
                              "\" has no battery and cannot join the chain.");
    return;
  }
  auto dropped = std::find_if(DroppedParts.begin(), DroppedParts.end(),
                              [G](const auto& r) { return r.get() == G; });
  if (dropped != DroppedParts.end()) {
    // Knocked off before: it comes back at the tail with the charge it had.
    battery->isAttached = true;
    G->transform().SetParent(m_BodyParts.get());
    BodyParts.emplace_back(G);
    DroppedParts.erase(dropped);
    LevelSounds::Play(LevelSound::BatteryJoin);
    return;
  }
  if (IndexOf(G) >= 0) return;  // already a link
  currentBattery = battery;
  battery->isAttached = true;
  G->transform().SetParent(m_BodyParts.get());
  BodyParts.insert(BodyParts.begin(), engine::Ref<GameObject>(G));
  // While extra is set, new heads are also noted in ExtraParts, so they can be told from the ones
  // collected during the run.
  if (extra) ExtraParts.emplace_back(G);
  LevelSounds::Play(LevelSound::BatteryJoin);
}

void PlayerController::AddNewBattery() {
  if (!batteryPref) {
    engine::Debug::LogError("The player has no battery template; the chain cannot grow.");
    return;
  }
  Transform& self = transform();
  GameObject* made = engine::Instantiate(batteryPref, self.position(), self.rotation());
  if (!made) return;
  GrowSnake(made);
}

// Drops the head and makes the next link the current battery. The last battery is emptied instead
// of destroyed, so this never takes the chain from one link to none.
void PlayerController::ShrinkSnake() {
  if (BodyParts.size() > 1) {
    GameObject* next = BodyParts[1].get();
    currentBattery = next ? next->GetComponent<Battery>() : nullptr;
    if (GameObject* head = BodyParts[0].get()) engine::Destroy(head);
    BodyParts.erase(BodyParts.begin());
  } else if (BodyParts.size() == 1) {
    if (GameObject* only = BodyParts[0].get())
      if (Battery* b = only->GetComponent<Battery>()) b->EmptyBattery();
  }
}

// Knocks off the links from index a to the tail. With 5 links and a = 2, links 4, 3 and 2 go; with
// a = 0 the head is emptied but stays, so currentBattery needs no change. An index outside the
// chain does nothing.
void PlayerController::RemoveBodyParts(int a) {
  if (a < 0 || a >= static_cast<int>(BodyParts.size())) return;
  if (PlayerMovement* move = movement()) move->moveBack = true;
  // Can be started before the loop because it waits 0.4 seconds first; by then DroppedParts holds
  // the batteries knocked off below.
  StartCoroutine(SpeedReset());

  const Vector3 playerPos = transform().position();
  // Walks backwards so that erasing a link does not shift those still to be visited.
  for (int i = static_cast<int>(BodyParts.size()) - 1; i >= a; --i) {
    GameObject* part = BodyParts[i].get();
    if (i > 0) {
      if (!part) {
        BodyParts.erase(BodyParts.begin() + i);
        continue;
      }
      part->SetActive(true);
      Transform& t = part->transform();
      t.SetPosition(playerPos);
      t.SetLocalScale({1, 1, 1});
      // With its collider off, the battery cannot be picked up at the very spot where it was lost.
      // SpeedReset turns it on again.
      if (engine::Collider* c = part->GetComponent<engine::Collider>()) c->SetEnabled(false);
      Battery* battery = part->GetComponent<Battery>();
      if (battery) battery->isAttached = false;
      Vector3 p = t.position();
      // Lands ahead of the player, within 1 to either side and at least 18 further along, where
      // the run can pick it up again.
      Vector3 landing{p.x + engine::Random::Range(-1.0f, 1.0f), 0,
                      p.z + static_cast<float>(engine::Random::Range(18, 30))};
      tween::Jump(t, landing, 2.0f, 1, 0.6f);
      DroppedParts.emplace_back(part);
      t.SetParent(nullptr);
      BodyParts.erase(BodyParts.begin() + i);
    } else if (part) {
      if (Battery* head = part->GetComponent<Battery>()) head->EmptyBattery();
    }
  }
}

engine::Routine PlayerController::SpeedReset() {
  co_await engine::Seconds(0.4);
  if (PlayerMovement* move = movement()) move->moveBack = false;
  // Goes through the whole list, including batteries from earlier knocks. Those that rejoined were
  // taken off it by GrowSnake and so are not detached here.
  for (const auto& ref : DroppedParts) {
    GameObject* part = ref.get();
    if (!part) continue;
    if (Battery* b = part->GetComponent<Battery>()) b->isAttached = false;
    if (engine::Collider* c = part->GetComponent<engine::Collider>()) c->SetEnabled(true);
  }
}

void PlayerController::SetplayerSpeed(int speed) {
  if (PlayerMovement* move = movement()) move->playerSpeed = static_cast<float>(speed);
}

void PlayerController::SetRocket() {
  // Cleared first, so a failed lookup leaves no rocket from an earlier selection.
  rocket = nullptr;
  Transform* rockets = nullptr;
  if (GameManager* gm = GameManager::inst.get()) rockets = gm->allRockets.get();
  if (!rockets) return;
  int index = GameConstants::Instance().selectedRocketIndex;
  if (index < 0 || index >= rockets->childCount()) {
    engine::Debug::LogWarning("selectedRocketIndex " + std::to_string(index) +
                              " has no rocket to fill.");
    return;
  }
  Transform* r = rockets->GetChild(index);
  rocket = &r->gameObject();
  rocketTopPos = r->position();
  // The last child is flattened to zero height, which is how an unfilled rocket starts.
  if (r->childCount() > 0) r->GetChild(r->childCount() - 1)->SetLocalScale({1, 0, 1});
}

// Falls back to the main camera, and to the screen's origin when there is none.
Vector3 PlayerController::PlayerScreenPoint() const {
  engine::Camera* camera = cam.get();
  if (!camera) camera = engine::Camera::main();
  if (!camera) return {0, 0, 0};
  return camera->WorldToScreenPoint(transform().position());
}

// Shows the "+N" label, which rises 200 units in 0.4 seconds and hides again, and sends off one
// icon per cell. Without a canvas neither happens.
void PlayerController::AnimateCells(int cellToAdd) {
  Transform* canvas = canvasObj.get();
  if (!canvas) return;
  if (Transform* group = canvas->childCount() > 1 ? canvas->GetChild(1) : nullptr) {
    if (group->childCount() > 0)
      if (auto* label = group->GetChild(0)->gameObject().GetComponent<engine::Text>())
        label->text = "+" + std::to_string(cellToAdd);
    group->gameObject().SetActive(true);
    group->SetLocalPosition({0, 0, 0});
    engine::Ref<Transform> g = group;
    tween::LocalMoveY(*group, 200.0f, 0.4f).OnComplete([g] {
      if (Transform* t = g.get()) {
        t->gameObject().SetActive(false);
        t->SetLocalPosition({0, 0, 0});
      }
    });
  }
  Transform* icons = cellGroup.get();
  if (!icons) return;
  // Icons in flight sit under the canvas, not in this group, so a large gain shows no more icons
  // than the group holds at the moment.
  for (int index = 0; index < cellToAdd && index < icons->childCount(); ++index) {
    Transform* icon = icons->GetChild(index);
    icon->gameObject().SetActive(true);
    StartCoroutine(IconFlight(icon));
  }
}

// Takes a Ref because the icon may be destroyed during the wait, which is why it and the canvas
// are looked up after it.
engine::Routine PlayerController::IconFlight(engine::Ref<Transform> iconRef) {
  if (Transform* icon = iconRef.get()) tween::KillTweensOf(*icon, true);
  co_await engine::Seconds(0.2);
  Transform* icon = iconRef.get();
  Transform* canvas = canvasObj.get();
  if (!icon || !canvas) co_return;
  icon->SetParent(canvas);
  engine::Ref<PlayerController> self = this;
  tween::Tween flight = tween::Move(*icon, PlayerScreenPoint(), 0.2f).SetDelay(0.2f);
  // The callback holds its own copy of the tween handle, through which it changes the target while
  // the icon is under way.
  flight.OnUpdate([self, iconRef, flight] {
    PlayerController* pc = self.get();
    Transform* t = iconRef.get();
    if (!pc || !t) return;
    Vector3 aim = pc->PlayerScreenPoint();
    // The player has moved on: chase its new place from where the icon is.
    if (glm::length(t->position() - aim) > 500.0f) flight.ChangeEndValue(aim, true);
  });
  flight.OnComplete([self, iconRef] {
    Transform* t = iconRef.get();
    PlayerController* pc = self.get();
    if (!t) return;
    t->gameObject().SetActive(false);
    // Back in the group, the icon can be used for a later gain.
    if (pc && pc->cellGroup) t->SetParent(pc->cellGroup.get());
  });
}

}  // namespace game
