// The game scene's screens answer what the player does: every panel that opens is on top, and
// each of its buttons is what the engine's hit test finds at the centre of the rect it is drawn
// in; prices the balance cannot pay look short and a press on one says so; Escape pauses;
// F8 and Settings' Sound are one switch; the frame counter shows only when asked for.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "economy/economy_fixture.h"
#include "economy/rocket_upgrade.h"
#include "economy/settings.h"
#include "economy/sound_manager.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/preference_store.h"
#include "idle/idle_ui_manager.h"
#include "scenes/idle_scene.h"
#include "scenes/scene_kit.h"
#include "scenes/screen_dressing.h"
#include "state/save_data_progress.h"

namespace economy_test {
namespace {

using engine::Vector2;
using game::GameConstants;
namespace b = scenes::buttons;

class ScreensAnswerTest : public EconomyFixture {
 protected:
  engine::LaunchConfig Config() override {
    engine::LaunchConfig config;
    config.screenWidth = 540;
    config.screenHeight = 960;
    config.showFrameRate = showFrameRate;
    return config;
  }

  void Enter(int level, int coins) {
    GameConstants& gc = GameConstants::Instance();
    gc.currentLevelNo = level;
    gc.Coins = coins;
    EnterGame();
    Seconds(0.5);  // the start screen's boosts come 0.3 s in
  }

  static Vector2 CentreOf(const engine::GameObject& go) {
    return engine::RectTransform::On(go)->screenRect().center();
  }
  // The button the player's press at `at` reaches: the hit test's topmost graphic, and the
  // nearest enabled button over it.
  static engine::Button* ButtonAt(Vector2 at) {
    engine::Graphic* g = engine::UI::RaycastAt(at);
    for (engine::Transform* t = g ? &g->transform() : nullptr; t; t = t->parent())
      if (auto* button = t->gameObject().GetComponent<engine::Button>();
          button && button->enabled())
        return button;
    return nullptr;
  }
  // Every active, interactable button under the panel `root` is what a press at its centre
  // reaches, and at least `least` of them are there.
  void EveryButtonAnswers(const char* root, size_t least) {
    Frames(2);  // drawn once, so the hit test has what the player saw
    engine::GameObject* panel = Find(root);
    ASSERT_TRUE(panel && panel->activeInHierarchy()) << root;
    size_t seen = 0;
    for (engine::Button* button : panel->GetComponentsInChildren<engine::Button>()) {
      if (!button->IsInteractable()) continue;
      ++seen;
      EXPECT_EQ(ButtonAt(CentreOf(button->gameObject())), button)
          << button->gameObject().name << " on " << root << " is covered";
    }
    EXPECT_GE(seen, least) << root;
  }
  // A mouse press and release at `at`, through the engine's pointer input.
  void ClickAt(Vector2 at) {
    engine::InputWriter::MouseMove(at);
    engine::InputWriter::MouseButton(0, true);
    Frames(1);
    engine::InputWriter::MouseButton(0, false);
    Frames(1);
  }
  void Click(const char* name) {
    engine::Button* button = engine::UI::FindButton(name);
    ASSERT_NE(button, nullptr) << name;
    ClickAt(CentreOf(button->gameObject()));
  }
  void Key(engine::KeyCode key) {
    engine::InputWriter::Key(key, true);
    Frames(1);
    engine::InputWriter::Key(key, false);
    Frames(1);
  }

