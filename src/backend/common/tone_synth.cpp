#include "backend/common/tone_synth.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace backend {

namespace {

uint32_t Hash(std::string_view text) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

bool Contains(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool same = true;
    for (size_t k = 0; k < word.size() && same; ++k) {
      char c = text[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == word[k];
    }
    if (same) return true;
  }
  return false;
}

float Oscillator(Wave wave, double phase, uint32_t& noise) {
  constexpr double kTau = 6.283185307179586;
  switch (wave) {
    case Wave::Noise:
      // A cheap generator; its hiss does not need to be good, only to be the same every time.
      noise = noise * 1664525u + 1013904223u;
      return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
    case Wave::Sine:
      return static_cast<float>(std::sin(kTau * phase));
    case Wave::Triangle:
      return static_cast<float>(4.0 * std::abs(phase - 0.5) - 1.0);
    case Wave::Square:
      return phase < 0.5 ? 0.6f : -0.6f;  // quieter: squares sound louder
  }
  return 0.0f;
}

// The game's own clips.
struct Named {
  std::string_view clip;
  ToneRecipe recipe;
};

ToneRecipe Notes(Wave wave, float frequency, std::initializer_list<int8_t> steps, float seconds,
                 float gain, float slide = 1.0f) {
  ToneRecipe r;
  r.wave = wave;
  r.frequency = frequency;
  r.notes = 0;
  for (int8_t step : steps) r.steps[static_cast<size_t>(r.notes++)] = step;
  r.noteSeconds = seconds;
  r.gain = gain;
  r.slide = slide;
  r.decay = 1.5f;  // fuller than the made-up tones: these carry the game's feel
  return r;
}

const Named* FindNamed(std::string_view clip) {
  static const Named kNamed[] = {
      // A cell lights up: a short bright blip that rises.
      {"cell_add", Notes(Wave::Sine, 1046.5f, {0}, 0.09f, 0.9f, 1.35f)},
      // A battery joins the chain: two notes up a fifth.
      {"battery_join", Notes(Wave::Triangle, 659.3f, {0, 7}, 0.1f, 1.0f)},
      // Gates: three notes up a major chord, or down a minor one.
      {"gate_up", Notes(Wave::Square, 523.3f, {0, 4, 7}, 0.08f, 0.75f)},
      {"gate_down", Notes(Wave::Triangle, 587.3f, {0, -3, -7}, 0.09f, 1.0f)},
      // An obstacle: a low thud that falls.
      {"hurdle", Notes(Wave::Square, 196.0f, {0}, 0.18f, 0.9f, 0.5f)},
      // The pour: each battery a rising sweep into the rocket.
      {"rocket_fill", Notes(Wave::Sine, 330.0f, {0}, 0.3f, 0.9f, 2.5f)},
      // The launch: a long hiss of thrust.
      {"rocket_launch", Notes(Wave::Noise, 1.0f, {0}, 1.4f, 0.5f)},
      // The payout: a coin's two bright pings.
      {"coin_reward", Notes(Wave::Sine, 1318.5f, {0, 5}, 0.12f, 0.9f)},
      {"level_complete", Notes(Wave::Triangle, 523.3f, {0, 4, 7, 12}, 0.12f, 1.0f)},
      // A price the balance cannot pay: a low, short "uh-uh".
      {"short_of_coins", Notes(Wave::Square, 233.1f, {0, -1}, 0.11f, 0.7f)},
      {"cell_remove", Notes(Wave::Sine, 784.0f, {0}, 0.09f, 0.9f, 0.7f)},
  };
  for (const Named& n : kNamed)
    if (n.clip == clip) return &n;
  return nullptr;
}

}  // namespace

ToneRecipe RecipeFor(std::string_view clip) {
  if (const Named* named = FindNamed(clip)) return named->recipe;
  ToneRecipe r;
  uint32_t h = Hash(clip);
  if (Contains(clip, "music") || Contains(clip, "theme") || Contains(clip, "bgm")) {
    // A pentatonic arpeggio over two bars; the name picks the key and the order.
    static constexpr int8_t kPentatonic[] = {0, 2, 4, 7, 9, 12, 14, 16};
    r.wave = Wave::Triangle;
    r.frequency = 196.0f * std::pow(2.0f, static_cast<float>(h % 5) / 12.0f);
    r.notes = 16;
    for (int i = 0; i < r.notes; ++i)
      r.steps[static_cast<size_t>(i)] = kPentatonic[(h >> (i % 16)) % 8];
    r.noteSeconds = 0.22f;
    r.gain = 0.58f;
    return r;
  }
  r.wave = static_cast<Wave>(h % 3);  // tones only: the hiss is for the launch
  r.notes = 1 + static_cast<int>((h >> 2) % 3);
  r.frequency = 330.0f + static_cast<float>((h >> 4) % 40) * 18.0f;  // 330..1032 Hz
  r.noteSeconds = 0.06f + static_cast<float>((h >> 10) % 7) * 0.02f;
  static constexpr int8_t kIntervals[] = {3, 4, 5, 7, -5, 12};
  int step = 0;
  for (int i = 1; i < r.notes; ++i) {
    step += kIntervals[(h >> (13 + 3 * i)) % 6];
    r.steps[static_cast<size_t>(i)] = static_cast<int8_t>(step);
  }
  // Single notes slide up or down, which reads as "pick-up" or "hit".
  if (r.notes == 1) r.slide = ((h >> 20) & 1) ? 1.5f : 0.6f;
  r.gapSeconds = 0.25f;
  r.gain = r.wave == Wave::Sine ? 0.62f : 0.45f;
  return r;
}

