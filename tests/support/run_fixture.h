// A run of the first level on the phone's screen, started the way a player starts one: a short
// swipe on the game scene, after which the chain runs the level on its own.
#pragma once

#include "engine/input.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "state/game_constants.h"
#include "support/phone_fixture.h"

namespace testing_support {

class RunFixture : public PhoneFixture {
 protected:
  // Loads the first level with the rocket already chosen and swipes; the run's player, or null
  // when the scene has none.
  game::PlayerController* StartRun() {
    scenes::RegisterScenes();
    game::GameConstants::Instance().currentLevelNo = 1;
    eng().LoadSceneNow(scenes::kGameScene);
    Seconds(0.5);
    engine::InputWriter::TouchDown(0, {270, 300});
    Frames(1);
    for (int i = 1; i <= 6; ++i) {
      engine::InputWriter::TouchMove(0, {270.0f + 4.0f * i, 300});
      Frames(1);
    }
    engine::InputWriter::TouchUp(0);
    return game::GameManager::inst->playerController.get();
  }

  // Batteries joining the chain one after another, `every` seconds apart, as pick-ups would.
  void JoinBatteries(game::PlayerController& pc, int count, double every) {
    for (int i = 0; i < count; ++i) {
      pc.AddNewBattery();
      Seconds(every);
    }
  }
};

}  // namespace testing_support
