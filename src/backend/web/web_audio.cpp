/*
 * Plays the engine's audio commands on a web page by mixing them in a ToneSynth. Until Unlock,
 * Submit only keeps the current loop of each source; Unlock then opens the context, makes the
 * synth at the context's sample rate and replays those loops. From then on Submit feeds the synth
 * directly, and the node's callback goes through voltlift_audio_mix into Mix, which fills gBuffer
 * for the script to split into left and right. If opening fails, failed_ stays set and commands
 * are dropped.
 */
#include "backend/web/web_audio.h"

#include <emscripten.h>

#include "engine/log.h"

// clang-format off
// Makes the context and a stereo script processor node that asks `mix` for its samples. Returns
// the sample rate, or 0 when the browser has no Web Audio.
EM_JS(int, voltlift_audio_open, (void* audio, void* buffer, int frames), {
  try {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context = new Context();
    var node = context.createScriptProcessor(frames, 0, 2);
    node.onaudioprocess = function(event) {
      var out = event.outputBuffer;
      var n = out.length;
      Module._voltlift_audio_mix(audio, buffer, n);
      // HEAPF32 counts floats, so the byte address is divided by 4: 4096 becomes index 1024. The
      // view is made anew after each mix, since a heap that grows replaces HEAPF32.
      var samples = HEAPF32.subarray(buffer >> 2, (buffer >> 2) + 2 * n);
      var left = out.getChannelData(0), right = out.getChannelData(1);
      for (var i = 0; i < n; ++i) {
        left[i] = samples[2 * i];
        right[i] = samples[2 * i + 1];
      }
    };
    node.connect(context.destination);
    Module.voltliftAudio = {context: context, node: node};
    context.resume();
    return context.sampleRate | 0;
  } catch (e) {
    console.warn('Web Audio: ' + e);
    return 0;
  }
});

EM_JS(void, voltlift_audio_run, (int run), {
  var audio = Module.voltliftAudio;
  if (!audio) return;
  try {
    if (run) audio.context.resume(); else audio.context.suspend();
  } catch (e) {
  }
});

EM_JS(void, voltlift_audio_close, (), {
  var audio = Module.voltliftAudio;
  if (!audio) return;
  try {
    audio.node.disconnect();
    audio.context.close();
  } catch (e) {
  }
  Module.voltliftAudio = null;
});
// clang-format on

namespace {
constexpr int kFrames = 2048;
float gBuffer[kFrames * 2];
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void voltlift_audio_mix(void* audio, float* out, int frames) {
  // gBuffer holds kFrames stereo frames, so a longer request is cut to that.
  static_cast<backend::WebAudio*>(audio)->Mix(out, frames > kFrames ? kFrames : frames);
}

namespace backend {

WebAudio::~WebAudio() {
  if (synth_) voltlift_audio_close();
}

void WebAudio::Unlock() {
  // A later gesture only resumes the context, and not while paused; a failed opening is not tried
  // again.
  if (synth_ || failed_) {
    if (synth_ && !paused_) voltlift_audio_run(1);
    return;
  }
  int rate = voltlift_audio_open(this, gBuffer, kFrames);
  if (rate <= 0) {
    failed_ = true;
    engine::Debug::LogWarning("This browser offers no Web Audio; the game plays silently.");
    return;
  }
  synth_ = std::make_unique<ToneSynth>(rate);
  synth_->SetMuted(muted_);
  for (const auto& [source, loop] : loops_) {
    synth_->Apply(loop.first);
    if (loop.second) {
      // Pause acts only on a voice that is already active, so the loop is started first and then
      // paused.
      engine::AudioCommand pause = loop.first;
      pause.action = engine::AudioCommand::Action::Pause;
      synth_->Apply(pause);
    }
  }
  loops_.clear();
  // Opening the context also resumes it, so a pause asked for earlier must be applied now.
  if (paused_) voltlift_audio_run(0);
}

void WebAudio::Submit(const std::vector<engine::AudioCommand>& commands) {
  using Action = engine::AudioCommand::Action;
  if (synth_) {
    for (const engine::AudioCommand& c : commands) synth_->Apply(c);
    return;
  }
  if (failed_) return;
  // One-shots match no branch here and are forgotten.
  for (const engine::AudioCommand& c : commands) {
    if (c.action == Action::Play) {
      if (c.loop)
        loops_[c.source] = {c, false};
      else
        loops_.erase(c.source);  // a one-off sound replaces what the source played
    } else if (c.action == Action::Stop) {
      loops_.erase(c.source);
    } else if (c.action == Action::Pause || c.action == Action::Resume) {
      if (auto it = loops_.find(c.source); it != loops_.end())
        it->second.second = c.action == Action::Pause;
    }
  }
}

void WebAudio::SetMuted(bool muted) {
  muted_ = muted;
  if (synth_) synth_->SetMuted(muted);
}

void WebAudio::SetPaused(bool paused) {
  paused_ = paused;
  if (synth_) voltlift_audio_run(paused ? 0 : 1);
}

void WebAudio::Mix(float* out, int frames) {
  if (synth_)
    synth_->Mix(out, frames);
  else
    for (int i = 0; i < 2 * frames; ++i) out[i] = 0;
}

}  // namespace backend
