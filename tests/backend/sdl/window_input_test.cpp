// The game scene played through the window backend: SDL's own events are pushed into SDL's
// queue under the off-screen video driver and read by the desktop loop, as a player's clicks,
// taps and drags are. Every press lands on the centre of its button's on-screen rect as the UI
// lays it out, and must reach the button through the real hit test exactly once.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/sdl/desktop_backend.h"
#include "economy/economy_fixture.h"
#include "economy/rocket_upgrade.h"
#include "economy/start_ui_panel.h"
#include "idle/idle_ui_manager.h"
#include "level/game_manager.h"
#include "level/level_content.h"
#include "level/player_controller.h"
#include "scenes/idle_scene.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using engine::Vector2;
using game::GameConstants;
namespace b = scenes::buttons;

// Screen pixels (origin bottom-left) to the window's points (origin top-left).
SDL_Point ToWindow(Vector2 screen) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  return {static_cast<int>(screen.x * static_cast<float>(ww) / static_cast<float>(dw)),
          static_cast<int>((static_cast<float>(dh) - screen.y) * static_cast<float>(wh) /
                           static_cast<float>(dh))};
}

void PushMouse(Uint32 type, SDL_Point at) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = at.x;
    e.motion.y = at.y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = at.x;
    e.button.y = at.y;
  }
  SDL_PushEvent(&e);
}

void PushFinger(Uint32 type, SDL_Point at) {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &ww, &wh);
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = 11;
  e.tfinger.x = static_cast<float>(at.x) / static_cast<float>(ww);
  e.tfinger.y = static_cast<float>(at.y) / static_cast<float>(wh);
  e.tfinger.pressure = 1;
  SDL_PushEvent(&e);
}

void PushKey(Uint32 type, SDL_Keycode key) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

enum class Via { Mouse, Finger };

// One step of the script: once `ready` has held for `settle` seconds (and at least one frame),
// `act` runs.
struct Step {
  std::string what;
  std::function<bool()> ready;
  std::function<void()> act;
  float settle = 0;
};

