// Warm-up. A software rasteriser compiles a shader for each new pairing of program and pipeline
// state at its first draw, so the first frame of a 3D scene would pay for all of its passes at
// once. It is load work, done while a scene loads behind a loading bar: in frames without a
// camera while a background load runs (the loading scene), from the second frame of the
// renderer on, each first draws stages of a made-up scene into a few pixels (the frame's own
// clear wipes them), for about a budget's worth of time (and at least one stage), until every
// stage has been through: each pass with and without its picture and shadow lookup, the sky's
// two programs, and the screen UI's variants. Not in the launch scene, where a stage's compile
// would hold up the answer to the player's first tap. (The font atlas holds the game's glyphs
// from the start.)
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render_list.h"

namespace backend {

class WarmUp {
 public:
  // Whether this frame warms up: a renderer that is ready, a frame without a camera while a
  // scene loads in the background, not the renderer's first frame, stages left.
  bool Wanted(bool ready, const engine::RenderList& frame) {
    return ready && ++frames_ > 1 && !frame.camera.valid && frame.sceneLoading && !done_;
  }
  // Draws stages through `draw` (the stage's list and the passes it leaves out) until `budget`
  // is spent.
  using DrawStage = std::function<void(const engine::RenderList& list, unsigned skip)>;
  void Run(std::chrono::steady_clock::duration budget, const DrawStage& draw);
  bool done() const { return done_; }

 private:
  struct Stage {
    engine::RenderList list;
    unsigned skip = 0;  // the passes the stage leaves out
  };
  void BuildStages();

  std::vector<Stage> stages_;
  size_t drawn_ = 0;
  uint64_t frames_ = 0;
  bool done_ = false;
};

}  // namespace backend
