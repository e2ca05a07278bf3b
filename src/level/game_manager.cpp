/*
 * Runs one level from waking to the next scene load. Awake resets the run's flags, loads the save
 * and then sets up the level, which in turn merges the rocket lists and dresses the selected
 * rocket. The progress it works from, such as level number, rocket list and selected rocket, lives
 * in GameConstants, so it carries over between scenes. Start and completion calls switch panels
 * and report analytics, and cell changes run as timed coroutines that act on the player
 * controller.
 */
#include "level/game_manager.h"

#include <cmath>
#include <string>
#include <tuple>

#include "ads/max_ads_manager.h"
#include "analytics/analytics_forms.h"
#include "camera/qm_advanced_cam_follow.h"
#include "economy/coin_system.h"
#include "economy/ui_manager.h"
#include "engine/launch_statics.h"
#include "level/battery.h"
#include "level/player_controller.h"
#include "platform/haptics.h"
#include "startup/data.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace game {

engine::Ref<GameManager> GameManager::inst;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{
    [] { engine::LaunchStatics::Keep("GameManager::inst", GameManager::inst); }};
}  // namespace

// The pointer stays null until SaveRocketData has run; from then on callers edit the saved list
// itself.
std::vector<Rocket>& GameManager::allRocketList() {
  return rocketList_ ? *rocketList_ : sceneRocketList;
}

void GameManager::Awake() {
  // A manager left registered by an unloaded scene is gone already: its Ref reads null.
  if (!inst) inst = this;
  // These flags are static and outlive a scene load, so every new level has to clear them.
  GameConstants::IsPlayerMoving = false;
  GameConstants::LevelStarted = false;
  GameConstants::reachEnd = false;
  if (qm_advancedCamFollow* cam = qm_advancedCamFollow::Instance.get())
    cam->SetMainTarget(player.get());
  playerController = player ? player->gameObject().GetComponent<PlayerController>() : nullptr;
  // The save must be loaded before LoadLevel, which reads the level number and the rocket data
  // from it.
  SaveDataProgress::LoadData();
  CoinSystem::UpdateCoins(0);
  LoadLevel();
  platform::Haptics::SetEnabled(GameConstants::Instance().Haptics);
}

void GameManager::OnDestroy() {
  if (inst.get() == this) inst = nullptr;
  // Whatever the booster was doing, the next scene starts at normal speed.
  engine::Time::SetTimeScale(1);
}

void GameManager::LoadLevel() {
  GameConstants& gc = GameConstants::Instance();
  m_currentLevel = gc.currentLevelNo;
  if (engine::Text* label = levelText.get())
    label->text = "Level " + std::to_string(m_currentLevel);
  if (UIManager* ui = UIManager::inst.get())
    UIManager::SetShown(ui->rocketUpgradePopup, m_currentLevel == 3);

  engine::GameObject* container = Levels.get();
  int count = container ? container->transform().childCount() : 0;
  if (count == 0) {
    engine::Debug::LogError("The level container holds no levels; nothing to play.");
    return;
  }
  // All levels go off first, so whichever one was left active in the scene does not play alongside
  // the chosen one.
  for (engine::Transform* child : container->transform().children())
    child->gameObject().SetActive(false);

  // Level numbers start at 1 and child indices at 0: with 10 levels, level 7 plays child 6. Level
  // 11 has no child of its own, so restartLevelNo picks the child, and a negative value there asks
  // for a random one.
  if (m_currentLevel >= 1 && m_currentLevel <= count) {
    m_levelActive = m_currentLevel - 1;
  } else {
    m_levelActive = gc.restartLevelNo;
    if (m_levelActive < 0) m_levelActive = engine::Random::Range(0, count);
    if (m_levelActive >= count) {
      // A replay level past the end of the container would leave nothing to play.
      engine::Debug::LogWarning("restartLevelNo " + std::to_string(m_levelActive) +
                                " is past the last level; playing a random level instead.");
      m_levelActive = engine::Random::Range(0, count);
    }
  }
  engine::Transform* level = container->transform().GetChild(m_levelActive);
  activeLevel = level;
  level->gameObject().SetActive(true);

  // A level with fewer than three children has no end marker, and the rockets then stay where the
  // scene put them.
  endPos = level->childCount() > 2 ? level->GetChild(2) : nullptr;
  if (engine::Transform* rockets = allRockets.get(); rockets && endPos)
    rockets->SetPosition(endPos->position());

  // The lists are merged first because dressing the selected rocket reads its speed and efficiency
  // from the merged list.
  SaveRocketData();
  SelectCurrentRocket();
  Invoke(&GameManager::ShowBannerAd, 5.0f);
}

