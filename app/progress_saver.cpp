#include "progress_saver.h"

#include "engine/scene.h"
#include "engine/time.h"
#include "scenes/game_scene.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace app {

void ProgressSaver::OnLateFrame() {
  // Before the load, the state is the defaults and saving it would overwrite the player's.
  if (!game::SaveDataProgress::loaded()) return;
  const game::GameConstants& gc = game::GameConstants::Instance();
  const double now = engine::Time::realtimeAsDouble();
  if (!watching_) {
    watching_ = true;
    level_ = gc.currentLevelNo;
    coins_ = gc.Coins;
    return;
  }
  bool save = false;
  if (gc.currentLevelNo != level_) {
    level_ = gc.currentLevelNo;
    save = true;
  }
  if (gc.Coins != coins_) {
    if (gc.Coins > coins_ && engine::SceneManager::GetActiveSceneBuildIndex() == scenes::kGameScene)
      paidAt_ = now;
    else if (paidAt_ >= 0)
      paidAt_ = now;  // a purchase right after: still moving
    coins_ = gc.Coins;
  }
  if (paidAt_ >= 0 && now - paidAt_ >= kStillSeconds) save = true;
  if (!save) return;
  paidAt_ = -1;
  game::SaveDataProgress::SaveData();
}

}  // namespace app
