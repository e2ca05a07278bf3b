/*
 * Two trigger-started coroutines work on shared state: batteryCount, cashIndex, inTrigger and
 * isReady_. When the manager holds batteries and the rocket is ready, entering runs FillRocket,
 * which counts batteryCount down and then calls FlyRocket. That clears isReady_ and starts Flying,
 * which draws the next count and fills slots upward from cashIndex. Otherwise, with cash waiting,
 * entering runs CashToPlayer, which empties the slots from the top down and makes the rocket ready
 * again.
 */
#include "idle/idle_rocket.h"

#include <string>

#include "idle/idle_manager.h"
#include "idle/object_pool.h"
#include "platform/tween.h"
#include "state/game_constants.h"

namespace game {

using engine::Transform;
namespace tw = engine::tween;

// A missing cashPos counts as zero slots, which keeps Flying and CashToPlayer from reaching their
// unchecked uses of cashPos.
int IdleRocket::SlotCount() const {
  engine::GameObject* slots = cashPos.get();
  return slots ? slots->transform().childCount() : 0;
}

Transform* IdleRocket::CountSign() const {
  engine::TextMesh* text = batteryText.get();
  return text ? text->transform().parent() : nullptr;
}

void IdleRocket::ShowCount() {
  if (engine::TextMesh* text = batteryText.get()) text->text = std::to_string(batteryCount);
}

void IdleRocket::SetFly(bool fly) {
  if (engine::Animator* a = rocketAnimator.get()) a->SetBool("Fly", fly);
}

void IdleRocket::OnEnable() {
  SetFly(false);
  // Up to level 1 the count stays as it stands, 2 by default.
  if (GameConstants::Instance().currentLevelNo > 1) batteryCount = engine::Random::Range(2, 7);
  isReady_ = true;
  ShowCount();
}

void IdleRocket::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag("Player")) return;
  IdleManager* manager = IdleManager::Instance.get();
  if (manager && manager->holderIndex > 0 && isReady_) {
    engine::Debug::Log("Fill Rocket");
    inTrigger = true;
    StartCoroutine(FillRocket());
  } else if (cashIndex > 0 && !inTrigger) {
    // Testing inTrigger keeps a second enter, with no exit in between, from starting another
    // payout.
    inTrigger = true;
    StartCoroutine(CashToPlayer(manager ? manager->playerCash : nullptr));
  }
}

void IdleRocket::OnTriggerExit(engine::Collider& other) {
  if (other.CompareTag("Player")) inTrigger = false;
}

engine::Routine IdleRocket::FillRocket() {
  engine::Debug::Log("Remaining batteries " + std::to_string(batteryCount));
  if (IdleManager* manager = IdleManager::Instance.get()) manager->HideTutorial();
  co_await engine::Seconds(0.5);
  // A second fill (the player stepped off and back on during the first wait) stops once the
  // other one has flown the rocket, instead of feeding the next count to a rocket in the air.
  while (inTrigger && isReady_) {
    if (batteryCount <= 0) {
      FlyRocket();
      co_return;
    }
    IdleManager* manager = IdleManager::Instance.get();
    // Running out of batteries ends the fill but keeps the progress: a count of 5 fed with 3
    // batteries stays at 2 for the next visit.
    if (!manager || manager->holderIndex <= 0) co_return;
    manager->PutBatteryInRocket(rocket.get());
    --batteryCount;
    ShowCount();
    co_await engine::Seconds(0.2);
  }
  // Reached when the player steps off during the wait after the last battery: the rocket is full,
  // so it still flies. With batteries still owed, nothing happens.
  if (batteryCount <= 0) FlyRocket();
}

void IdleRocket::FlyRocket() {
  // A player who steps off and back on within the first wait runs two fills; only one may fly.
  if (!isReady_) return;
  if (Transform* sign = CountSign()) sign->gameObject().SetActive(false);
  // Cleared before the flight starts, so that a fill still waiting ends its loop when it wakes.
  isReady_ = false;
  StartCoroutine(Flying());
}

engine::Routine IdleRocket::Flying() {
  rewardCash_ = engine::Random::Range(10, 17);
  // The next count is drawn at take-off, but its text is written only once CashToPlayer has
  // finished; the sign is hidden until then.
  batteryCount = engine::Random::Range(2, 7);
  SetFly(true);
  co_await engine::Seconds(4.0);
  bool warned = false;
  for (int i = 0; i < rewardCash_; ++i) {
    engine::Debug::Log("Adding Cash on Index " + std::to_string(cashIndex));
    // With 16 slots, 10 bundles waiting and 12 owed, slots 10 to 15 are filled and the last 6
    // turns only wait.
    if (cashIndex < SlotCount()) {
      IdleManager* manager = IdleManager::Instance.get();
      engine::GameObject* body = rocket.get();
      if (manager && body)
        manager->GenerateCash(body->transform().position(),
                              cashPos->transform().children()[static_cast<size_t>(cashIndex)]);
      // Advances even when no bundle could be made; CashToPlayer passes over slots that turn out
      // empty.
      ++cashIndex;
    } else if (!warned) {
      // Bundles beyond the last slot are not laid out, and so not counted as waiting.
      engine::Debug::LogWarning("The idle rocket owes more cash bundles than it has cash slots (" +
                                std::to_string(SlotCount()) + "); the rest are not laid out.");
      warned = true;
    }
    co_await engine::Seconds(0.1);
  }
}

engine::Routine IdleRocket::CashToPlayer(engine::Ref<Transform> _playerCash) {
  // inTrigger is not looked at here, so a payout once begun runs to its end even if the player
  // walks away.
  while (cashIndex >= 1) {
    // cashIndex is the next slot to fill, so it is lowered before use: 3 waiting bundles are taken
    // from slots 2, 1 and 0.
    --cashIndex;
    if (cashIndex >= SlotCount()) continue;
    Transform* slot = cashPos->transform().children()[static_cast<size_t>(cashIndex)];
    if (slot->childCount() == 0) continue;
    Transform* bundle = slot->children()[0];
    cashObj = bundle;
    engine::Debug::Log("Here is Index " + std::to_string(cashIndex));
    if (Transform* to = _playerCash.get()) {
      bundle->SetParent(to, true);
      tw::LocalJump(*bundle, engine::Vector3(0, 0, 0), 1.0f, 1, 0.3f);
    }
    co_await engine::Seconds(0.1);
    // Paid for each bundle found in a slot, so 12 bundles bring 36 coins.
    if (IdleManager* manager = IdleManager::Instance.get()) manager->UpdateCoins(kCoinsPerBundle);
    // cashObj is read again after the wait, so a bundle destroyed meanwhile is not returned to the
    // pool.
    if (Transform* taken = cashObj.get()) {
      engine::Debug::Log("Returning object from Index " + std::to_string(cashIndex) +
                         "  with Object " + taken->gameObject().name);
      if (ObjectPool* pool = ObjectPool::_instance.get())
        pool->ReturnPooledCash(&taken->gameObject());
    }
  }
  SetFly(false);
  co_await engine::Seconds(6.0);
  isReady_ = true;
  ShowCount();
  if (Transform* sign = CountSign()) sign->gameObject().SetActive(true);
}

}  // namespace game
