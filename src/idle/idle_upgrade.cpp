/*
 * Reacts to the player according to the pad's flags. Enter and exit test them in the same order,
 * so a pad with several flags set closes the panel it opened. playerInTrigger serves the exit pad
 * alone, where ExitRoutine reads it after its wait.
 */
#include "idle/idle_upgrade.h"

#include "idle/idle_manager.h"
#include "idle/idle_ui_manager.h"

namespace game {

void IdleUpgrade::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag("Player")) return;
  IdleUIManager* ui = IdleUIManager::Instance.get();
  if (isUpgrade) {
    if (ui) ui->ShowUpgradePanel();
  } else if (isBatteries) {
    if (ui) ui->ShowMoreBatteryPanel();
  } else if (isExitGate) {
    playerInTrigger = true;
    StartCoroutine(ExitRoutine());
  }
}

void IdleUpgrade::OnTriggerExit(engine::Collider& other) {
  if (!other.CompareTag("Player")) return;
  IdleUIManager* ui = IdleUIManager::Instance.get();
  if (isUpgrade) {
    if (ui) ui->HideUpgradePanel();
  } else if (isBatteries) {
    if (ui) ui->HideMoreBatteryPanel();
  } else if (isExitGate) {
    playerInTrigger = false;
  }
}

engine::Routine IdleUpgrade::ExitRoutine() {
  co_await engine::Seconds(kExitDelay);
  // Read once, when the wait is over: stepping off and staying off cancels the exit.
  if (playerInTrigger)
    if (IdleManager* m = IdleManager::Instance.get()) m->ExitIdle();
}

}  // namespace game
