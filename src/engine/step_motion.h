// Internal: smooth drawing of what the fixed steps move.
//
// Fixed steps run at 50 Hz and frames at whatever the display gives (60 Hz, 120 Hz), so a
// transform moved only in FixedUpdate would be drawn where the latest step left it: still on
// frames without a step, a double stride on frames with two. Instead, every transform changed
// during a fixed step (FixedUpdate and the trigger callbacks after it) is drawn part-way back
// along that step's own motion:
//     drawn = now - (1 - f) * (after - before),   f = time banked towards the next step / step,
// and the same for its rotation, so the drawing runs one step behind the simulation at an even
// pace. Motion made outside fixed steps (Update, tweens, drags) is drawn where it is. Children
// follow their parent's drawn pose.
//
// What callers may rely on:
//  - game logic never sees a drawn pose: the engine shifts the poses only around the late step
//    (while the render list is built) and puts back the exact values right after, so a seeded
//    run does the same with or without it;
//  - a transform that was reparented, created, or moved more than kTeleportDistance (or turned
//    more than 90 degrees) within one step is drawn where it is: a jump is not smoothed;
//  - only position and rotation are smoothed, never scale, and never UI rects (the UI lays them
//    out while the frame is drawn, so it must see their true poses);
//  - the cost is per transform moved in the last step, nothing per idle object, and no
//    allocation per frame once the lists have grown; with LaunchConfig::smoothFixedSteps off
//    (headless runs) nothing is recorded at all.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/mathf.h"
#include "engine/object.h"

namespace engine {
class Transform;
}

namespace engine::detail {

class StepMotion {
 public:
  static constexpr float kTeleportDistance = 4.0f;

  // The engine brackets every fixed step with these; Note is called by Transform in between.
  void BeginStep();
  void EndStep();
  void Note(Transform& t);
  // Moves the transforms of the last step to their drawn poses, `fraction` (0..1) of the way
  // from that step's start to its end; Restore puts back the exact poses. Always paired.
  void ShiftForDrawing(float fraction);
  void Restore();

  size_t movedCount() const { return moved_.size(); }

 private:
  struct Entry {
    Ref<Transform> transform;
    const Transform* parent = nullptr;
    Vector3 fromPosition{0, 0, 0}, toPosition{0, 0, 0}, savedPosition{0, 0, 0};
    Quaternion fromRotation{1, 0, 0, 0}, toRotation{1, 0, 0, 0}, savedRotation{1, 0, 0, 0};
    bool turns = false;
    bool shifted = false;
  };
  std::vector<Entry> noting_;  // moved in the step running now
  std::vector<Entry> moved_;   // moved in the last finished step
  uint64_t step_ = 0;
};

// The record of the fixed step running now; null outside fixed steps.
extern StepMotion* g_stepMotion;

}  // namespace engine::detail
