/*
 * Each source keeps its own model of what is sounding: a main clip with a position, and a fixed
 * array of one-shots with the seconds each has left. Requests change that model and go through
 * Send, which queues a command for the backend and records the same command in MediaSystem.
 * Nothing comes back from the backend, so isPlaying rests on Update counting the clocks down each
 * frame. AudioRecorder reads the record that Send fills.
 */
#include "engine/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/media_system.h"
#include "engine/time.h"

namespace engine {

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, float lengthSeconds) {
  return std::make_shared<AudioClip>(std::move(name), lengthSeconds);
}

AudioClip::AudioClip(std::string name, float lengthSeconds) : name_(std::move(name)) {
  // The negated comparison also catches NaN, for which every ordering test is false; infinity
  // passes it and needs its own test.
  if (!(lengthSeconds >= 0.0f) || std::isinf(lengthSeconds)) {
    Debug::LogWarning("Audio clip '" + name_ + "' has no usable length; it is taken as 0 s.");
    lengthSeconds = 0.0f;
  }
  length_ = lengthSeconds;
}

// ---------------------------------------------------------------- AudioSource

void AudioSource::Awake() {
  // A copy of a sounding source starts silent.
  playing_ = paused_ = false;
  time_ = 0.0f;
  // Entries past the count are never read, so resetting the count is enough to drop the one-shots.
  oneShotCount_ = 0;
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  // Must come before the resets below, because Sounding() reads the fields they clear.
  if (Sounding()) Send(AudioCommand::Action::Stop, clip.get(), 1.0f);
  playing_ = paused_ = false;
  time_ = 0.0f;
  oneShotCount_ = 0;
}

void AudioSource::Send(AudioCommand::Action action, const AudioClip* with, float volumeScale) {
  AudioCommand c;
  c.action = action;
  c.source = GetInstanceID();
  if (with) c.clip = with->name();
  // The product is clamped, not its factors: volume 0.5 with scale 3 is sent as 1.
  c.volume = mute ? 0.0f : Mathf::Clamp01(volume * volumeScale);
  c.pitch = pitch;
  // A one-shot is never sent as looping, even from a source whose loop is set.
  c.loop = action == AudioCommand::Action::Play && loop;
  MediaSystem& media = MediaSystem::Get();
  media.pendingAudio.push_back(c);
  media.RecordAudio(name(), c);
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("Audio source on '" + name() + "' is disabled and cannot play.");
    return;
  }
  if (!clip) {
    Debug::LogWarning("Audio source on '" + name() + "' has no clip to play.");
    return;
  }
  playing_ = true;
  paused_ = false;
  time_ = 0.0f;
  startFrame_ = Time::frameCount();
  Send(AudioCommand::Action::Play, clip.get(), 1.0f);
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
  if (!oneShot) {
    Debug::LogWarning("Audio source on '" + name() +
                      "' was asked to play a one-shot without a clip.");
    return;
  }
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("Audio source on '" + name() + "' is disabled and cannot play.");
    return;
  }
  float speed = std::abs(pitch);
  // Stored in real seconds at the current pitch: 3 s at pitch 2 leaves 1.5. Pitch 0 gives
  // infinity, so the entry stays until it is stopped or displaced.
  float seconds = speed > 0 ? oneShot->length() / speed : INFINITY;
  // Past the limit the one-shot closest to its end gives way (it is nearly silent anyway).
  int slot = oneShotCount_;
  if (slot == kMaxOneShots) {
    slot = 0;
    for (int i = 1; i < kMaxOneShots; ++i)
      if (oneShots_[i].remaining < oneShots_[slot].remaining) slot = i;
  } else {
    ++oneShotCount_;
  }
  oneShots_[slot] = {seconds, Time::frameCount()};
  Send(AudioCommand::Action::PlayOneShot, oneShot.get(), volumeScale);
}

void AudioSource::Stop() {
  if (Sounding()) Send(AudioCommand::Action::Stop, clip.get(), 1.0f);
  playing_ = paused_ = false;
  time_ = 0.0f;
  oneShotCount_ = 0;
}

void AudioSource::Pause() {
  if (!Sounding() || paused_) return;
  paused_ = true;
  Send(AudioCommand::Action::Pause, clip.get(), 1.0f);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  Send(AudioCommand::Action::Resume, clip.get(), 1.0f);
}

bool AudioSource::isPlaying() const {
  return Sounding() && !paused_;
}

void AudioSource::Update() {
  if (paused_ || !Sounding()) return;
  uint64_t frame = Time::frameCount();
  float dt = Time::unscaledDeltaTime() * std::abs(pitch);
  // What started this frame starts counting next frame.
  if (playing_ && frame != startFrame_) {
    float length = clip ? clip->length() : 0.0f;
    time_ += dt;
    if (time_ >= length) {
      if (loop && length > 0.0f) {
        // Keeps the overshoot so that the loop does not drift: 4.5 s into a 2 s clip becomes 0.5.
        time_ = std::fmod(time_, length);
      } else {
        playing_ = false;
        time_ = 0.0f;
      }
    }
  }
  // One-shots were divided by pitch when they started, so they count plain real time and later
  // pitch changes do not affect them.
  float realDt = Time::unscaledDeltaTime();
  for (int i = 0; i < oneShotCount_;) {
    OneShot& s = oneShots_[i];
    if (s.frame != frame) s.remaining -= realDt;
    if (s.remaining <= 0.0f) {
      // The last entry fills the gap. The index stays put, because the moved entry has not been
      // counted down this frame.
      s = oneShots_[--oneShotCount_];
      continue;
    }
    ++i;
  }
}

// ---------------------------------------------------------------- record

const std::vector<AudioRecord>& AudioRecorder::records() {
  return MediaSystem::Get().audioRecord;
}

void AudioRecorder::Clear() {
  MediaSystem::Get().audioRecord.clear();
}

int AudioRecorder::Count(AudioCommand::Action action, std::string_view clip) {
  int n = 0;
  for (const auto& r : records())
    if (r.command.action == action && (clip.empty() || r.command.clip == clip)) ++n;
  return n;
}

}  // namespace engine