  bool showFrameRate = false;
};

TEST_F(ScreensAnswerTest, EveryPanelIsOnTopAndItsButtonsAnswerWhereTheyAreDrawn) {
  Enter(5, 720);  // the boosts, the way into the shop and the battery offer
  StartAdsWithRewarded();
  EveryButtonAnswers("StartPanel", 4);
  Ui().ShowSettingPanel();
  EveryButtonAnswers("SettingPanel", 3);
  Ui().HideSettingPanel();
  Ui().ShowUpgradePanel();
  EveryButtonAnswers("UpgradePanel", 6);  // the first rocket: back, next, the four upgrades
  Press(b::kNextRocket);
  EveryButtonAnswers("UpgradePanel", 5);  // a locked one: back, both ways, both unlocks
  Ui().HideUpgradePanel();
  Key(engine::KeyCode::Escape);
  EveryButtonAnswers("PausePanel", 3);
  Press(b::kPauseSettings);
  EveryButtonAnswers("SettingPanel", 3);
  Press(b::kSettingClose);
  Press(b::kPauseResume);
  Ui().ShowNoInternetPanel();
  EveryButtonAnswers("InternetPanel", 1);
  Ui().HideNoInternetPanel();
  Ui().ShowGamePanel();
  Ui().ShowExtrasPanel();
  EveryButtonAnswers("ExtraBatteryPanel", 2);
  Ui().HideExtrasPanel();
  Ui().ShowBoosterBtn();
  Frames(2);
  EXPECT_EQ(ButtonAt(CentreOf(*Find(b::kBooster))), engine::UI::FindButton(b::kBooster));
  Ui().ShowCompletePanel();
  EveryButtonAnswers("CompletePanel", 2);
  Ui().HideCompletePanel();
  Ui().rocketUnlockPanel->SetActive(true);
  EveryButtonAnswers("RocketUnlockPanel", 2);
}

TEST_F(ScreensAnswerTest, TheLevelThreePopUpAnswersOverTheStartScreen) {
  Enter(3, 100);
  ASSERT_TRUE(Visible(b::kRocketShopPopup));
  Frames(2);
  EXPECT_EQ(ButtonAt(CentreOf(*Find(b::kRocketShopPopup))),
            engine::UI::FindButton(b::kRocketShopPopup));
  Click(b::kRocketShopPopup);
  EXPECT_TRUE(Visible("UpgradePanel"));
}

// With 77 coins the second rocket (800) and the first's upgrades are short; with plenty none is.
TEST_F(ScreensAnswerTest, AShortPriceLooksShortAndAPressOnItShakesSaysSoAndSounds) {
  struct Case {
    int coins;
    bool isShort;
  };
  for (const Case c : {Case{77, true}, Case{100000, false}}) {
    SCOPED_TRACE(c.coins);
    GameConstants::Instance().Sound = true;
    Enter(3, c.coins);
    Ui().ShowUpgradePanel();
    Press(b::kNextRocket);
    Frames(2);
    auto* shop = Ui().upgradePanel->GetComponent<game::RocketUpgrade>();
    auto* watch = Ui().upgradePanel->GetComponent<scenes::ShortOfCoins>();
    engine::Button* unlock = engine::UI::FindButton(b::kUnlock);
    ASSERT_TRUE(shop && watch && unlock);
    EXPECT_EQ(watch->IsShort(unlock), c.isShort);
    const engine::Color back = unlock->gameObject().GetComponent<engine::Image>()->color;
    EXPECT_EQ(back.r == scenes::palette::Go.r && back.g == scenes::palette::Go.g, !c.isShort);
    EXPECT_EQ(TextOf("ShopRocketName"), "COMET");

    const float home = unlock->transform().localPosition().x;
    const int sounds =
        engine::AudioRecorder::Count(engine::AudioCommand::Action::PlayOneShot, "short_of_coins");
    Click(b::kUnlock);
    EXPECT_EQ(Visible("NotEnoughCoins"), c.isShort);
    EXPECT_EQ(
        engine::AudioRecorder::Count(engine::AudioCommand::Action::PlayOneShot, "short_of_coins") -
            sounds,
        c.isShort ? 1 : 0);
    if (c.isShort) {
      EXPECT_EQ(Coins(), c.coins);  // the purchase itself does nothing
      Frames(3);
      EXPECT_NE(unlock->transform().localPosition().x, home) << "no shake";
      Seconds(1.5);
      EXPECT_FLOAT_EQ(unlock->transform().localPosition().x, home);
      EXPECT_FALSE(Visible("NotEnoughCoins"));
    } else {
      EXPECT_EQ(Coins(), c.coins - GameConstants::Instance().rocketList[1].price);
    }
    Relaunch();
  }
}

TEST_F(ScreensAnswerTest, APressOnTheEnergyCoverAnswersAndTheCoverHidesTheButton) {
  GameConstants::Instance().Sound = true;
  Enter(2, 50);
  ASSERT_TRUE(Visible("EnergyBlockBtn"));
  EXPECT_EQ(Find("EnergyBlockBtn")->GetComponent<engine::Image>()->color.a, 1.0f);
  const int sounds =
      engine::AudioRecorder::Count(engine::AudioCommand::Action::PlayOneShot, "short_of_coins");
  Click("EnergyBlockBtn");
  EXPECT_EQ(
      engine::AudioRecorder::Count(engine::AudioCommand::Action::PlayOneShot, "short_of_coins"),
      sounds + 1);
  EXPECT_EQ(Coins(), 50);
}

TEST_F(ScreensAnswerTest, EscapePausesTheLevelAndQuittingFromItKeepsTheGame) {
  Enter(2, 720);
  Press(b::kEnergy);  // spent, and to be kept
  ASSERT_EQ(Coins(), 620);
  Key(engine::KeyCode::Escape);
  EXPECT_TRUE(Visible("PausePanel"));
  EXPECT_EQ(engine::Time::timeScale(), 0);
  // The settings open over the pause; Escape closes them first, then the pause.
  Click(b::kPauseSettings);
  EXPECT_TRUE(Visible("SettingPanel"));
  Key(engine::KeyCode::Escape);
  EXPECT_FALSE(Visible("SettingPanel"));
  EXPECT_TRUE(Visible("PausePanel"));
  Key(engine::KeyCode::Escape);
  EXPECT_FALSE(Visible("PausePanel"));
  EXPECT_EQ(engine::Time::timeScale(), 1);

  // A time scale set by the booster comes back with the game, even one set during the pause.
  engine::Time::SetTimeScale(1.6f);
  Key(engine::KeyCode::Escape);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  engine::Time::SetTimeScale(1);  // the booster's real-time end
  Frames(1);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  Click(b::kPauseResume);
  EXPECT_EQ(engine::Time::timeScale(), 1);

  Key(engine::KeyCode::Escape);
  Click(b::kPauseQuit);
  EXPECT_TRUE(eng().quitRequested() || eng().hasQuit());
  Frames(2);
  const std::string saved = engine::Prefs::GetString(game::SaveDataProgress::kKey);
  EXPECT_NE(saved.find("\"Coins\": 620"), std::string::npos) << saved;
}

TEST_F(ScreensAnswerTest, F8AndSettingsSoundAreOneSwitchAndTheChangeShows) {
  GameConstants& gc = GameConstants::Instance();
  gc.Sound = true;
  Enter(2, 100);
  Ui().ShowSettingPanel();
  Frames(1);
  engine::GameObject* sound = Find(b::kSoundToggle);
  auto onShown = [sound] { return sound->transform().GetChild(0)->gameObject().activeSelf(); };
  ASSERT_TRUE(onShown());
  Key(engine::KeyCode::F8);
  EXPECT_FALSE(gc.Sound);
  EXPECT_FALSE(onShown());  // the open overlay follows
  EXPECT_TRUE(Visible("SoundNotice"));
  EXPECT_EQ(TextOf("SoundNoticeText"), "SOUND OFF");
  Seconds(1.5);
  EXPECT_FALSE(Visible("SoundNotice"));
  Click(b::kSoundToggle);
  EXPECT_TRUE(gc.Sound);
  EXPECT_TRUE(Visible("SoundNotice"));
  EXPECT_EQ(TextOf("SoundNoticeText"), "SOUND ON");
  // Off, no effect plays and the music stops.
  Key(engine::KeyCode::F8);
  Frames(2);
  auto* music = game::SoundManager::Instance->MusicSource.get();
  ASSERT_NE(music, nullptr);
  EXPECT_FALSE(music->isPlaying());
}

TEST_F(ScreensAnswerTest, TheFrameCounterShowsOnlyWhenAskedFor) {
  for (bool asked : {false, true}) {
    showFrameRate = asked;
    Relaunch();
    Enter(1, 0);
    EXPECT_EQ(Visible("FpsMeter"), asked);
    Key(engine::KeyCode::F3);
    EXPECT_EQ(Visible("FpsMeter"), !asked);
  }
}

TEST_F(ScreensAnswerTest, TheUnlockOfferSaysWhatTheAdvertDoesForTheRocketShown) {
  for (bool owned : {false, true}) {
    Relaunch();
    GameConstants& gc = GameConstants::Instance();
    Enter(2, 0);
    ASSERT_GE(gc.rocketList.size(), 2u);
    gc.rocketUnlockIndex = 0;
    gc.rocketList[1].unlocked = owned;
    Ui().rocketUnlockPanel->SetActive(true);
    Frames(2);
    engine::Button* offer = engine::UI::FindButton(b::kUnlockRewarded);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(
        offer->gameObject().GetComponentInChildren<engine::Text>()->text,
        owned ? scenes::UnlockRocketLook::kOwnedOffer : scenes::UnlockRocketLook::kUnlockOffer);
  }
}

}  // namespace
}  // namespace economy_test

