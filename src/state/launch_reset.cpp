/*
 * Runs the static reset of the state, save, level, camera, startup, ad, economy and idle classes
 * in one call. A class that gains a per-launch static has to be added here, or its value would
 * leak into the next launch within the same process.
 */
#include "state/launch_reset.h"

#include "ads/admob_ads_manager.h"
#include "ads/ads_config.h"
#include "ads/max_ads_manager.h"
#include "camera/qm_advanced_cam_follow.h"
#include "camera/qm_camera_shake.h"
#include "economy/coin_system.h"
#include "economy/sound_manager.h"
#include "economy/ui_manager.h"
#include "idle/idle_manager.h"
#include "idle/idle_ui_manager.h"
#include "idle/object_pool.h"
#include "level/game_manager.h"
#include "level/level_sounds.h"
#include "startup/data.h"
#include "startup/event_handler.h"
#include "startup/firebase_remote.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace game {

// Every per-launch static of the game, in one place.
void ResetLaunchStatics() {
  GameConstants::ResetStatics();
  // Makes LoadData work again: with isFirstTime still false it would return at once, and the new
  // launch would keep default values instead of the stored record.
  SaveDataProgress::ResetStatics();
  GameManager::ResetStatics();
  LevelSounds::ResetStatics();
  qm_advancedCamFollow::ResetStatics();
  qm_cameraShake::ResetStatics();
  Data::ResetStatics();
  EventHandler::ResetStatics();
  FirebaseRemote::ResetStatics();
  MaxAdsManager::ResetStatics();
  AdmobAdsManager::ResetStatics();
  AdsConfig::ResetStatics();
  CoinSystem::ResetStatics();
  UIManager::ResetStatics();
  SoundManager::ResetStatics();
  IdleManager::ResetStatics();
  IdleUIManager::ResetStatics();
  ObjectPool::ResetStatics();
}

}  // namespace game