class WindowInputTest : public economy_test::EconomyFixture {
 protected:
  engine::LaunchConfig Config() override {
    engine::LaunchConfig config;
    config.platform = "desktop";
    config.screenWidth = 540;
    config.screenHeight = 960;
    return config;
  }
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EconomyFixture::SetUp();
  }
  void TearDown() override {
    EconomyFixture::TearDown();
    unsetenv("SDL_VIDEODRIVER");
  }

  static bool Pressable(const char* name) {
    engine::Button* button = engine::UI::FindButton(name);
    return button && button->IsInteractable();
  }
  static Vector2 CentreOf(const char* name) {
    engine::Button* button = engine::UI::FindButton(name);
    engine::RectTransform* rect =
        button ? engine::RectTransform::On(button->gameObject()) : nullptr;
    return rect ? rect->screenRect().center() : Vector2{-1, -1};
  }

  void Wait(std::string what, std::function<bool()> ready, float settle = 0) {
    steps_.push_back({std::move(what), std::move(ready), [] {}, settle});
  }
  void Then(std::string what, std::function<void()> act) {
    steps_.push_back({std::move(what), [] { return true; }, std::move(act), 0.05f});
  }
  // A press and a release a frame apart on `name`, once it has been pressable for a while (its
  // panel's entrance has played). Counts what reaches the button's click event.
  void Click(const char* name, Via via = Via::Mouse) {
    std::string label = std::string(name) + (via == Via::Mouse ? " (mouse)" : " (finger)");
    auto at = std::make_shared<SDL_Point>();
    steps_.push_back({"press " + label, [name] { return Pressable(name); },
                      [this, name, at, via] {
                        if (!counted_.count(name)) {
                          counted_[name] = true;
                          engine::UI::FindButton(name)->onClick.Subscribe(
                              [this, name] { ++clicks_[name]; });
                        }
                        clicks_[name] = 0;
                        *at = ToWindow(CentreOf(name));
                        if (via == Via::Mouse) {
                          PushMouse(SDL_MOUSEMOTION, *at);
                          PushMouse(SDL_MOUSEBUTTONDOWN, *at);
                        } else {
                          PushFinger(SDL_FINGERDOWN, *at);
                        }
                      },
                      0.6f});
    steps_.push_back({"release " + label, [] { return true; },
                      [at, via] {
                        if (via == Via::Mouse)
                          PushMouse(SDL_MOUSEBUTTONUP, *at);
                        else
                          PushFinger(SDL_FINGERUP, *at);
                      }});
    Then("count " + label, [this, name, label] { EXPECT_EQ(clicks_[name], 1) << label; });
  }
  // A key pressed and released a frame apart, as the keyboard (or a phone's back gesture) gives it.
  void Press(SDL_Keycode key) {
    Then("key down", [key] { PushKey(SDL_KEYDOWN, key); });
    Then("key up", [key] { PushKey(SDL_KEYUP, key); });
  }
  // A drag across the lower part of the screen, `dx` window points in ten moves.
  void Drag(Via via, int dx) {
    const SDL_Point from{270, 760};
    auto push = [via](Uint32 mouse, Uint32 finger, SDL_Point p) {
      via == Via::Mouse ? PushMouse(mouse, p) : PushFinger(finger, p);
    };
    Then("drag down", [=] {
      if (via == Via::Mouse) PushMouse(SDL_MOUSEMOTION, from);
      push(SDL_MOUSEBUTTONDOWN, SDL_FINGERDOWN, from);
    });
    for (int i = 1; i <= 10; ++i)
      steps_.push_back({"drag move", [] { return true; },
                        [=] {
                          push(SDL_MOUSEMOTION, SDL_FINGERMOTION, {from.x + dx * i / 10, from.y});
                        }});
    Then("drag up", [=] { push(SDL_MOUSEBUTTONUP, SDL_FINGERUP, {from.x + dx, from.y}); });
  }

  // Runs the window until the script is done (or a step waits too long: that step fails).
  void Play() {
    size_t next = 0;
    float readySince = -1;
    uint64_t stepStarted = 0;
    bool quitting = false;
    backend::DesktopOptions options;
    options.mute = true;
    options.vsync = false;
    options.urlHandler = "voltlift-no-url-handler-in-tests";
    options.afterFrame = [&](uint64_t frame) {
      if (quitting) return;
      if (next < steps_.size() && frame - stepStarted > 3000) {
        ADD_FAILURE() << "waited too long for: " << steps_[next].what;
        next = steps_.size();
      }
      if (next >= steps_.size()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        quitting = true;
        return;
      }
      Step& step = steps_[next];
      const float now = engine::Time::realtimeSinceStartup();
      if (!step.ready()) {
        readySince = -1;
        return;
      }
      if (readySince < 0) readySince = now;
      if (now - readySince < step.settle) return;
      step.act();
      readySince = -1;
      ++next;
      stepStarted = frame;
    };
    std::string why;
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler driverAllocations;  // the GL driver's, not ours
#endif
    backend::DesktopResult result = backend::RunDesktop(eng(), options, &why);
    if (result == backend::DesktopResult::NoDisplay) GTEST_SKIP() << "no off-screen GL: " << why;
    EXPECT_EQ(result, backend::DesktopResult::Finished);
    EXPECT_EQ(next, steps_.size());
  }

  std::vector<Step> steps_;
  std::map<std::string, int> clicks_;
  std::map<std::string, bool> counted_;
};

