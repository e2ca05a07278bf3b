// The idle scene's manager: shows the balance, holds the restart scene back in the background,
// restores the stations from the saved price list, places the tutorial arrow, spawns pooled
// batteries into the machine chain and sends the AI character to the store while batteries wait
// there. It owns the lists batteries pass through, the player's carried stack, the coin counter
// of the scene, the exit button timer, leaving the scene and the quit panel.
//
// Scene layout it relies on: child k of holderBattery is carry slot k (one battery each, as its
// first child, at the slot's origin); children of spawnPoints are the spawn positions;
// Machines[0] lies inside the first machine's trigger volume, Machines[1] inside the store's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace game {

class ItemIdle;
class IdleMachine;
class AICharacter;
class CharacterMovement;

class IdleManager : public engine::Component {
 public:
  static engine::Ref<IdleManager> Instance;

  // ---- scene configuration ----
  std::vector<engine::Ref<ItemIdle>> AllItems;  // index i pairs with UnlockedItems[i]
  engine::Ref<engine::GameObject> exitBtn;
  engine::Ref<engine::GameObject> moreBattery;
  engine::Ref<engine::Text> coinsText;
  engine::Ref<CharacterMovement> character;
  engine::Ref<engine::Transform> playerCash;
  engine::Ref<engine::Transform> holderBattery;
  engine::Ref<engine::GameObject> ui_ExitPanel;
  engine::Template cashPref;
  engine::Ref<AICharacter> AiCharacter;
  engine::Ref<engine::Transform> spawnPoints;
  std::vector<engine::Ref<engine::Transform>> Machines;
  engine::Ref<engine::GameObject> tutorialArrow;
  engine::Ref<engine::GameObject> BatteryPos;
  engine::Vector3 tutorialPos{0, 0, 0};

  // ---- state ----
  std::shared_ptr<engine::AsyncOperation> loadOperation;
  std::vector<engine::Ref<engine::GameObject>> batteries;
  std::vector<engine::Ref<engine::GameObject>> newBatteries;
  std::vector<engine::Ref<engine::GameObject>> storeBatteries;
  std::vector<engine::Ref<engine::GameObject>> clearBatteries;
  int holderIndex = 0;

  void ShowTutorial(bool b);
  void HideTutorial();
  void AddMoreBatteries();
  void AiCollectBattery();
  void PickBattery();
  void ClearBattery(engine::GameObject* battery);
  void PlaceBattery(IdleMachine* table);
  void PutBatteryInRocket(engine::GameObject* rocket);
  void SaveAllItemData();
  void UpdateCoins(int x);
  void AddBatteryInStore(engine::GameObject* _battery);
  void ExitIdle();
  void ShowExitPanel();
  void HideExitPanel();
  void QuitGame();
  void GenerateCash(engine::Vector3 spawnPoint, engine::Transform* endPoint);
  static std::string ScoreShow(int p_coins);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;

  static constexpr int kRestartScene = 3;

 private:
  void ShowExitBtn();
  void MoreBattery();
  void RestoreStations();
  // Jumps the batteries of `list`, newest first, into the first machine (the spawn routines).
  engine::Routine SendToMachine(std::vector<engine::Ref<engine::GameObject>>& list, int n);
  bool SpawnBatteries(std::vector<engine::Ref<engine::GameObject>>& list, int n);
  engine::Routine StartMove();
  engine::Routine StartMoreBattery();
  engine::Routine CheckBatteries();
  engine::Transform* CarrySlot(int index) const;
  bool left_ = false;    // ExitIdle ran: the restart scene is on its way
  bool paused_ = false;  // the quit panel stopped the clock
};

}  // namespace game
