/*
 * Passes pooled batteries along through lists that the public methods fill and empty. Start keeps
 * the restart scene waiting in the background, restores the stations and starts two routines: one
 * spawns batteries and jumps them to the first machine, the other sends the AI character out while
 * storeBatteries has entries. Batteries leave storeBatteries for the AI character, and leave
 * clearBatteries for the player's carry slots and then a rocket. Both lists are emptied from the
 * back, newest first. ExitIdle ends the visit once and lets the waiting scene switch in.
 */
#include "idle/idle_manager.h"

#include <algorithm>
#include <string>

#include "ads/ad_pacing.h"
#include "ads/max_ads_manager.h"
#include "analytics/analytics_forms.h"
#include "economy/coin_system.h"
#include "engine/launch_statics.h"
#include "idle/ai_character.h"
#include "idle/idle_machine.h"
#include "idle/idle_ui_manager.h"
#include "idle/item_idle.h"
#include "idle/object_pool.h"
#include "platform/tween.h"
#include "state/game_constants.h"

namespace game {

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vector3;
namespace tw = engine::tween;

Ref<IdleManager> IdleManager::Instance;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{
    [] { engine::LaunchStatics::Keep("IdleManager::Instance", IdleManager::Instance); }};
}  // namespace

namespace {
// Does nothing for a scene object that is missing, so callers need no check of their own.
void SetActive(const Ref<GameObject>& ref, bool on) {
  if (GameObject* go = ref.get()) go->SetActive(on);
}
}  // namespace

// A second manager destroys itself before it reports the start or touches the adverts. Instance
// goes on naming the first one, and the identity test in OnDestroy keeps the departing duplicate
// from clearing it.
void IdleManager::Awake() {
  if (Instance && Instance.get() != this) {
    engine::Destroy(this);
    return;
  }
  Instance = this;
  analytics::DesignPair("Idle_Start", "Level", GameConstants::Instance().currentLevelNo);
  MaxAdsManager::Instance()->StartShowingAppOpen();
}

void IdleManager::OnDestroy() {
  if (Instance.get() == this) Instance = nullptr;
  // Leaving with the quit panel open must not freeze the next scene.
  if (paused_) engine::Time::SetTimeScale(1.0f);
}

void IdleManager::Start() {
  GameConstants& gc = GameConstants::Instance();
  if (engine::Text* t = coinsText.get()) t->text = ScoreShow(gc.Coins);

  // The load begins now but may not activate until ExitIdle sets allowSceneActivation. When no
  // operation comes back, ExitIdle loads the scene directly instead.
  loadOperation = engine::SceneManager::LoadSceneAsync(kRestartScene);
  if (loadOperation)
    loadOperation->allowSceneActivation = false;
  else
    engine::Debug::LogError("The idle scene could not start loading the restart scene.");

  SetActive(exitBtn, false);
  SetActive(moreBattery, false);
  RestoreStations();

  // A negative delay counts as 0.
  Invoke(&IdleManager::ShowExitBtn, static_cast<float>(std::max(0, gc.IdleExitTime)));
  // Must be true before CheckBatteries makes its first test, because a false value ends that loop
  // for good. The lists are emptied before the routines start, since SpawnBatteries only appends.
  GameConstants::idleStarted = true;
  batteries.clear();
  storeBatteries.clear();
  clearBatteries.clear();
  StartCoroutine(StartMove());
  StartCoroutine(CheckBatteries());
}

