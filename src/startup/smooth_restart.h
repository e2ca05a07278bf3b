// The restart scene's loader: loads the game scene again in the background and lets it in once
// the smoothed progress is full (no bar on screen).
#pragma once

#include "startup/smooth_loader.h"

namespace game {

inline constexpr int kGameSceneIndex = 2;

class SmoothRestart : public engine::Component, public SmoothProgress {
 public:
  void Start() override;
  void Update() override;
};

}  // namespace game
