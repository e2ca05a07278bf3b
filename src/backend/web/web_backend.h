// The browser backend: a WebGL2 context on the page's canvas, the GL ES 3 renderer, Web Audio,
// touch/mouse/key input, driven by the browser's animation frames (one Engine::Frame each, real
// frame time capped at 0.25 s).
//
// The page maps to the engine as a phone does: the canvas's drawing buffer (CSS pixels times
// devicePixelRatio, capped and scaled by the quality tier: see quality_tiers.h; after every
// resize, orientation change and change of tier) -> SetScreenSize; the window
// losing or gaining focus -> SetFocus; the tab hidden -> focus lost and SetPause(true) (the game
// saves, sound stops, no frames run), shown again -> SetPause(false) and focus back.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Engine;
}

namespace backend {

struct WebOptions {
  std::string canvas = "#canvas";
  std::string assetsDir = "/assets";  // fonts/ and pictures/ in the page's data file
  bool mute = false;
  bool fpsReport = false;  // collect frame times for FrameReport
  int qualityTier = -1;    // 0..4 holds that tier (see quality_tiers.h); -1 follows the frames
  uint64_t frames = 0;     // stop after this many frames; 0 runs while the page is open
};

// Opens the context and starts the frame loop; returns at once (the browser calls the frames).
// False (logged) when there is no WebGL2 or the renderer cannot start.
bool StartWeb(engine::Engine& engine, const WebOptions& options);

// Over the frames since the last reset: "frame interval ms: median, p95, p99, max" (the time
// between the browser's animation frames, which is what the player sees), the frame work line
// ("frame work ms: mean X, median Y, p99 Z, max W; draw calls mean A, max B": the engine's frame
// and the drawing calls in wasm, without the browser's own work or the wait for the display),
// and the quality tier with the drawing buffer's size; empty before any frame.
std::string FrameReport();
void ResetFrameReport();

}  // namespace backend