namespace economy_test {
namespace {

// The idle scene's panels: the quit panel over the upgrade panel (it was made under it, and its
// buttons took no clicks), each panel's buttons where they are drawn, Escape for the quit panel,
// the short prices and F8.
TEST_F(ScreensAnswerTest, TheIdleScenesPanelsAreOnTopAndEscapeOpensTheQuitPanel) {
  GameConstants::Instance().currentLevelNo = 2;
  GameConstants::Instance().Coins = 100;
  scenes::RegisterScenes();
  eng().LoadSceneNow(scenes::kIdleScene);
  Seconds(0.5);
  game::IdleUIManager* ui = game::IdleUIManager::Instance.get();
  ASSERT_NE(ui, nullptr);
  ui->ShowUpgradePanel();
  EveryButtonAnswers("UpgradePanel", 4);
  Key(engine::KeyCode::Escape);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  EveryButtonAnswers("QuitPanel", 2);
  Click("ResumeButton");
  EXPECT_FALSE(Visible("QuitPanel"));
  EXPECT_EQ(engine::Time::timeScale(), 1);
  ui->HideUpgradePanel();
  ui->ShowMoreBatteryPanel();
  EveryButtonAnswers("MoreBatteriesPanel", 1);
  Key(engine::KeyCode::Escape);
  EXPECT_TRUE(Visible("QuitPanel"));
  Key(engine::KeyCode::Escape);
  EXPECT_FALSE(Visible("QuitPanel"));
  EXPECT_EQ(engine::Time::timeScale(), 1);
  // The upgrade prices the balance cannot pay (500 with 100 coins) look short.
  ui->HideMoreBatteryPanel();
  ui->ShowUpgradePanel();
  Frames(2);
  auto* watch = ui->upgradePanel->GetComponent<scenes::ShortOfCoins>();
  ASSERT_NE(watch, nullptr);
  EXPECT_TRUE(watch->IsShort(engine::UI::FindButton("SpeedPriceButton")));
  Click("SpeedPriceButton");
  EXPECT_TRUE(Visible("NotEnoughCoins"));
  EXPECT_EQ(Coins(), 100);
  // F8 is the same sound switch here, and says so.
  const bool sound = GameConstants::Instance().Sound;
  Key(engine::KeyCode::F8);
  EXPECT_NE(GameConstants::Instance().Sound, sound);
  EXPECT_TRUE(Visible("SoundNotice"));
}

}  // namespace
}  // namespace economy_test
