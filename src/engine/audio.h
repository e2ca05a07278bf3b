// Sound as the game sees it: clips and sources. There is no mixer here; every request a source
// makes becomes an AudioCommand in the frame's render list (a desktop backend plays it) and an
// entry in the launch's audio record (tests and bots read it). Sources keep their own playback
// clock, so isPlaying is true for exactly as long as the clip would sound.
//
// What callers may rely on:
//  - Playback runs on real (unscaled) time times |pitch|: the game's time scale does not slow
//    sound. A clip that is not looped ends by itself after length / |pitch| seconds.
//  - Play() restarts the source's clip; PlayOneShot(clip) plays a clip over whatever the source
//    is playing and leaves its clip alone; Stop() silences both. isPlaying covers both, and is
//    false while paused.
//  - A source that is disabled or whose object goes inactive stops (a Stop command is sent if
//    anything was sounding). Playing a disabled source is refused with a log line.
//  - A muted source still plays (and keeps time); its commands carry volume 0.
//  - playOnAwake plays the clip each time the source becomes enabled, if it has one.
//  - The record keeps the last few thousand requests of the launch.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"
#include "engine/render_list.h"

namespace engine {

class AudioClip {
 public:
  // `name` is the clip id the backend plays (a file under assets/audio or a generated tone).
  // A length that is negative or not a number is logged and taken as 0.
  static std::shared_ptr<AudioClip> Create(std::string name, float lengthSeconds);
  AudioClip(std::string name, float lengthSeconds);
  const std::string& name() const { return name_; }
  float length() const { return length_; }

 private:
  std::string name_;
  float length_ = 0.0f;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  float volume = 1.0f;  // clamped to [0, 1] when sent
  float pitch = 1.0f;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;

  void Play();
  void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  // Seconds into the source's own clip.
  float time() const { return time_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  static constexpr int kMaxOneShots = 8;
  struct OneShot {
    float remaining = 0;
    uint64_t frame = 0;
  };
  bool Sounding() const { return playing_ || oneShotCount_ > 0; }
  void Send(AudioCommand::Action action, const AudioClip* with, float volumeScale);

  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0.0f;
  uint64_t startFrame_ = 0;
  std::array<OneShot, kMaxOneShots> oneShots_{};
  int oneShotCount_ = 0;
};

// One request, as it was made.
struct AudioRecord {
  uint64_t frame = 0;  // Time::frameCount() when it was made
  float time = 0.0f;   // Time::time() (game seconds) when it was made
  std::string source;  // name of the source's object
  AudioCommand command;
};

class AudioRecorder {
 public:
  static const std::vector<AudioRecord>& records();
  static void Clear();
  // Requests of `action` for `clip` (any clip when empty) still in the record.
  static int Count(AudioCommand::Action action, std::string_view clip = {});
};

}  // namespace engine
