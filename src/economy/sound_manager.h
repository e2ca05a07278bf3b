// The game's one sound player: a single instance that survives scene loads, plays every sound
// effect through PlaySource1 while sound is on, and holds the music source. Copies placed in
// later scenes remove themselves when they wake.
#pragma once

#include "platform/engine.h"

namespace game {

class SoundManager : public engine::Component {
 public:
  static engine::Ref<SoundManager> Instance;

  engine::Ref<engine::AudioSource> EffectsSource1;
  engine::Ref<engine::AudioSource> MusicSource;

  engine::AudioClipPtr s_newCellAdd;
  engine::AudioClipPtr s_levelComplete;
  engine::AudioClipPtr winCoinReward;
  engine::AudioClipPtr s_hurdle;
  engine::AudioClipPtr s_rocketlaunch;
  engine::AudioClipPtr s_newCellRemove;
  engine::AudioClipPtr s_rocketFill;

  // Plays `clip` once over whatever the effects source is playing, only while the game state's
  // sound switch is on; nothing for a missing clip. The music is never touched.
  void PlaySource1(const engine::AudioClipPtr& clip);
  void StopMusic();
  void PauseMusic();
  void ResumeMusic();

  // PlaySource1 on the surviving instance with one of its clips, when there is one.
  static void Play(engine::AudioClipPtr SoundManager::*clip);

  void Awake() override;
  void OnDestroy() override;

  static void ResetStatics() { Instance = nullptr; }
};

}  // namespace game
