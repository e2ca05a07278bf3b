// The level manager of the game scene: picks the level of the current level number from the
// level container, places and dresses the selected rocket at the level's end, marks the start
// and completion of a run, moves the follow camera between the player and the rocket shop, shows
// the frame rate, and after a won level loads the next scene.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "state/rocket.h"

namespace game {

class Battery;
class PlayerController;

class GameManager : public engine::Component {
 public:
  static engine::Ref<GameManager> inst;

  // ---- scene configuration ----
  engine::Ref<engine::GameObject> Levels;  // child N-1 is level N; a level's child 2 is its end
  engine::Ref<engine::Transform> player;
  engine::Ref<engine::Transform> allRockets;  // child i is the rocket of rocket list index i
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Text> fpsMeter;
  engine::MaterialPtr positiveMat, negativeMat;
  engine::Color positiveColor{0.2f, 0.85f, 0.3f, 1};
  engine::Color negativeColor{0.95f, 0.25f, 0.2f, 1};
  // The scene's rockets; after SaveRocketData this is the game state's list (one list).
  std::vector<Rocket> sceneRocketList;

  // ---- state ----
  engine::Ref<engine::Transform> activeLevel;
  engine::Ref<PlayerController> playerController;  // the player's, taken when waking
  int m_currentLevel = 1;
  std::vector<engine::Ref<Battery>> allBatteries;  // found by the last UpdateBattery

  // The rocket list shared with the game state (the scene's list until SaveRocketData ran).
  std::vector<Rocket>& allRocketList();

  void LoadLevel();
  void SaveRocketData();
  void SelectCurrentRocket();
  void UpdateRocket(int rocketIndex);
  void StartGamePlay();
  void CompleteGamePlay();
  void ShowRockets();
  void HideRockets();
  void NextLevel();
  void UpdateBattery();

  // Cell gates: add `count` cells, or remove the magnitude of a negative `count`, one every 0.2 s.
  void AddCells(int count);
  void RemoveCells(int count);
  engine::Routine AddCellRoutine(int cellToAdd);
  engine::Routine RemoveCellRoutine(int cellToAdd);

  // ---- the finale's offers (game_manager_finale.cpp) ----
  std::vector<engine::Ref<engine::ParticleSystem>> rocketWind;  // one per rocket, in rocket order

  // Extras panel: accept asks for a rewarded advert and on reward charges 30 more cells; decline
  // releases the waiting finale.
  void AddExtraBatteries();
  void CancelWaiting();
  // Booster button: asks for a rewarded advert and on reward runs the game 1.6 times faster for
  // 4.8 s of real time. StopBooster ends its effects; safe to call at any time.
  void BoostSpeed();
  void StopBooster();
  engine::Routine ExtraBatteriesRoutine();
  engine::Routine BoosterRoutine();

  int levelActive() const { return m_levelActive; }
  engine::Transform* endPosition() const { return endPos.get(); }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  static constexpr int kRestartScene = 3;
  static constexpr int kIdleScene = 4;

 private:
  void ShowBannerAd();

  engine::Ref<engine::Transform> endPos;
  int m_levelActive = 1;
  float deltaTime = 0;
  std::vector<Rocket>* rocketList_ = nullptr;
  engine::Ref<engine::ParticleSystem> pm;  // the selected rocket's wind effect
  engine::GameObject* SelectedRocket() const;
  engine::ParticleSystem* SelectedWind();
};

}  // namespace game