ToneSynth::ToneSynth(int sampleRate) : sampleRate_(std::max(8000, sampleRate)) {}

ToneSynth::Voice* ToneSynth::FreeVoice() {
  Voice* oldest = nullptr;
  for (Voice& v : voices_) {
    if (!v.active) return &v;
    if (v.oneShot && (!oldest || v.started < oldest->started)) oldest = &v;
  }
  return oldest;  // null when every voice is a playing source: the new sound is dropped
}

void ToneSynth::Start(const engine::AudioCommand& command, bool oneShot) {
  Voice* v = FreeVoice();
  if (!v) return;
  *v = Voice{};
  v->active = true;
  v->oneShot = oneShot;
  v->loop = !oneShot && command.loop;
  v->source = command.source;
  v->started = ++starts_;
  v->recipe = RecipeFor(command.clip);
  v->volume = std::isfinite(command.volume) ? std::clamp(command.volume, 0.0f, 1.0f) : 0.0f;
  v->pitch = std::isfinite(command.pitch) ? std::clamp(command.pitch, 0.1f, 4.0f) : 1.0f;
}

void ToneSynth::Apply(const engine::AudioCommand& command) {
  using Action = engine::AudioCommand::Action;
  switch (command.action) {
    case Action::Play:
      if (command.clip.empty()) return;
      // A source plays one clip at a time; its one-shots carry on.
      for (Voice& v : voices_)
        if (v.active && !v.oneShot && v.source == command.source) v.active = false;
      Start(command, false);
      break;
    case Action::PlayOneShot:
      if (!command.clip.empty()) Start(command, true);
      break;
    case Action::Stop:
      for (Voice& v : voices_)
        if (v.active && v.source == command.source) v.active = false;
      break;
    case Action::Pause:
    case Action::Resume:
      for (Voice& v : voices_)
        if (v.active && !v.oneShot && v.source == command.source)
          v.paused = command.action == Action::Pause;
      break;
  }
}

void ToneSynth::StopAll() {
  for (Voice& v : voices_) v.active = false;
}

int ToneSynth::activeVoices() const {
  int n = 0;
  for (const Voice& v : voices_) n += v.active ? 1 : 0;
  return n;
}

void ToneSynth::Mix(float* out, int frames) {
  std::fill(out, out + static_cast<ptrdiff_t>(frames) * 2, 0.0f);
  const double dt = 1.0 / sampleRate_;
  for (Voice& v : voices_) {
    if (!v.active || v.paused) continue;
    const ToneRecipe& r = v.recipe;
    const double length = r.totalSeconds();
    const double period = length + (v.loop ? r.gapSeconds : 0.0);
    for (int i = 0; i < frames; ++i) {
      if (v.time >= period) {
        if (!v.loop) {
          v.active = false;
          break;
        }
        v.time -= period;
      }
      float sample = 0.0f;
      if (v.time < length) {
        int note = std::min(r.notes - 1, static_cast<int>(v.time / r.noteSeconds));
        double inNote = v.time - note * static_cast<double>(r.noteSeconds);
        double progress = inNote / r.noteSeconds;
        double freq = r.frequency * std::pow(2.0, r.steps[static_cast<size_t>(note)] / 12.0) *
                      (1.0 + (r.slide - 1.0) * progress) * v.pitch;
        v.phase += freq * dt;
        v.phase -= std::floor(v.phase);
        // 4 ms attack, then an exponential fall to silence at the end of the note.
        double attack = std::min(1.0, inNote / 0.004);
        double envelope = attack * std::exp(-r.decay * progress) * (1.0 - progress);
        // The hiss swells and dies away instead of plucking.
        if (r.wave == Wave::Noise) envelope = attack * std::sin(3.14159265 * progress);
        sample =
            Oscillator(r.wave, v.phase, v.noise) * static_cast<float>(envelope) * r.gain * v.volume;
      }
      v.time += dt;
      if (!muted_) {
        out[2 * i] += sample;
        out[2 * i + 1] += sample;
      }
    }
  }
  // A soft limit keeps many voices at once from clipping harshly.
  for (int i = 0; i < frames * 2; ++i) out[i] = std::tanh(out[i]);
}

}  // namespace backend
