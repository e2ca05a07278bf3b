// The game's one sound player: a single instance that survives scene loads, plays every sound
// effect through PlaySource1 while sound is on, and loops the music from the game scene on (it
// lives there and stays through the restart and idle scenes). Copies placed in later scenes
// remove themselves when they wake.
//
// The music plays while sound is on and the game has the screen: switching sound off, losing
// focus (another app, a full-screen advert) or a pause holds it, and it carries on from where it
// was when all of them clear. StopMusic and PauseMusic hold it too, until ResumeMusic.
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
  // Ours: a press on a price the balance cannot pay, a battery joining the chain, and the two
  // kinds of gate.
  engine::AudioClipPtr s_shortOfCoins;
  engine::AudioClipPtr s_batteryJoin;
  engine::AudioClipPtr s_gateUp;
  engine::AudioClipPtr s_gateDown;

  // Plays `clip` once over whatever the effects source is playing, only while the game state's
  // sound switch is on; nothing for a missing clip. The music is never touched.
  void PlaySource1(const engine::AudioClipPtr& clip);
  void StopMusic();
  void PauseMusic();
  void ResumeMusic();

  // PlaySource1 on the surviving instance with one of its clips, when there is one.
  static void Play(engine::AudioClipPtr SoundManager::*clip);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Starts, holds or carries on the music as the rules above say.
  void KeepMusic();
  bool musicHeld_ = false;  // by StopMusic or PauseMusic
};

}  // namespace game