// Entry i of the saved list is the remaining price of AllItems[i], and 0 or less counts as paid. A
// missing station still gets an entry of 0 on the first visit, so the later indices stay paired.
void IdleManager::RestoreStations() {
  std::vector<int>& saved = GameConstants::Instance().UnlockedItems;
  if (saved.empty()) {
    // First visit: the scene's prices become the saved list, and the arrow shows the first station.
    for (const Ref<ItemIdle>& item : AllItems) saved.push_back(item ? item->totalPrice : 0);
    if (!AllItems.empty() && AllItems[0]) tutorialPos = AllItems[0]->transform().position();
    ShowTutorial(true);
    return;
  }
  // Everything is hidden first, so stations beyond the end of a shorter saved list stay hidden:
  // with 3 entries and 5 stations, the last two do not appear.
  for (const Ref<ItemIdle>& item : AllItems)
    if (item) item->gameObject().SetActive(false);
  ShowTutorial(true);
  if (saved.size() > AllItems.size())
    engine::Debug::LogWarning("The saved idle stations list has " + std::to_string(saved.size()) +
                              " entries for " + std::to_string(AllItems.size()) +
                              " stations; the extra entries are kept but not shown.");
  const size_t n = std::min(saved.size(), AllItems.size());
  for (size_t i = 0; i < n; ++i) {
    ItemIdle* item = AllItems[i].get();
    if (!item) continue;
    item->itemPrice = saved[i];
    item->gameObject().SetActive(true);
    // One paid station is enough to move the arrow to BatteryPos, and nothing later in the loop
    // moves it back. With {0, 40} the first entry moves it and the second leaves it there.
    if (saved[i] <= 0) ShowTutorial(false);
  }
}

// The flag picks the arrow's place, not its visibility: true is tutorialPos, false is BatteryPos.
// From level 2 on the arrow is hidden either way. Without a BatteryPos it is shown wherever it
// already stands.
void IdleManager::ShowTutorial(bool b) {
  GameObject* arrow = tutorialArrow.get();
  if (!arrow) return;
  if (GameConstants::Instance().currentLevelNo >= 2) {
    arrow->SetActive(false);
    return;
  }
  if (b)
    arrow->transform().SetPosition(tutorialPos);
  else if (GameObject* at = BatteryPos.get())
    arrow->transform().SetPosition(at->transform().position());
  arrow->SetActive(true);
}

void IdleManager::HideTutorial() {
  SetActive(tutorialArrow, false);
}

void IdleManager::ShowExitBtn() {
  SetActive(exitBtn, true);
}

void IdleManager::MoreBattery() {
  SetActive(moreBattery, true);
}

// Takes n + 1 batteries from the pool onto the spawn points, into `list`; false when the scene
// has no pool or no spawn points.
bool IdleManager::SpawnBatteries(std::vector<Ref<GameObject>>& list, int n) {
  ObjectPool* pool = ObjectPool::_instance.get();
  Transform* points = spawnPoints.get();
  if (!pool || !points || points->childCount() == 0) {
    engine::Debug::LogError(
        "The idle scene has no object pool or no spawn points; no batteries are made.");
    return false;
  }
  // n is the last index, not the count. With n = 5 and 4 spawn points, six batteries are asked for
  // and numbers 4 and 5 wrap round to points 0 and 1. When the pool gives none the turn is
  // skipped, so the list can end up shorter than n + 1.
  for (int i = 0; i <= n; ++i) {
    GameObject* battery = pool->GetPooledBattery();
    if (!battery) continue;
    battery->transform().SetPosition(points->GetChild(i % points->childCount())->position());
    battery->SetActive(true);
    list.emplace_back(battery);
  }
  return true;
}

engine::Routine IdleManager::StartMove() {
  int n = engine::Random::Range(5, 10);
  if (!SpawnBatteries(batteries, n)) co_return;
  co_await SendToMachine(batteries, n);
}

engine::Routine IdleManager::StartMoreBattery() {
  engine::Debug::Log("Check ");
  newBatteries.clear();
  int n = 5;
  if (!SpawnBatteries(newBatteries, n)) co_return;
  co_await SendToMachine(newBatteries, n);
}

// The list is taken by reference and read again after each wait, so it has to outlive the routine;
// both callers pass a member of the manager. Counting down from n = 5 gives six turns 2 s apart
// after the opening 3 s, so the more-batteries button appears about 15 s in. A turn without a
// battery still takes its 2 s.
engine::Routine IdleManager::SendToMachine(std::vector<Ref<GameObject>>& list, int n) {
  co_await engine::NextFrame();
  co_await engine::Seconds(3.0);
  Transform* target = Machines.empty() ? nullptr : Machines[0].get();
  if (!target)
    engine::Debug::LogError("The idle scene has no first machine point; batteries stay put.");
  while (n >= 0) {
    GameObject* battery =
        n < static_cast<int>(list.size()) ? list[static_cast<size_t>(n)].get() : nullptr;
    if (battery && target) tw::Jump(battery->transform(), target->position(), 0.1f, 1, 1.0f);
    --n;
    co_await engine::Seconds(2.0);
  }
  MoreBattery();
}

