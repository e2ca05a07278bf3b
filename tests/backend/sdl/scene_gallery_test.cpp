// The game's own scenes through the real renderer, at the moments a player sees most: the start
// screen, a run in full swing, the extras offer, the rocket's flight, the payout, the idle scene
// and the advert overlays. The launch runs headless (fixed steps, so every picture is the same each
// run) and each chosen frame's render list is drawn off screen with SDL's off-screen GL driver.
//
// Every picture must stay well under 200 draw calls and must not be one flat colour. Set
// VOLTLIFT_GALLERY_DIR to keep the pictures (gallery_<moment>.png) for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "backend/sdl/desktop_backend.h"
#include "engine/input.h"
#include "engine/render_list.h"
#include "level/game_manager.h"
#include "platform/device_preferences.h"
#include "scenes/game_scene.h"
#include "scenes/game_screens.h"
#include "scenes/idle_scene.h"
#include "scenes/scenes.h"
#include "sdk/ad_overlay.h"
#include "sdk/consent_overlay.h"
#include "sdk/device_preferences_store.h"
#include "state/game_constants.h"
#include "support/offscreen_gl.h"
#include "support/phone_fixture.h"

namespace {

constexpr int kWidth = testing_support::kPhoneWidth, kHeight = testing_support::kPhoneHeight;

class SceneGalleryTest
    : public testing_support::OffscreenGlFixture<kWidth, kHeight, testing_support::WithoutGl::Fail,
                                                 testing_support::PhoneFixture> {
 protected:
  // Draws the last frame and checks it; the picture is kept when asked for.
  void Shoot(const std::string& moment) {
    SCOPED_TRACE(moment);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(gl_->Take(engine::CurrentRenderList(), rgba));
    EXPECT_LT(gl_->drawCalls(), 200);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
      colours.insert(uint32_t{rgba[i]} << 16 | uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
    EXPECT_GT(colours.size(), 200u) << "a nearly flat picture";
    drawCalls_.push_back(moment + " " + std::to_string(gl_->drawCalls()));
    if (const char* dir = std::getenv("VOLTLIFT_GALLERY_DIR"))
      backend::WritePng(std::string(dir) + "/gallery_" + moment + ".png", kWidth, kHeight,
                        rgba.data());
  }

  // A sideways drag across the lower half of the screen, as a thumb starts a run.
  void Drag(float dx, int frames) {
    engine::Vector2 at{kWidth * 0.5f, kHeight * 0.3f};
    engine::InputWriter::TouchDown(0, at);
    Frames(1);
    for (int i = 1; i <= frames; ++i) {
      engine::InputWriter::TouchMove(0,
                                     at + engine::Vector2{dx * static_cast<float>(i) / frames, 0});
      Frames(1);
    }
    engine::InputWriter::TouchUp(0);
    Frames(1);
  }

  std::vector<std::string> drawCalls_;
};

TEST_F(SceneGalleryTest, ALevelFromStartToPayoutThenTheIdleSceneAndTheAdverts) {
  if (!gl_->ok()) GTEST_SKIP() << "no off-screen GL here: " << gl_->why();
  scenes::RegisterScenes();
  // The level with every kind of piece: zones, gates, obstacles, robots, boxes and swings.
  game::GameConstants::Instance().currentLevelNo = 11;
  eng().LoadSceneNow(scenes::kGameScene);
  Seconds(1);
  Shoot("start");

  Drag(60, 10);
  ASSERT_TRUE(game::GameConstants::LevelStarted);
  Seconds(4);
  Shoot("run");
  Seconds(6);
  Shoot("run_later");

  // An even level offers extra batteries at the end: the offer stands clear of the platform.
  game::GameConstants::Instance().currentLevelNo = 2;
  eng().LoadSceneNow(scenes::kGameScene);
  Seconds(1);
  Drag(60, 10);
  ASSERT_TRUE(RunUntil(
      [] {
        engine::Button* decline = engine::UI::FindButton(scenes::buttons::kExtrasDecline);
        return decline && decline->gameObject().activeInHierarchy();
      },
      60 * 90));
  Seconds(0.5);
  Shoot("extras");

  // The first level, which a chain that is never steered still finishes.
  game::GameConstants::Instance().currentLevelNo = 1;
  eng().LoadSceneNow(scenes::kGameScene);
  Seconds(1);
  Drag(60, 10);
  ASSERT_TRUE(RunUntil([] { return game::GameConstants::reachEnd; }, 60 * 60));
  Seconds(2);
  Shoot("finish");
  Seconds(5);
  Shoot("flight");
  ASSERT_TRUE(RunUntil(
      [] {
        auto* gm = game::GameManager::inst.get();
        return gm && gm->m_currentLevel > 0 && !game::GameConstants::IsPlayerMoving &&
               engine::UI::FindButton(scenes::buttons::kClaim) &&
               engine::UI::FindButton(scenes::buttons::kClaim)->gameObject().activeInHierarchy();
      },
      60 * 60));
  Seconds(1);
  Shoot("payout");

  eng().LoadSceneNow(scenes::kIdleScene);
  Seconds(2);
  Shoot("idle");
  sdk::AdBannerStrip::Create("GalleryBanner", engine::Color{0.1f, 0.1f, 0.12f, 1}, false)
      ->SetVisible(true);
  Frames(2);
  Shoot("banner");
  sdk::AdOverlay::Open(
      {"Advert from the gallery", 5, 1}, [] {}, [](bool) {});
  Seconds(1);
  Shoot("advert");
  Seconds(6);  // watched and closed

  // The consent form over the idle scene.
  platform::DevicePreferences::Install(std::make_unique<sdk::DevicePreferencesStore>());
  sdk::ConsentSimulator consent({.geography = sdk::ConsentGeography::Eea});
  sdk::InstallConsentOverlay(consent);
  std::shared_ptr<platform::ConsentForm> form;
  consent.UpdateConsentInfo({}, [&](platform::ConsentStatus, const auto&) {
    consent.LoadForm([&](std::shared_ptr<platform::ConsentForm> f, const auto&) { form = f; });
  });
  ASSERT_TRUE(RunUntil([&] { return form != nullptr; }, 120));
  form->Show(nullptr);
  Frames(2);
  Shoot("consent");
  ASSERT_TRUE(engine::UI::PressButton(sdk::kConsentAcceptButton));
  Frames(2);
  for (const std::string& line : drawCalls_) std::printf("draw calls: %s\n", line.c_str());
}

}  // namespace
