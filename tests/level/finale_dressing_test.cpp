// The shipped game scene carries the finale's dressing: a wind effect per rocket that leaves
// the rockets' child indices alone, the hidden height bar, the sky, and the offers' controls.
#include <gtest/gtest.h>

#include "economy/ui_manager.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "scenes/game_scene.h"
#include "scenes/game_screens.h"
#include "scenes/scenes.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"

namespace {

// Unlike the finale tests that build a small scene by hand, these load the registered game scene
// itself, so they catch wiring that only the shipped layout can get wrong. One test reads the
// object tree after a single frame; the other plays an even level from just before the finish to
// the complete panel. Both register the scenes, load the scene and run a frame before they read
// GameManager::inst.
class FinaleDressingTest : public testing_support::GameFixture {};

TEST_F(FinaleDressingTest, TheGameSceneHasAWindPerRocketTheHiddenBarAndConnectedOffers) {
  scenes::RegisterScenes();
  eng().LoadSceneNow(scenes::kGameScene);
  Frames(1);
  game::GameManager* gm = game::GameManager::inst.get();
  ASSERT_TRUE(gm);
  engine::Transform& rockets = *gm->allRockets;
  ASSERT_EQ(gm->rocketWind.size(), static_cast<size_t>(rockets.childCount()));
  for (int i = 0; i < rockets.childCount(); ++i) {
    engine::Transform* rocket = rockets.GetChild(i);
    ASSERT_TRUE(gm->rocketWind[i]);
    // The wind hangs under the rocket's child 0, not under the rocket, so it shifts no direct
    // child: the flame is still found at index 9 and the fill bar at the last index.
    EXPECT_EQ(gm->rocketWind[i]->transform().parent(), rocket->GetChild(0));
    EXPECT_EQ(rocket->GetChild(9)->name(), "BoosterFlame");
    EXPECT_EQ(rocket->GetChild(rocket->childCount() - 1)->name(), "FillBar");
  }
  engine::GameObject* canvas = engine::GameObject::Find("GameCanvas");
  ASSERT_TRUE(canvas);
  engine::Transform* bar = canvas->transform().Find("HeightBar");
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->gameObject().activeSelf());
  ASSERT_TRUE(engine::RenderSettings::skybox());
  EXPECT_FALSE(log().Contains("that offer cannot be taken"));
}

TEST_F(FinaleDressingTest, AnEvenLevelOfTheGameSceneRunsItsFinaleToTheCompletePanel) {
  // Level 2 is even, so the extra-batteries panel appears and the finale waits on it; the level is
  // set before the scene loads.
  game::GameConstants::Instance().currentLevelNo = 2;
  scenes::RegisterScenes();
  eng().LoadSceneNow(scenes::kGameScene);
  Frames(1);
  game::GameManager* gm = game::GameManager::inst.get();
  ASSERT_TRUE(gm && gm->playerController);
  game::PlayerController* pc = gm->playerController.get();
  ASSERT_TRUE(pc->heightBar) << "the dressing reached the player";
  engine::GameObject* finish = engine::GameObject::FindWithTag("Finish");
  ASSERT_TRUE(finish);

  gm->StartGamePlay();
  // Four units short of the finish, so the player still reaches it by its own movement.
  pc->transform().SetPosition(finish->transform().position() + engine::Vector3{0, 0, -4});
  ASSERT_TRUE(RunUntil([] { return game::GameConstants::reachEnd; }, 120));
  game::UIManager* ui = game::UIManager::inst.get();
  ASSERT_TRUE(RunUntil([&] { return ui->extraBatteryPanel->activeInHierarchy(); }, 600));
  // Without an answer to the offer the finale would never go on to the complete panel.
  ASSERT_TRUE(engine::UI::PressButton(scenes::buttons::kExtrasDecline));
  ASSERT_TRUE(RunUntil([&] { return ui->completePanel->activeSelf(); }, 60 * 60));
  EXPECT_FALSE(pc->heightBar->activeSelf());
  EXPECT_EQ(game::GameConstants::CurrentCoins, pc->flightHeight());
  EXPECT_GT(game::GameConstants::Instance().lastBestScore, 0);
}

}  // namespace