// Looks at the store every 2 s instead of being told of arrivals. After ExitIdle clears
// idleStarted, the loop ends at its next wake.
engine::Routine IdleManager::CheckBatteries() {
  while (true) {
    if (!GameConstants::idleStarted) co_return;
    if (!storeBatteries.empty()) {
      AICharacter* ai = AiCharacter.get();
      Transform* store = Machines.size() > 1 ? Machines[1].get() : nullptr;
      if (ai) ai->MoveToNextPos(store);
    }
    co_await engine::Seconds(2.0);
  }
}

// Runs when the rewarded advert pays out. The button hidden here comes back when SendToMachine
// finishes its last turn.
void IdleManager::AddMoreBatteries() {
  StartCoroutine(StartMoreBattery());
  SetActive(moreBattery, false);
  if (IdleUIManager* ui = IdleUIManager::Instance.get()) ui->HideMoreBatteryPanel();
}

// Hands over at most AiCharacterCapacity batteries: with 5 stored and a capacity of 3, the three
// newest go and two remain. Running tweens are stopped first, so an unfinished move does not pull
// against the one to the character.
void IdleManager::AiCollectBattery() {
  AICharacter* ai = AiCharacter.get();
  const int capacity = GameConstants::Instance().AiCharacterCapacity;
  for (int i = 0; i < capacity; ++i) {
    if (storeBatteries.empty()) break;
    GameObject* battery = storeBatteries.back().get();
    storeBatteries.pop_back();
    if (!battery || !ai) continue;
    tw::KillTweensOf(*battery);
    ai->HoldBattery(battery);
  }
}

Transform* IdleManager::CarrySlot(int index) const {
  Transform* holder = holderBattery.get();
  if (!holder || index < 0 || index >= holder->childCount()) return nullptr;
  return holder->children()[static_cast<size_t>(index)];
}

// holderIndex is both the number carried and the next free slot: at 2, the battery goes to slot 2
// and the count becomes 3. The slot is looked up before the list is popped, so a battery without a
// slot stays available at the machine.
void IdleManager::PickBattery() {
  if (holderIndex >= GameConstants::Instance().PlayerCapacity || clearBatteries.empty()) return;
  Transform* slot = CarrySlot(holderIndex);
  if (!slot) {
    engine::Debug::LogWarning("The player has no carry slot " + std::to_string(holderIndex) +
                              "; the battery stays at the machine.");
    return;
  }
  GameObject* battery = clearBatteries.back().get();
  clearBatteries.pop_back();
  if (!battery) return;
  tw::KillTweensOf(*battery);
  battery->transform().SetParent(slot, true);
  tw::LocalJump(battery->transform(), Vector3(0, 0, 0), 0.1f, 1, 0.3f);
  ++holderIndex;
  if (IdleManager* live = Instance.get()) live->ShowTutorial(true);
}

// Adds to the list PickBattery takes from; nothing is removed or reset here.
void IdleManager::ClearBattery(GameObject* battery) {
  clearBatteries.emplace_back(battery);
}

void IdleManager::PlaceBattery(IdleMachine* table) {
  if (AICharacter* ai = AiCharacter.get()) ai->PutBattery(table);
}

void IdleManager::AddBatteryInStore(GameObject* _battery) {
  storeBatteries.emplace_back(_battery);
}

