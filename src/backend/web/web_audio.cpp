#include "backend/web/web_audio.h"

#include <emscripten.h>

#include "engine/log.h"

// clang-format off
// Makes the context and the node that plays the game's samples, held suspended until the player's
// first gesture lets it run (voltlift_audio_run): browsers let a page make a context at any
// time, only its start needs the gesture, and making one takes long enough on a slow phone to
// delay the tap that starts the game. The node is an audio worklet (audio_worklet.js beside the
// page) that asks for blocks of `frames` or fewer and gets them mixed by `voltlift_audio_mix`
// here, on the page's thread. A page without audio worklets (an address other than localhost
// over plain http is not a secure context, and gets none) plays through a script processor node
// instead. Returns the sample rate, or 0 when the browser has no Web Audio.
EM_JS(int, voltlift_audio_open, (void* audio, void* buffer, int frames), {
  try {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context = new Context();
    // A browser that allows sound without a gesture starts the context at once; it waits too.
    if (context.state === 'running') context.suspend();
    var state = {context: context, node: null};
    Module.voltliftAudio = state;
    // `n` frames of interleaved stereo from the game, in the heap's buffer.
    var mix = function(n) {
      n = Math.min(n, frames);
      Module._voltlift_audio_mix(audio, buffer, n);
      return HEAPF32.subarray(buffer >> 2, (buffer >> 2) + 2 * n);
    };
    var scriptNode = function() {
      var node = context.createScriptProcessor(frames, 0, 2);
      node.onaudioprocess = function(event) {
        var out = event.outputBuffer;
        var n = out.length;
        var samples = mix(n);
        var left = out.getChannelData(0), right = out.getChannelData(1);
        for (var i = 0; i < n; ++i) {
          left[i] = samples[2 * i];
          right[i] = samples[2 * i + 1];
        }
      };
      return node;
    };
    var attach = function(node) {
      if (Module.voltliftAudio !== state) return;  // closed meanwhile
      state.node = node;
      node.connect(context.destination);
    };
    if (context.audioWorklet && window.AudioWorkletNode) {
      context.audioWorklet.addModule('audio_worklet.js').then(function() {
        if (Module.voltliftAudio !== state) return;
        var node = new AudioWorkletNode(context, 'voltlift-output', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
          processorOptions: {block: frames >> 1, lead: frames * 2}});
        node.port.onmessage = function(event) {
          if (Module.voltliftAudio !== state) return;
          var block = mix(event.data).slice();
          node.port.postMessage(block, [block.buffer]);
        };
        attach(node);
      }).catch(function(e) {
        console.warn('The audio worklet did not load (' + e + '); sound plays on the page instead.');
        attach(scriptNode());
      });
    } else {
      attach(scriptNode());
    }
    if (window.performance && performance.mark) performance.mark('voltlift:audio');
    return context.sampleRate | 0;
  } catch (e) {
    console.warn('Web Audio: ' + e);
    Module.voltliftAudio = null;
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
  Module.voltliftAudio = null;
  try {
    if (audio.node) {
      audio.node.disconnect();
      if (audio.node.port) audio.node.port.close();
    }
    audio.context.close();
  } catch (e) {
  }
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

void WebAudio::Open() {
  if (synth_ || failed_) return;
  int rate = voltlift_audio_open(this, gBuffer, kFrames);
  if (rate <= 0) {
    failed_ = true;
    engine::Debug::LogWarning("This browser offers no Web Audio; the game plays silently.");
    return;
  }
  synth_ = std::make_unique<ToneSynth>(rate);
  synth_->SetMuted(muted_);
}

void WebAudio::Unlock() {
  if (!unlocked_) {
    Open();  // a gesture before the frame that makes the context
    if (!synth_) return;
    unlocked_ = true;
    for (const auto& [source, loop] : loops_) {
      synth_->Apply(loop.first);
      if (loop.second) {
        engine::AudioCommand pause = loop.first;
        pause.action = engine::AudioCommand::Action::Pause;
        synth_->Apply(pause);
      }
    }
    loops_.clear();
  }
  if (!paused_) voltlift_audio_run(1);
}

void WebAudio::Submit(const std::vector<engine::AudioCommand>& commands) {
  using Action = engine::AudioCommand::Action;
  // The first frame goes to the screen without waiting for the context; the next one makes it.
  if (submits_ < 2 && ++submits_ == 2 && !muted_) Open();
  if (unlocked_) {
    for (const engine::AudioCommand& c : commands) synth_->Apply(c);
    return;
  }
  if (failed_) return;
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
  if (unlocked_) voltlift_audio_run(paused ? 0 : 1);
}

void WebAudio::Mix(float* out, int frames) {
  if (unlocked_)
    synth_->Mix(out, frames);
  else
    for (int i = 0; i < 2 * frames; ++i) out[i] = 0;
}

}  // namespace backend