TEST_F(WindowInputTest, OneClickOrTapOnEachButtonPressesItOnceAndADragSteers) {
  GameConstants& gc = GameConstants::Instance();
  gc.currentLevelNo = 2;
  gc.Coins = 150;
  gc.unlockFillAmount = 0.667f;  // this level's unlock completes the picture
  gc.Sound = true;
  EnterGame();
  StartAdsWithRewarded();
  auto start = [this] { return Ui().startPanel->GetComponent<game::StartUIPanel>(); };

  Click(b::kEnergy);
  Then("energy bought once", [&, start] {
    EXPECT_EQ(gc.Coins, 50);
    EXPECT_EQ(start()->energyToAddValue(), 2);
  });
  Click(b::kDoubleEnergy);  // a rewarded offer: short of coins now
  Then("one advert, its reward paid", [&, start] {
    EXPECT_EQ(Shows(Format::Rewarded), 1);
    WatchRewarded();
    EXPECT_EQ(start()->energyToAddValue(), 3);
    EXPECT_EQ(gc.Coins, 50);
  });

  Click(b::kSettings);
  Click(b::kSoundToggle);
  Then("sound off", [&] { EXPECT_FALSE(gc.Sound); });
  Click(b::kSoundToggle, Via::Finger);
  Then("sound on again", [&] { EXPECT_TRUE(gc.Sound); });
  Click(b::kSettingClose, Via::Finger);

  Click(b::kRocketShop);
  Click(b::kNextRocket);
  Then("one rocket further", [this] {
    EXPECT_EQ(Ui().upgradePanel->GetComponent<game::RocketUpgrade>()->shownRocket(), 1);
  });
  Click(b::kShopBack);

  // Steering: the mouse to the right, then a finger to the left.
  auto playerX = [] { return engine::GameObject::Find("Player")->transform().position().x; };
  auto x = std::make_shared<float>();
  Wait(
      "the start screen again", [] { return !Visible("UpgradePanel"); }, 0.6f);
  Then("note the player", [=] { *x = playerX(); });
  Drag(Via::Mouse, 120);
  Then("steered right", [=] {
    EXPECT_TRUE(GameConstants::LevelStarted);
    EXPECT_GT(playerX(), *x + 0.5f);
    *x = playerX();
  });
  Drag(Via::Finger, -120);
  Then("steered left", [=] { EXPECT_LT(playerX(), *x - 0.5f); });

  Then("the level is won", [] { game::GameManager::inst->CompleteGamePlay(); });
  Click(b::kClaim);
  auto unlockIndex = std::make_shared<int>();
  Wait(
      "the unlock screen", [] { return Visible(b::kUnlockNext); }, 0.2f);
  Then("note the unlock", [=, &gc] { *unlockIndex = gc.rocketUnlockIndex; });
  Click(b::kUnlockNext);
  Then("one unlock step", [=, &gc] { EXPECT_EQ(gc.rocketUnlockIndex, *unlockIndex + 1); });

  Play();
}

// The screens that answer: a price the balance cannot pay says so, Escape pauses the level and
// the pause panel's buttons take clicks, with the settings opened over it; in the idle scene
// Escape opens the quit panel over an open upgrade panel, and its RESUME takes the click.
TEST_F(WindowInputTest, AShortPriceTheEscapePauseAndTheIdleQuitPanelAnswerClicks) {
  GameConstants& gc = GameConstants::Instance();
  gc.currentLevelNo = 3;
  gc.Coins = 77;
  EnterGame();

  Click(b::kRocketShop);
  Click(b::kNextRocket);
  Click(b::kUnlock);
  Then("not enough coins, said", [&] {
    EXPECT_TRUE(Visible("NotEnoughCoins"));
    EXPECT_EQ(gc.Coins, 77);
  });
  Click(b::kShopBack);
  Wait(
      "the start screen again", [] { return !Visible("UpgradePanel"); }, 0.6f);
  Press(SDLK_ESCAPE);
  Wait("paused", [] { return Visible("PausePanel") && engine::Time::timeScale() == 0; });
  Click(b::kPauseSettings);
  Click(b::kSettingClose);
  Click(b::kPauseResume);
  Then("playing again", [] {
    EXPECT_FALSE(Visible("PausePanel"));
    EXPECT_EQ(engine::Time::timeScale(), 1);
  });

  Then("to the idle scene", [this] {
    eng().LoadSceneNow(scenes::kIdleScene);
    game::IdleUIManager::Instance->ShowUpgradePanel();
  });
  Wait(
      "the idle scene", [] { return Visible("UpgradePanel"); }, 0.3f);
  Press(SDLK_AC_BACK);
  Wait("the quit panel", [] { return Visible("QuitPanel"); });
  Click("ResumeButton");
  Then("back in the idle scene", [] {
    EXPECT_FALSE(Visible("QuitPanel"));
    EXPECT_EQ(engine::Time::timeScale(), 1);
  });

  Play();
}

