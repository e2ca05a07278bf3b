/*
 * Drives the tone synthesiser with engine audio commands and judges it by what it mixes and by how
 * many voices stay active. No audio device or real clock is involved: sound time passes only when
 * a test mixes samples, so commands given back to back all take effect at the same instant. The
 * recipe tests check that clip names map to repeatable, short and sufficiently different sounds.
 */
#include "backend/common/tone_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace {

using backend::RecipeFor;
using backend::ToneSynth;
using Action = engine::AudioCommand::Action;

constexpr int kRate = 8000;

engine::AudioCommand Cmd(Action action, uint64_t source, std::string clip = {}, bool loop = false,
                         float volume = 1.0f) {
  engine::AudioCommand c;
  c.action = action;
  c.source = source;
  c.clip = std::move(clip);
  c.loop = loop;
  c.volume = volume;
  return c;
}

// Peak level of the next `seconds` of sound.
float Peak(ToneSynth& synth, double seconds) {
  // Two floats are allotted per frame and Mix is given the frame count, so 0.05 s at kRate is 400
  // frames in 800 floats. Mixing also moves the synth on by that time, which is why some tests
  // call this and ignore the result. Each sample is checked to be finite and within -1 to 1.
  std::vector<float> buffer(static_cast<size_t>(seconds * kRate) * 2);
  synth.Mix(buffer.data(), static_cast<int>(buffer.size() / 2));
  float peak = 0;
  for (float s : buffer) {
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_LE(std::abs(s), 1.0f);
    peak = std::max(peak, std::abs(s));
  }
  return peak;
}

TEST(ToneSynth, AOneShotSoundsThenEnds) {
  ToneSynth synth(kRate);
  synth.Apply(Cmd(Action::PlayOneShot, 7, "coin_pickup"));
  EXPECT_EQ(synth.activeVoices(), 1);
  EXPECT_GT(Peak(synth, 0.05), 0.05f);
  // Called only to run past the end of the recipe; the extra 0.1 s leaves room for rounding before
  // the voice is expected to be gone.
  Peak(synth, RecipeFor("coin_pickup").totalSeconds() + 0.1);
  EXPECT_EQ(synth.activeVoices(), 0);
  EXPECT_EQ(Peak(synth, 0.05), 0.0f);
}

TEST(ToneSynth, ALoopingSourcePlaysOnUntilStoppedAndPauses) {
  ToneSynth synth(kRate);
  synth.Apply(Cmd(Action::Play, 1, "music_theme", true));
  // Two and a half lengths of the clip: a voice that did not loop would have ended by now.
  Peak(synth, RecipeFor("music_theme").totalSeconds() * 2.5);
  EXPECT_EQ(synth.activeVoices(), 1);
  EXPECT_GT(Peak(synth, 0.3), 0.01f);
  synth.Apply(Cmd(Action::Pause, 1));
  EXPECT_EQ(Peak(synth, 0.3), 0.0f);
  synth.Apply(Cmd(Action::Resume, 1));
  EXPECT_GT(Peak(synth, 0.3), 0.01f);
  synth.Apply(Cmd(Action::Stop, 1));
  EXPECT_EQ(synth.activeVoices(), 0);
}

TEST(ToneSynth, PlayReplacesTheSourcesClipButKeepsItsOneShots) {
  ToneSynth synth(kRate);
  synth.Apply(Cmd(Action::Play, 1, "engine_hum", true));
  synth.Apply(Cmd(Action::PlayOneShot, 1, "click"));
  synth.Apply(Cmd(Action::Play, 1, "music_theme", true));
  // Nothing has been mixed, so the click cannot have run out: the two voices are the click and the
  // new music, with the hum replaced.
  EXPECT_EQ(synth.activeVoices(), 2);
  synth.Apply(Cmd(Action::Play, 1, ""));  // nothing to play: ignored
  EXPECT_EQ(synth.activeVoices(), 2);
}

TEST(ToneSynth, MutedIsSilentAndOddVolumesAreSafe) {
  ToneSynth synth(kRate);
  synth.SetMuted(true);
  synth.Apply(Cmd(Action::PlayOneShot, 1, "win"));
  EXPECT_EQ(Peak(synth, 0.1), 0.0f);
  synth.SetMuted(false);
  // Clears the clip started while muted, so the peak below can come only from the two odd volumes.
  synth.StopAll();
  synth.Apply(Cmd(Action::PlayOneShot, 1, "win", false, NAN));
  synth.Apply(Cmd(Action::PlayOneShot, 1, "lose", false, 1e9f));
  EXPECT_GT(Peak(synth, 0.1), 0.0f);  // the huge one clamps to full volume, NaN to silence
}

TEST(ToneSynth, AFullPoolDropsTheOldestOneShot) {
  ToneSynth synth(kRate);
  // No mixing happens between the commands, so no click ends by itself and the count must be held
  // down by the pool's limit.
  for (int i = 0; i < ToneSynth::kMaxVoices + 10; ++i)
    synth.Apply(Cmd(Action::PlayOneShot, 1, "click"));
  EXPECT_EQ(synth.activeVoices(), ToneSynth::kMaxVoices);
}

TEST(ToneSynth, NamesGiveStableAndMostlyDistinctSounds) {
  const char* names[] = {
      "click", "coin_pickup", "battery_charge", "battery_drain", "gate_plus", "gate_minus",
      "hit",   "win",         "lose",           "upgrade",       "launch",    "button"};
  std::set<std::tuple<int, int, int, int>> distinct;
  for (const char* n : names) {
    auto a = RecipeFor(n), b = RecipeFor(n);
    EXPECT_EQ(a.frequency, b.frequency);
    EXPECT_EQ(a.notes, b.notes);
    EXPECT_GT(a.totalSeconds(), 0.0f);
    EXPECT_LT(a.totalSeconds(), 1.0f);  // effects stay short
    // Fractions are cut off, so sounds that differ by less than one unit of frequency or a
    // millisecond of note length count as the same. Of the twelve names, at most two may be lost
    // to such matches.
    distinct.insert({static_cast<int>(a.frequency), a.notes, static_cast<int>(a.wave),
                     static_cast<int>(a.noteSeconds * 1000)});
  }
  EXPECT_GE(distinct.size(), 10u);
  EXPECT_EQ(RecipeFor("Music_Level").notes, 16);
}

}  // namespace

namespace {

// The game's own clips each sound like themselves: no two share a recipe, each is short, and
// each sounds (the launch's hiss included).
TEST(ToneSynth, EachOfTheGamesSoundsHasARecipeOfItsOwn) {
  const char* clips[] = {"cell_add",    "battery_join",   "gate_up",       "gate_down",
                         "hurdle",      "rocket_fill",    "rocket_launch", "coin_reward",
                         "cell_remove", "short_of_coins", "level_complete"};
  std::set<std::tuple<int, int, int, int>> distinct;
  for (const char* clip : clips) {
    const backend::ToneRecipe r = RecipeFor(clip);
    distinct.insert({static_cast<int>(r.frequency), r.notes, static_cast<int>(r.wave),
                     static_cast<int>(r.slide * 100)});
    EXPECT_LT(r.totalSeconds(), 1.5f) << clip;
    // A fresh synth for each clip keeps the tail of the one before from lifting this peak.
    ToneSynth synth(kRate);
    synth.Apply(Cmd(Action::PlayOneShot, 1, clip));
    EXPECT_GT(Peak(synth, r.totalSeconds()), 0.1f) << clip;
  }
  // The set drops repeats, so one shared recipe makes it smaller than the clip list.
  EXPECT_EQ(distinct.size(), std::size(clips));
}

}  // namespace