// The count is lowered first because the newest battery sits one below it: with 3 carried, slot 2
// is emptied. The battery returns to the pool only when its jump completes, so it cannot be handed
// out again in mid-flight.
void IdleManager::PutBatteryInRocket(GameObject* rocket) {
  if (holderIndex <= 0 || !rocket) return;
  engine::Debug::Log("holder Index  " + std::to_string(holderIndex) + "  rocker " + rocket->name);
  --holderIndex;
  Transform* slot = CarrySlot(holderIndex);
  if (!slot || slot->childCount() == 0) return;
  GameObject& battery = slot->children()[0]->gameObject();
  battery.transform().SetParent(&rocket->transform(), true);
  Ref<GameObject> handle(&battery);
  tw::LocalJump(battery.transform(), Vector3(0, 3, 0), 0.1f, 1, 0.3f).OnComplete([handle] {
    if (ObjectPool* pool = ObjectPool::_instance.get()) pool->ReturnPooledBattery(handle.get());
  });
}

void IdleManager::GenerateCash(Vector3 spawnPoint, Transform* endPoint) {
  ObjectPool* pool = ObjectPool::_instance.get();
  GameObject* cash = pool ? pool->GetPooledCash() : nullptr;
  if (!cash || !endPoint) return;
  cash->transform().SetPosition(spawnPoint);
  // Parented before the jump, so the local target (0, 0, 0) is endPoint itself and the cash still
  // lands on it if it moves meanwhile.
  cash->transform().SetParent(endPoint, true);
  cash->SetActive(true);
  tw::LocalJump(cash->transform(), Vector3(0, 0, 0), 2.0f, 1, 0.5f);
}

void IdleManager::UpdateCoins(int x) {
  GameConstants& gc = GameConstants::Instance();
  gc.Coins = SaturatingAdd(gc.Coins, x);
  if (engine::Text* t = coinsText.get()) t->text = ScoreShow(gc.Coins);
}

std::string IdleManager::ScoreShow(int p_coins) {
  return CoinSystem::ScoreShow(p_coins);
}

// The reverse of RestoreStations, using the same index pairing. A station that no longer exists
// keeps its old entry.
void IdleManager::SaveAllItemData() {
  std::vector<int>& saved = GameConstants::Instance().UnlockedItems;
  // Entries beyond the scene's stations (a longer saved list) are left as they were.
  const size_t n = std::min(saved.size(), AllItems.size());
  for (size_t i = 0; i < n; ++i)
    if (ItemIdle* item = AllItems[i].get()) saved[i] = item->SavedPrice();
}

void IdleManager::ExitIdle() {
  // The restart scene switches in a few frames later; a second exit must not raise the level again.
  if (left_) return;
  left_ = true;
  GameConstants& gc = GameConstants::Instance();
  GameConstants::idleStarted = false;
  analytics::DesignPair("Idle_End", "Level", gc.currentLevelNo);
  if (gc.adPerMeta < 0)
    engine::Debug::LogWarning("The interstitial spacing of the idle scene is " +
                              std::to_string(gc.adPerMeta) +
                              "; no interstitial is shown on leaving.");
  // The level is raised only at the end, so the analytics event and the advert spacing both see
  // the level just finished. Leaving at level 4 reports 4 and stores 5.
  if (AdPacing::IdleExitWantsInterstitial(gc.currentLevelNo, gc.adPerMeta))
    MaxAdsManager::Instance()->ShowInterstitial();
  if (loadOperation)
    loadOperation->allowSceneActivation = true;
  else
    engine::SceneManager::LoadScene(kRestartScene);
  gc.currentLevelNo = SaturatingAdd(gc.currentLevelNo, 1);
}

void IdleManager::ShowExitPanel() {
  MaxAdsManager::Instance()->ShowInterstitial();
  SetActive(ui_ExitPanel, true);
  engine::Time::SetTimeScale(0.0f);
  // Remembered so that OnDestroy restores the clock if the scene goes away while the panel is
  // open.
  paused_ = true;
}

void IdleManager::HideExitPanel() {
  SetActive(ui_ExitPanel, false);
  engine::Time::SetTimeScale(1.0f);
  paused_ = false;
}

void IdleManager::QuitGame() {
  engine::Application::Quit();
}

void IdleManager::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag("Player")) ExitIdle();
}

}  // namespace game