// A rocket bought and chosen in the shop, by clicks in the window, is the one the finale fills
// and flies: closing the shop points the player's finale at it (the rocket shown before is
// hidden by then, and a camera following it would follow nothing on screen).
TEST_F(WindowInputTest, TheRocketChosenInTheShopIsTheOneThatFlies) {
  GameConstants& gc = GameConstants::Instance();
  std::string error;
  const auto file = game::LoadRocketFile(game::ContentDir() + "/rockets.json", error);
  ASSERT_TRUE(file) << error;
  ASSERT_GE(file->rockets.size(), 2u);
  gc.rocketList.assign(file->rockets.size(), game::Rocket{});
  gc.rocketList[0].unlocked = true;
  gc.rocketList[1].price = 1500;
  gc.currentLevelNo = 2;
  gc.Coins = 2000;
  EnterGame();
  auto models = [] { return game::GameManager::inst->allRockets.get(); };
  auto flown = [] { return game::GameManager::inst->playerController->rocketObject(); };
  Then("the first rocket is the one to fly",
       [=] { EXPECT_EQ(flown(), &models()->GetChild(0)->gameObject()); });
  Click(b::kRocketShop);
  Click(b::kNextRocket);
  Click(b::kUnlock);
  Then("bought and chosen", [&] {
    EXPECT_EQ(gc.selectedRocketIndex, 1);
    EXPECT_EQ(gc.Coins, 500);
  });
  Click(b::kShopBack);
  Wait(
      "the start screen again", [] { return !Visible("UpgradePanel"); }, 0.3f);
  Then("the chosen rocket flies, and it is on screen", [=] {
    engine::GameObject* chosen = &models()->GetChild(1)->gameObject();
    EXPECT_EQ(flown(), chosen);
    EXPECT_TRUE(chosen->activeInHierarchy());
    EXPECT_FALSE(models()->GetChild(0)->gameObject().activeSelf());
  });
  Play();
}

// The unlock screen selected an older rocket than the best one owned: in the shop one click on
// the way back selects the best, and after closing the shop the finale fills and flies that one
// (its own height per battery), not the one selected before.
TEST_F(WindowInputTest, OneClickBackToTheBestRocketAndTheFinaleFliesIt) {
  GameConstants& gc = GameConstants::Instance();
  std::string error;
  const auto file = game::LoadRocketFile(game::ContentDir() + "/rockets.json", error);
  ASSERT_TRUE(file) << error;
  ASSERT_GE(file->rockets.size(), 3u);
  gc.rocketList.clear();
  for (const game::RocketEntry& r : file->rockets) gc.rocketList.push_back(r.rocket);
  for (game::Rocket& r : gc.rocketList) r.unlocked = false;
  gc.rocketList[0].unlocked = gc.rocketList[2].unlocked = true;
  const int charge = gc.rocketList[2].chargePerBattery;
  ASSERT_NE(charge, gc.rocketList[0].chargePerBattery);
  gc.selectedRocketIndex = 0;  // as the unlock screen leaves it when the first picture fills
  gc.currentLevelNo = 3;       // odd: the finale does not wait for the extras offer
  gc.Coins = 0;
  EnterGame();
  auto models = [] { return game::GameManager::inst->allRockets.get(); };
  auto controller = [] { return game::GameManager::inst->playerController.get(); };
  Click(b::kRocketShop);
  Click(b::kBestRocket);
  Then("the best rocket shown and selected", [&] {
    EXPECT_EQ(Ui().upgradePanel->GetComponent<game::RocketUpgrade>()->shownRocket(), 2);
    EXPECT_EQ(gc.selectedRocketIndex, 2);
    EXPECT_FALSE(Visible(b::kBestRocket));
  });
  Click(b::kShopBack);
  Wait(
      "the start screen again", [] { return !Visible("UpgradePanel"); }, 0.3f);
  Then("the best rocket is the one to fly",
       [=] { EXPECT_EQ(controller()->rocketObject(), &models()->GetChild(2)->gameObject()); });
  Drag(Via::Mouse, 60);
  auto standing = std::make_shared<float>();
  Then("straight to the finish", [=] {
    ASSERT_TRUE(GameConstants::LevelStarted);
    *standing = models()->GetChild(2)->position().y;
    engine::Transform* end = game::GameManager::inst->endPosition();
    ASSERT_NE(end, nullptr);
    engine::GameObject::Find("Player")->transform().SetPosition(end->position());
  });
  Wait("the finish", [] { return GameConstants::reachEnd; });
  Wait("the rocket filled", [=] { return controller()->rocketTopPos.y > *standing; });
  Wait("the launch", [=] { return models()->GetChild(2)->position().y > *standing + 1; });
  Then("the best rocket flies, by its own height per battery", [=] {
    const float rise = controller()->rocketTopPos.y - *standing;
    EXPECT_GE(rise, static_cast<float>(charge));
    EXPECT_NEAR(std::fmod(rise, static_cast<float>(charge)), 0, 1e-3) << rise;
    EXPECT_TRUE(models()->GetChild(2)->gameObject().activeInHierarchy());
    EXPECT_FALSE(models()->GetChild(0)->gameObject().activeSelf());
  });
  Play();
}

}  // namespace
