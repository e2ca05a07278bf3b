// The game scene's feedback as the player meets it at 540 x 960: a battery joining the chain
// pops a number beside the head battery, on screen; the first flight of a game ends with the
// "NEW BEST!" banner, which then goes again.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "state/game_constants.h"
#include "support/phone_fixture.h"

namespace {

using game::GameConstants;

class FeedbackTest : public testing_support::PhoneFixture {
 protected:
  game::PlayerController* StartRun() {
    scenes::RegisterScenes();
    GameConstants::Instance().currentLevelNo = 1;
    eng().LoadSceneNow(scenes::kGameScene);
    Seconds(0.5);
    engine::InputWriter::TouchDown(0, {270, 300});
    Frames(1);
    for (int i = 1; i <= 6; ++i) {
      engine::InputWriter::TouchMove(0, {270.0f + 4.0f * i, 300});
      Frames(1);
    }
    engine::InputWriter::TouchUp(0);
    Frames(1);
    EXPECT_TRUE(GameConstants::LevelStarted);
    return game::GameManager::inst->playerController.get();
  }
};

// The pop shown now, if any.
engine::TextMesh* ShownPop() {
  for (engine::TextMesh* t : engine::FindObjectsOfType<engine::TextMesh>())
    if (t->gameObject().activeInHierarchy() && t->gameObject().name.rfind("Pop ", 0) == 0) return t;
  return nullptr;
}

TEST_F(FeedbackTest, ABatteryJoiningPopsItsNumberBesideTheHeadOnScreen) {
  game::PlayerController* pc = StartRun();
  ASSERT_TRUE(pc);
  Seconds(1.0);  // past whatever the start brought
  ASSERT_TRUE(RunUntil([] { return ShownPop() == nullptr; }, 120));
  pc->AddNewBattery();
  ASSERT_TRUE(RunUntil([] { return ShownPop() != nullptr; }, 30));
  engine::TextMesh* pop = ShownPop();
  EXPECT_EQ(pop->text, "+1 BATTERY");
  const engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint(pop->transform().position());
  EXPECT_GT(s.z, 0);
  EXPECT_GT(s.x, 0);
  EXPECT_LT(s.x, 540);
  EXPECT_GT(s.y, 75);  // above the banner strip
  EXPECT_LT(s.y, 960);
  Seconds(1.0);
  EXPECT_FALSE(pop->gameObject().activeSelf()) << "a pop goes again";
}

TEST_F(FeedbackTest, TheFirstFlightEndsWithTheNewBestBannerWhichThenGoes) {
  StartRun();
  auto banner = [] {
    for (engine::Image* image : engine::FindObjectsOfType<engine::Image>())
      if (image->gameObject().name == "NewBestBanner") return image;
    return static_cast<engine::Image*>(nullptr);
  };
  ASSERT_TRUE(RunUntil([] { return GameConstants::reachEnd; }, 60 * 90));
  EXPECT_EQ(banner(), nullptr) << "no banner before the flight has a height";
  ASSERT_TRUE(RunUntil([&] { return banner() != nullptr; }, 60 * 60));
  EXPECT_GT(GameConstants::Instance().lastBestScore, 0) << "shown with the new best";
  Seconds(3);
  EXPECT_EQ(banner(), nullptr);
}

}  // namespace
