/*
 * Drives the settings overlay, the sound manager and the level sounds through the game's own
 * scenes, then compares three things: the flags stored in GameConstants, the pictures on the
 * switches, and the commands AudioRecorder counted. A test changes a flag by pressing a toggle or
 * by writing it directly. Effects are counted straight after the call that plays them, while the
 * music is checked only after at least one frame has run. Where the starting state matters, the
 * flag is written before EnterGame or OpenSettings.
 */
#include <functional>

#include "economy/settings.h"
#include "economy/sound_manager.h"
#include "economy_fixture.h"
#include "level/level_sounds.h"

namespace economy_test {
namespace {

using engine::AudioCommand;
using engine::AudioRecorder;
using game::GameConstants;
using game::Settings;
using game::SoundManager;
namespace b = scenes::buttons;

class SettingsSoundTest : public EconomyFixture {
 protected:
  // The game scene has to be entered before the panel is shown, and one frame runs before the
  // component is handed out. The pointer is borrowed from the panel.
  Settings* OpenSettings() {
    EnterGame();
    Ui().ShowSettingPanel();
    Frames(1);
    return Ui().settingPanel->GetComponent<Settings>();
  }
  // Reads the child's own active flag. In these tests child 0 is the picture for on and child 1
  // the picture for off, so exactly one of the two is expected to show.
  static bool ChildShown(const engine::Ref<engine::Image>& image, int child) {
    return image->transform().GetChild(child)->gameObject().activeSelf();
  }
  // The recorder's counts add up until AudioRecorder::Clear, so an expected number covers
  // everything played so far and not just the last call.
  static int Effects(const std::string& clip) {
    return AudioRecorder::Count(AudioCommand::Action::PlayOneShot, clip);
  }
};

TEST_F(SettingsSoundTest, TheSwitchesShowAndFlipTheStoredSettings) {
  // Sound is stored as off before the overlay opens, so the first checks prove that the pictures
  // come from the stored value. Haptics is left alone and is expected to start on.
  GameConstants::Instance().Sound = false;
  Settings* settings = OpenSettings();
  EXPECT_FALSE(ChildShown(settings->soundImage, 0));
  EXPECT_TRUE(ChildShown(settings->soundImage, 1));
  EXPECT_TRUE(ChildShown(settings->hapticImage, 0));

  ASSERT_TRUE(Press(b::kSoundToggle));
  EXPECT_TRUE(GameConstants::Instance().Sound);
  EXPECT_TRUE(ChildShown(settings->soundImage, 0));
  EXPECT_FALSE(ChildShown(settings->soundImage, 1));

  // This switch has to reach two places: the stored setting and the platform's own haptics switch.
  ASSERT_TRUE(Press(b::kHapticToggle));
  EXPECT_FALSE(GameConstants::Instance().Haptics);
  EXPECT_FALSE(platform::Haptics::IsEnabled());
  EXPECT_FALSE(ChildShown(settings->hapticImage, 0));
  EXPECT_TRUE(ChildShown(settings->hapticImage, 1));
}

TEST_F(SettingsSoundTest, HapticsOffSilencesTheCoinsAtOnce) {
  OpenSettings();
  GameConstants::CurrentCoins = 100;
  ASSERT_TRUE(Press(b::kHapticToggle));
  Ui().HideSettingPanel();
  game::GameManager::inst->CompleteGamePlay();
  Frames(1);
  ASSERT_TRUE(Press(b::kClaim));
  Seconds(1.6);
  // The balance shows that the payout really ran, 100 run coins on top of the 100 held before.
  // Without this check a haptics total of 0 could also mean that no coins flew.
  EXPECT_EQ(Coins(), 200);
  EXPECT_EQ(haptics->total(), 0u);
}

TEST_F(SettingsSoundTest, SoundOffSilencesEveryEffect) {
  EnterGame();
  SoundManager* sm = SoundManager::Instance.get();
  ASSERT_TRUE(sm);
  GameConstants::Instance().Sound = false;
  // Pointers to members let one loop visit the manager's clip fields. The ASSERT comes first
  // because name() is called through the clip, which must not be null.
  for (auto clip :
       {&SoundManager::s_newCellAdd, &SoundManager::s_levelComplete, &SoundManager::winCoinReward,
        &SoundManager::s_hurdle, &SoundManager::s_rocketlaunch, &SoundManager::s_newCellRemove,
        &SoundManager::s_rocketFill}) {
    ASSERT_TRUE(sm->*clip) << "every sound has a clip";
    sm->PlaySource1(sm->*clip);
    EXPECT_EQ(Effects((sm->*clip)->name()), 0) << (sm->*clip)->name();
  }

  // The same call with sound on is the counterpart: it shows that the zeros above came from the
  // flag and not from a recorder that hears nothing.
  GameConstants::Instance().Sound = true;
  sm->PlaySource1(sm->winCoinReward);
  EXPECT_EQ(Effects("coin_reward"), 1);
  EXPECT_EQ(sm->EffectsSource1->clip, sm->winCoinReward);
  sm->PlaySource1(nullptr);  // nothing, and no failure
}

// The music loops from the game scene on, through the idle scene, while sound is on and the game
// has the screen; switching sound off, losing focus or an advert holds it, and it carries on
// where it was.
TEST_F(SettingsSoundTest, TheMusicLoopsWhileSoundIsOnAndTheGameHasTheScreen) {
  using A = AudioCommand::Action;
  EnterGame();
  SoundManager* sm = SoundManager::Instance.get();
  ASSERT_TRUE(sm);
  // This pointer is kept to the end of the test, where it is compared with the idle scene's source
  // to show that the same source is still playing.
  engine::AudioSource* music = sm->MusicSource.get();
  Frames(1);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_TRUE(music->loop);
  Seconds(30);  // longer than the clip
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(AudioRecorder::Count(A::Play, "music_theme"), 1) << "one start, looping";

  // Each row pairs one way of holding the music with the call that undoes it, so every round ends
  // in the state the next one starts from.
  struct Hold {
    const char* name;
    std::function<void()> hold, release;
  };
  const Hold holds[] = {
      {"sound off", [] { GameConstants::Instance().Sound = false; },
       [] { GameConstants::Instance().Sound = true; }},
      {"focus lost", [&] { eng().SetFocus(false); }, [&] { eng().SetFocus(true); }},
      {"advert", [&] { eng().OverlayOpened(); }, [&] { eng().OverlayClosed(); }},
  };
  int resumes = 0;
  for (const Hold& h : holds) {
    h.hold();
    Frames(1);
    EXPECT_FALSE(music->isPlaying()) << h.name;
    // Paused is checked as well as not playing, since a stopped source would also be silent but
    // would lose its place.
    EXPECT_TRUE(music->isPaused()) << h.name;
    const float at = music->time();
    Seconds(1);
    EXPECT_FLOAT_EQ(music->time(), at) << h.name;
    h.release();
    Frames(1);
    EXPECT_TRUE(music->isPlaying()) << h.name;
    // Each round adds one Resume, giving 1, 2 and 3, while the Play count checked after the loop
    // stays at 1.
    EXPECT_EQ(AudioRecorder::Count(A::Resume, "music_theme"), ++resumes) << h.name;
  }
  EXPECT_EQ(AudioRecorder::Count(A::Play, "music_theme"), 1) << "carried on, never restarted";

  eng().LoadSceneNow(game::GameManager::kIdleScene);
  Frames(2);
  EXPECT_EQ(SoundManager::Instance->MusicSource.get(), music);
  EXPECT_TRUE(music->isPlaying()) << "the idle scene keeps the music";
}

TEST_F(SettingsSoundTest, WithSoundOffTheMusicNeverStarts) {
  // The flag must be off before the scene is entered, because with sound on the music starts by
  // itself within the first frames.
  GameConstants::Instance().Sound = false;
  EnterGame();
  Seconds(1);
  EXPECT_EQ(AudioRecorder::Count(AudioCommand::Action::Play, "music_theme"), 0);
}

TEST_F(SettingsSoundTest, ThePayoutSoundsOnlyWithSoundOn) {
  for (bool sound : {false, true}) {
    AudioRecorder::Clear();
    GameConstants::Instance().Sound = sound;
    GameConstants::CurrentCoins = 10;
    EnterGame();
    game::GameManager::inst->CompleteGamePlay();
    Frames(1);
    ASSERT_TRUE(Press(b::kClaim));
    Seconds(1);
    EXPECT_EQ(Effects("coin_reward"), sound ? 2 : 0);  // on the button and after the last coin
  }
}

TEST_F(SettingsSoundTest, TheLevelPiecesSoundThroughTheSoundManager) {
  EnterGame();
  // The muted call must leave no trace: NewCellAdd is played again in the table below and has to
  // count 1 there, not 2.
  GameConstants::Instance().Sound = false;
  game::LevelSounds::Play(game::LevelSound::NewCellAdd);
  EXPECT_EQ(Effects("cell_add"), 0);
  GameConstants::Instance().Sound = true;
  // Each piece its own sound.
  const std::pair<game::LevelSound, const char*> table[] = {
      {game::LevelSound::NewCellAdd, "cell_add"},
      {game::LevelSound::Hurdle, "hurdle"},
      {game::LevelSound::BatteryJoin, "battery_join"},
      {game::LevelSound::GateUp, "gate_up"},
      {game::LevelSound::GateDown, "gate_down"}};
  for (const auto& [sound, clip] : table) {
    game::LevelSounds::Play(sound);
    EXPECT_EQ(Effects(clip), 1) << clip;
  }
  // Counting without a clip name takes in every one-shot: five rows make five, so no piece plays a
  // second sound beside its own.
  EXPECT_EQ(AudioRecorder::Count(engine::AudioCommand::Action::PlayOneShot), 5);
}

TEST_F(SettingsSoundTest, TheFirstSoundManagerServesEveryLoad) {
  EnterGame();
  SoundManager* first = SoundManager::Instance.get();
  ASSERT_TRUE(first);
  // Entering the scene twice more must neither replace the manager nor leave a second one beside
  // it.
  EnterGame();
  EnterGame();
  EXPECT_EQ(SoundManager::Instance.get(), first);
  EXPECT_EQ(engine::FindObjectsOfType<SoundManager>().size(), 1u);
}

TEST_F(SettingsSoundTest, ASwitchWithoutItsChildrenIsReportedAndTheOverlayStaysUsable) {
  Settings* settings = OpenSettings();
  // A new object has no children, so the on and off pictures that InitializeSettings looks for do
  // not exist. The failure has to end in the log, and the haptics switch must still work
  // afterwards.
  engine::GameObject* bare = engine::GameObject::Create("BareSwitch");
  settings->soundImage = bare->AddComponent<engine::Image>();
  settings->InitializeSettings();
  EXPECT_TRUE(log().Contains("=>InitializeSettings"));
  EXPECT_TRUE(Press(b::kHapticToggle));
  EXPECT_FALSE(GameConstants::Instance().Haptics);
}

}  // namespace
}  // namespace economy_test