void GameManager::SaveRocketData() {
  GameConstants& gc = GameConstants::Instance();
  if (gc.rocketList.empty()) {
    gc.rocketList = sceneRocketList;
  } else if (gc.rocketList.size() < sceneRocketList.size()) {
    // A save from a version with fewer rockets: its records stay as they are and the rockets
    // added since join at the end, so they can be bought and fly at their own charge.
    engine::Debug::Log("The saved game knows " + std::to_string(gc.rocketList.size()) +
                       " rockets of " + std::to_string(sceneRocketList.size()) +
                       "; the new ones are added.");
    // With 3 saved rockets and 5 in the scene, scene entries 3 and 4 are appended. Indices already
    // in use keep their meaning, so the saved selection still points at the same rocket.
    gc.rocketList.insert(gc.rocketList.end(), sceneRocketList.begin() + gc.rocketList.size(),
                         sceneRocketList.end());
  }
  // A negative price in a saved list would pay the player for buying: the scene's price of
  // that rocket (or a new rocket's) is used instead.
  for (size_t i = 0; i < gc.rocketList.size(); ++i) {
    Rocket& saved = gc.rocketList[i];
    const Rocket shop = i < sceneRocketList.size() ? sceneRocketList[i] : Rocket{};
    // Each tuple holds a pointer into the saved record, so the correction below is written to the
    // game state and not to a copy.
    for (auto [name, price, fallback] :
         {std::tuple{"price", &saved.price, shop.price},
          std::tuple{"speedPrice", &saved.speedPrice, shop.speedPrice},
          std::tuple{"efficiencyPrice", &saved.efficiencyPrice, shop.efficiencyPrice}}) {
      if (*price >= 0) continue;
      engine::Debug::LogWarning("GameData: rocketList[" + std::to_string(i) + "]." + name + ": " +
                                std::to_string(*price) + " must not be negative; " +
                                std::to_string(fallback) + " is used instead.");
      *price = fallback;
    }
  }
  // From here on the shop's changes go straight into the saved state.
  rocketList_ = &gc.rocketList;
}

void GameManager::SelectCurrentRocket() {
  engine::Transform* rockets = allRockets.get();
  if (!rockets) return;
  int selected = GameConstants::Instance().selectedRocketIndex;
  for (engine::Transform* child : rockets->children()) child->gameObject().SetActive(false);
  // Only the local index falls back to 0; the saved selection is left unchanged.
  if (selected < 0 || selected >= rockets->childCount()) {
    engine::Debug::LogWarning("selectedRocketIndex " + std::to_string(selected) +
                              " has no rocket; showing rocket 0.");
    selected = 0;
    if (rockets->childCount() == 0) return;
  }
  rockets->GetChild(selected)->gameObject().SetActive(true);
  UpdateRocket(selected);
}

// Shows the parts that match a rocket's upgrade levels. Children 1 to 3 belong to efficiency and 4
// to 6 to speed, so speed 2 with efficiency 3 shows children 5 and 3. A level outside 1 to 3 shows
// no part for that upgrade, and child 0 is not touched. An index without both a model and a list
// entry changes nothing.
void GameManager::UpdateRocket(int rocketIndex) {
  engine::Transform* rockets = allRockets.get();
  std::vector<Rocket>& list = allRocketList();
  if (!rockets || rocketIndex < 0 || rocketIndex >= rockets->childCount() ||
      rocketIndex >= static_cast<int>(list.size()))
    return;
  engine::Transform* rocket = rockets->GetChild(rocketIndex);
  for (int i = 1; i <= 6 && i < rocket->childCount(); ++i)
    rocket->GetChild(i)->gameObject().SetActive(false);
  const Rocket& r = list[rocketIndex];
  auto show = [&](int child) {
    if (child < rocket->childCount()) rocket->GetChild(child)->gameObject().SetActive(true);
  };
  if (r.speed >= 1 && r.speed <= 3) show(r.speed + 3);
  if (r.efficiency >= 1 && r.efficiency <= 3) show(r.efficiency);
}

