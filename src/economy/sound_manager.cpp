/*
 * Sends effect requests from anywhere in the game to one player and settles the music afresh on
 * each Update. Awake decides which copy holds Instance and hands LevelSounds a callback, so level
 * code can ask for a sound without touching this class. That callback goes through the static
 * Play, which ends in PlaySource1. The music calls set or clear musicHeld_, and KeepMusic then
 * brings the source in line with it.
 */
#include "economy/sound_manager.h"

#include "engine/launch_statics.h"
#include "level/level_sounds.h"
#include "state/game_constants.h"

namespace game {

engine::Ref<SoundManager> SoundManager::Instance;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{
    [] { engine::LaunchStatics::Keep("SoundManager::Instance", SoundManager::Instance); }};
}  // namespace

void SoundManager::Awake() {
  // A later copy returns before the lines below, so it neither replaces Instance nor registers the
  // callback again.
  if (SoundManager* live = Instance.get(); live && live != this) {
    engine::Destroy(&gameObject());
    return;
  }
  Instance = this;
  engine::DontDestroyOnLoad(gameObject());
  // The level pieces play their sounds through here.
  LevelSounds::SetPlayer([](LevelSound sound) {
    switch (sound) {
      case LevelSound::NewCellAdd:
        Play(&SoundManager::s_newCellAdd);
        break;
      case LevelSound::Hurdle:
        Play(&SoundManager::s_hurdle);
        break;
      case LevelSound::BatteryJoin:
        Play(&SoundManager::s_batteryJoin);
        break;
      case LevelSound::GateUp:
        Play(&SoundManager::s_gateUp);
        break;
      case LevelSound::GateDown:
        Play(&SoundManager::s_gateDown);
        break;
    }
  });
}

// Discarded copies come through here too; the test keeps them from clearing the survivor's
// registration.
void SoundManager::OnDestroy() {
  if (Instance.get() == this) Instance = nullptr;
}

void SoundManager::PlaySource1(const engine::AudioClipPtr& clip) {
  if (!GameConstants::Instance().Sound || !clip) return;
  engine::AudioSource* source = EffectsSource1.get();
  if (!source) return;
  source->clip = clip;
  source->PlayOneShot(clip);
}

void SoundManager::Play(engine::AudioClipPtr SoundManager::*clip) {
  if (SoundManager* sm = Instance.get()) sm->PlaySource1(sm->*clip);
}

void SoundManager::StopMusic() {
  // Without the flag the next Update would find the music wanted and start it again.
  musicHeld_ = true;
  if (engine::AudioSource* music = MusicSource.get()) music->Stop();
}

void SoundManager::PauseMusic() {
  musicHeld_ = true;
  if (engine::AudioSource* music = MusicSource.get()) music->Pause();
}

void SoundManager::ResumeMusic() {
  musicHeld_ = false;
  KeepMusic();
}

void SoundManager::Update() {
  KeepMusic();
}

void SoundManager::KeepMusic() {
  engine::AudioSource* music = MusicSource.get();
  if (!music || !music->clip || !music->isActiveAndEnabled()) return;
  const bool wanted = !musicHeld_ && GameConstants::Instance().Sound &&
                      engine::Application::isFocused() && !engine::Application::isPaused();
  if (wanted) {
    // Paused is tested first so that held music carries on; Play is left for a source that is
    // neither paused nor playing.
    if (music->isPaused()) {
      music->UnPause();
    } else if (!music->isPlaying()) {
      music->loop = true;
      music->Play();
    }
  } else if (music->isPlaying()) {
    music->Pause();
  }
}

}  // namespace game
