#include "backend/common/tone_synth.h"

#include <algorithm>
#include <cmath>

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

float Oscillator(Wave wave, double phase) {
  constexpr double kTau = 6.283185307179586;
  switch (wave) {
    case Wave::Sine:
      return static_cast<float>(std::sin(kTau * phase));
    case Wave::Triangle:
      return static_cast<float>(4.0 * std::abs(phase - 0.5) - 1.0);
    case Wave::Square:
      return phase < 0.5 ? 0.6f : -0.6f;  // quieter: squares sound louder
  }
  return 0.0f;
}

}  // namespace

ToneRecipe RecipeFor(std::string_view clip) {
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
    r.gain = 0.22f;
    return r;
  }
  r.wave = static_cast<Wave>(h % 3);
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
  r.gain = r.wave == Wave::Sine ? 0.5f : 0.35f;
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
        double envelope = attack * std::exp(-4.0 * progress) * (1.0 - progress);
        sample = Oscillator(r.wave, v.phase) * static_cast<float>(envelope) * r.gain * v.volume;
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
