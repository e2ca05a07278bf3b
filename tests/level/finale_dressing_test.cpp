// The shipped game scene carries the finale's dressing: a wind effect per rocket that leaves
// the rockets' child indices alone, the hidden height bar, the sky, and the offers' controls.
#include <gtest/gtest.h>

#include "level/game_manager.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"

namespace {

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

}  // namespace