void GameManager::Update() {
  // Unscaled time keeps the meter true while the booster changes the time scale.
  float frame = engine::Time::unscaledDeltaTime();
  // Moves a tenth of the way to the newest frame time, which steadies the number. From an average
  // of 0.02 s, a single 0.12 s frame raises it to 0.03 s, so the meter drops from 50 to 33 fps.
  deltaTime += (frame - deltaTime) * 0.1f;
  if (engine::Text* meter = fpsMeter.get(); meter && deltaTime > 0)
    meter->text = std::to_string(std::lround(1.0f / deltaTime)) + " fps";
}

void GameManager::ShowBannerAd() {
  // Not retried: a level whose ad SDK was not up after 5 s plays without a banner.
  if (!GameConstants::isMaxInitialized) return;
  MaxAdsManager::Instance()->ShowBanner();
}

void GameManager::StartGamePlay() {
  GameConstants::IsPlayerMoving = true;
  GameConstants::LevelStarted = true;
  if (UIManager* ui = UIManager::inst.get()) ui->ShowGamePanel();
  analytics::ProgressionPair(analytics::Progression::Start,
                             GameConstants::Instance().currentLevelNo);
}

void GameManager::CompleteGamePlay() {
  analytics::ProgressionPair(analytics::Progression::Complete,
                             GameConstants::Instance().currentLevelNo);
  if (UIManager* ui = UIManager::inst.get()) ui->ShowCompletePanel();
}

void GameManager::ShowRockets() {
  qm_advancedCamFollow* cam = qm_advancedCamFollow::Instance.get();
  if (!cam) return;
  cam->SetMainTarget(allRockets.get());
  cam->laziness = 10;
  cam->generalOffset = {0, 4, -40};
  cam->generalRotationOffset = {0, 0, 0};
}

void GameManager::HideRockets() {
  if (qm_advancedCamFollow* cam = qm_advancedCamFollow::Instance.get()) {
    cam->laziness = 10;
    cam->minDistance = 10;
    cam->SetMainTarget(player.get());
    cam->generalOffset = {0, 7, 0};
    cam->generalRotationOffset = {25, 0, 0};
  }
  if (PlayerController* pc = playerController.get()) pc->SetRocket();
}

void GameManager::NextLevel() {
  Data::Instance()->FetchRemoteData();
  Data::Instance()->StartLoadingSDKS();
  GameConstants& gc = GameConstants::Instance();
  if (gc.showMeta) {
    engine::SceneManager::LoadScene(kIdleScene);
  } else {
    // The level number advances only on this branch; the idle scene is loaded with the number
    // unchanged.
    gc.currentLevelNo = SaturatingAdd(gc.currentLevelNo, 1);
    engine::SceneManager::LoadScene(kRestartScene);
  }
}

void GameManager::UpdateBattery() {
  // The list is rebuilt from scratch and completed before the first reset. Its Refs are checked
  // again in the second pass, so a battery that is gone by then is skipped.
  allBatteries.clear();
  for (Battery* battery : engine::FindObjectsOfType<Battery>()) allBatteries.emplace_back(battery);
  for (const auto& battery : allBatteries)
    if (Battery* b = battery.get()) b->ResetBattery();
}

void GameManager::AddCells(int count) {
  StartCoroutine(AddCellRoutine(count));
}

void GameManager::RemoveCells(int count) {
  // The count arrives negative from the gate, and the routine needs a positive number of steps.
  StartCoroutine(RemoveCellRoutine(-count));
}

// The animation gets the whole count once, while the charge goes in one cell at a time: 4 cells
// land at about 0, 0.2, 0.4 and 0.6 s. The controller is looked up anew at each step because it
// may disappear during a wait.
engine::Routine GameManager::AddCellRoutine(int cellToAdd) {
  if (PlayerController* pc = playerController.get()) pc->AnimateCells(cellToAdd);
  for (int i = 0; i < cellToAdd; ++i) {
    if (PlayerController* pc = playerController.get()) pc->AddCellToCurrentBattery();
    co_await engine::Seconds(0.2);
  }
}

// Mirrors the adding routine without the opening animation; a count of 0 or less ends it at once.
engine::Routine GameManager::RemoveCellRoutine(int cellToAdd) {
  for (int i = 0; i < cellToAdd; ++i) {
    if (PlayerController* pc = playerController.get()) pc->RemoveCellToCurrentBattery();
    co_await engine::Seconds(0.2);
  }
}

}  // namespace game
