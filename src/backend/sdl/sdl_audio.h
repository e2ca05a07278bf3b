// The audio device: plays the frame's AudioCommands through the tone synthesiser. Opening the
// device may fail (no sound card, a server that refuses us); that is logged once and every call
// after it does nothing, so the game plays on silently.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "backend/common/tone_synth.h"
#include "engine/render_list.h"

namespace backend {

class SdlAudio {
 public:
  SdlAudio() = default;
  ~SdlAudio() { Close(); }
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Needs SDL's audio subsystem initialised (or initialises it). False when there is no device.
  bool Open();
  void Close();
  bool isOpen() const { return device_ != 0; }

  void Submit(const std::vector<engine::AudioCommand>& commands);
  void SetMuted(bool muted);
  // Halts the device while the window is minimised, so sound stops at once.
  void SetPaused(bool paused);

 private:
  static void Callback(void* self, uint8_t* stream, int bytes);
  uint32_t device_ = 0;
  std::unique_ptr<ToneSynth> synth_;  // made at Open, for the device's rate
  bool muted_ = false;
};

}  // namespace backend
