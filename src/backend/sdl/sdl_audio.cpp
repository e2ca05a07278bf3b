/*
 * Owns one SDL output device and the synthesiser that its callback takes samples from. The
 * callback runs on SDL's audio thread, so Submit and SetMuted hold the device lock while they
 * touch the synthesiser. Open makes the synthesiser before the device that uses it.
 */
#include "backend/sdl/sdl_audio.h"

#include <SDL.h>

#include <string>

#include "engine/log.h"

namespace backend {

bool SdlAudio::Open() {
  if (device_) return true;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    engine::Debug::LogWarning(std::string("No audio: ") + SDL_GetError() + ". Playing silently.");
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  synth_ = std::make_unique<ToneSynth>(want.freq);
  // Just the rate may differ from the request; SDL converts the rest, so Callback can count on
  // stereo floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) {
    engine::Debug::LogWarning(std::string("The audio device did not open: ") + SDL_GetError() +
                              ". Playing silently.");
    synth_.reset();
    return false;
  }
  if (have.freq != want.freq) {
    // The callback is not running yet (the device starts paused), so swapping is safe.
    synth_ = std::make_unique<ToneSynth>(have.freq);
  }
  // A mute chosen before Open was kept in muted_ alone and takes effect here.
  synth_->SetMuted(muted_);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Close() {
  // Closing waits for a running callback to end, so the synthesiser must be freed after it.
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  synth_.reset();
}

void SdlAudio::Callback(void* self, uint8_t* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  // A stereo frame is two 4-byte floats: 8192 bytes make 1024 frames.
  audio->synth_->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

void SdlAudio::Submit(const std::vector<engine::AudioCommand>& commands) {
  if (!device_ || commands.empty()) return;
  SDL_LockAudioDevice(device_);
  for (const engine::AudioCommand& c : commands) synth_->Apply(c);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::SetMuted(bool muted) {
  muted_ = muted;
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  synth_->SetMuted(muted);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::SetPaused(bool paused) {
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace backend
