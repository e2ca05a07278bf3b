// Sound through the Web Audio API: the frame's AudioCommands go to the tone synthesiser, whose
// samples an audio worklet node (app/web/audio_worklet.js) asks for ahead of time; they are mixed
// on the page's main thread, where the synthesiser lives. Browsers let a page start
// sound only after the player touched, clicked or typed: the context is made suspended on the
// second frame (Submit), so that the gesture only has to let it run (Unlock). Sounds asked for
// before that are dropped, as they would play late, except loops (music), which start at the
// unlock as they stand then. Muted from the start: no context. No Web Audio: one warning,
// silence.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "backend/common/tone_synth.h"
#include "engine/render_list.h"

namespace backend {

class WebAudio {
 public:
  WebAudio() = default;
  ~WebAudio();
  WebAudio(const WebAudio&) = delete;
  WebAudio& operator=(const WebAudio&) = delete;

  // Makes the audio context (once), suspended; Submit calls it on the second frame.
  void Open();
  // From a user gesture: lets the context run, making it first if no frame has yet.
  void Unlock();
  bool started() const { return unlocked_; }

  void Submit(const std::vector<engine::AudioCommand>& commands);
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  // The tab hidden: the context is suspended, so sound stops at once; shown: it runs again.
  void SetPaused(bool paused);

  // For the node's requests: `frames` interleaved stereo samples.
  void Mix(float* out, int frames);

 private:
  std::unique_ptr<ToneSynth> synth_;
  // Before the unlock: the loops playing, by source, and whether each is paused.
  std::map<uint64_t, std::pair<engine::AudioCommand, bool>> loops_;
  bool muted_ = false;
  bool paused_ = false;
  bool failed_ = false;
  bool unlocked_ = false;
  int submits_ = 0;
};

}  // namespace backend
