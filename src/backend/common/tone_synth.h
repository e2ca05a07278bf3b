// Sounds without sound files: every clip name maps to a short synthesised tone (one to three
// notes with a plucky envelope), and clips that loop and name music become a gentle arpeggio.
// The game's own clips have recipes of their own (each pick-up, gate, pour, launch and payout
// sounds like itself); any other name is made from the name, so the same name always gives the
// same sound, and different names usually sound different.
//
// Levels, as a phone game's: the music about -20 dBFS RMS, effects over it, and a soft limit at
// the end so that many at once never clip.
//
// Pure code with no device: the audio device's callback calls Mix under the device lock, the
// main thread calls Apply between frames. Nothing allocates after construction (voices sit in
// a fixed pool; when it is full the oldest one-shot makes room).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/render_list.h"

namespace backend {

enum class Wave : uint8_t { Sine, Triangle, Square, Noise };

struct ToneRecipe {
  Wave wave = Wave::Sine;
  float frequency = 440.0f;  // first note, Hz
  float slide = 1.0f;        // frequency multiplier reached by the end of each note
  int notes = 1;
  std::array<int8_t, 16> steps{};  // semitones above `frequency`, per note
  float noteSeconds = 0.12f;
  float gapSeconds = 0.0f;  // silence before a looping recipe repeats
  float gain = 0.5f;
  // How fast a note dies away: its envelope falls as e^(-decay x) (1 - x) over the note.
  float decay = 4.0f;
  float totalSeconds() const { return static_cast<float>(notes) * noteSeconds; }
};

// The recipe for `clip`. Names containing "music", "theme" or "bgm" get the looping tune.
ToneRecipe RecipeFor(std::string_view clip);

class ToneSynth {
 public:
  static constexpr int kMaxVoices = 32;

  explicit ToneSynth(int sampleRate = 48000);

  void Apply(const engine::AudioCommand& command);
  // Writes `frames` interleaved stereo samples (overwrites `out`).
  void Mix(float* out, int frames);
  void StopAll();
  void SetMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }
  int activeVoices() const;
  int sampleRate() const { return sampleRate_; }

 private:
  struct Voice {
    bool active = false;
    bool paused = false;
    bool loop = false;
    bool oneShot = false;
    uint64_t source = 0;
    uint64_t started = 0;  // start order, to find the oldest
    ToneRecipe recipe;
    double time = 0;   // seconds into the recipe
    double phase = 0;  // 0..1
    float volume = 1, pitch = 1;
    uint32_t noise = 22222;  // the hiss's generator
  };
  Voice* FreeVoice();
  void Start(const engine::AudioCommand& command, bool oneShot);

  int sampleRate_;
  bool muted_ = false;
  uint64_t starts_ = 0;
  std::array<Voice, kMaxVoices> voices_{};
};

}  // namespace backend
