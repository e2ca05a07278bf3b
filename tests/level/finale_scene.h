// A small game scene for the finale's tests, laid out like the shipped one: camera with follow
// and shake, one level with an end platform, one rocket (child 0 camera point, 9 booster flame,
// last the fill bar, an animation component), the player with its chain, the game screens, the
// level manager and the finale dressing. The ad SDKs are scripted doubles and the analytics
// SDKs record, so a test decides whether a rewarded advert can be shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ads/ads_config.h"
#include "ads/max_ads_manager.h"
#include "camera/qm_advanced_cam_follow.h"
#include "camera/qm_camera_shake.h"
#include "economy/ui_manager.h"
#include "level/battery.h"
#include "level/game_manager.h"
#include "level/level_content.h"
#include "level/player_controller.h"
#include "level/player_movement.h"
#include "platform/engine.h"
#include "scenes/finale_dressing.h"
#include "scenes/game_screens.h"
#include "scenes/level_pieces.h"
#include "scenes/scene_kit.h"
#include "sdk/analytics_simulators.h"
#include "sdk/haptics_simulator.h"
#include "sdk/install_ad_sdks.h"
#include "sdk/scripted_ads.h"
#include "sdk/scripted_sdks.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"
#include "support/recorded_analytics.h"

namespace finale_test {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
using game::GameConstants;
using PFormat = sdk::ScriptedPrimaryAds::Format;

struct SceneOptions {
  int level = 1;
  bool offAds = false;
  int batteries = 1;  // empty batteries the chain starts with
  int slots = 6;      // holder slots of the end platform
  int chargePerBattery = 15;
  float platformZ = 40;
};

class FinaleScene : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    haptics = sdk::HapticsSimulator::Install();
    primary = sdk::InstallScriptedAdSdks().primary;
    recorder = testing_support::InstallRecordedAnalytics();
    engine::SceneManager::RegisterScene(game::GameManager::kRestartScene, "Restart", [] {});
    engine::SceneManager::RegisterScene(game::GameManager::kIdleScene, "Idle", [] {});
  }

  void Build(const SceneOptions& o = {}) {
    GameConstants& gc = GameConstants::Instance();
    gc.currentLevelNo = o.level;
    gc.OffAds = o.offAds;
    LoadScene(2, [&] {
      GameObject* camera = scenes::Empty(nullptr, "Main Camera", {0, 7, -10});
      camera->tag = "MainCamera";
      camera->AddComponent<engine::Camera>();
      camera->AddComponent<game::qm_cameraShake>();
      camera->AddComponent<game::qm_advancedCamFollow>();

      GameObject* levels = scenes::Empty(nullptr, "Levels");
      GameObject* level = scenes::Empty(&levels->transform(), "Level 1");
      scenes::Empty(&level->transform(), "Track");
      GameObject* pieces = scenes::Empty(&level->transform(), "Pieces");
      scenes::Empty(&level->transform(), "EndPos", {0, 0, o.platformZ + 20});
      game::PieceRecord end;
      end.kind = "end_platform";
      end.position = {0, 0, o.platformZ};
      end.slots = o.slots;
      platformObject = game::BuildPiece(end, &pieces->transform());

      GameObject* rockets = scenes::Empty(nullptr, "Rockets");
      rocket = scenes::Empty(&rockets->transform(), "Rocket 0");
      scenes::Empty(&rocket->transform(), "CameraPoint", {0, 3, 0});
      for (int c = 1; c <= 8; ++c) scenes::Empty(&rocket->transform(), "Part " + std::to_string(c));
      scenes::Empty(&rocket->transform(), "BoosterFlame")->SetActive(false);
      scenes::Empty(&rocket->transform(), "FillBar", {1.6f, 1, 0});
      rocket->AddComponent<engine::Animation>()->SetEnabled(false);

      game::PlayerSettings settings;
      settings.initialBatteries = o.batteries;
      parts = game::BuildPlayer(nullptr, settings);

      GameObject* canvas = scenes::MakeCanvas("GameCanvas");
      scenes::BuildGameScreens(&canvas->transform(), {});

      GameObject* go = scenes::Empty(nullptr, "GameManager");
      gm = go->AddComponent<game::GameManager>();
      gm->Levels = levels;
      gm->player = &parts.player->transform();
      gm->allRockets = &rockets->transform();
      game::Rocket r;
      r.unlocked = true;
      r.chargePerBattery = o.chargePerBattery;
      gm->sceneRocketList = {r};
      dressing = scenes::DressFinale(*gm, canvas->transform());
    });
    pc = parts.controller;
    Frames(1);  // the player's first frame takes the rocket
  }

  // ---- the chain ----
  game::Battery* Head() const { return pc->currentBattery.get(); }
  void FillCells(int cells) {
    for (int i = 0; i < cells; ++i) Head()->FillBatteryCell();
  }
  // What the finish contact does.
  void Finish() {
    platformObject->tag = "Untagged";
    pc->FinishLevel(platformObject);
  }

  // ---- what shows ----
  Transform* FillBar() const {
    return rocket->transform().GetChild(rocket->transform().childCount() - 1);
  }
  GameObject* Flame() const { return &rocket->transform().GetChild(9)->gameObject(); }
  bool ExtrasShown() const { return game::UIManager::inst->extraBatteryPanel->activeInHierarchy(); }
  bool BoosterShown() const { return game::UIManager::inst->boosterBtn->activeInHierarchy(); }
  bool Launched() const { return dressing.heightBar->activeSelf(); }
  bool FillingStarted() const {
    return platformObject->transform().GetChild(1)->gameObject().activeSelf();
  }
  bool Completed() const { return game::UIManager::inst->completePanel->activeSelf(); }
  int DesignCount(const std::string& text) const {
    int n = 0;
    for (const std::string& t : recorder->DesignTexts()) n += t == text ? 1 : 0;
    return n;
  }

  // ---- the advert ----
  // The primary SDK started with a rewarded advert ready.
  void RewardedReady() {
    game::MaxAdsManager::Instance()->InitializeMaxAds();
    primary->AnswerStarted();
    primary->AnswerLoad(PFormat::Rewarded, true);
  }
  // The player watches the advert on screen to the end.
  void WatchAdvert() {
    ASSERT_TRUE(primary->onScreen()) << "no advert was shown";
    primary->Displayed();
    primary->Reward();
    primary->Hidden();
  }

  // Frames until `done` holds or `seconds` of game time pass; whether `done` held.
  bool RunFor(double seconds, const std::function<bool()>& done = {}) {
    const double until = engine::Time::timeAsDouble() + seconds;
    while (engine::Time::timeAsDouble() < until - 1e-9) {
      Frames(1);
      if (done && done()) return true;
    }
    return false;
  }
  double Now() const { return engine::Time::timeAsDouble(); }

  std::shared_ptr<sdk::HapticsSimulator> haptics;
  std::shared_ptr<sdk::EventRecorder> recorder;
  sdk::ScriptedPrimaryAds* primary = nullptr;
  game::PlayerParts parts;
  game::PlayerController* pc = nullptr;
  game::GameManager* gm = nullptr;
  GameObject* rocket = nullptr;
  GameObject* platformObject = nullptr;
  scenes::FinaleParts dressing;
};

}  // namespace finale_test
