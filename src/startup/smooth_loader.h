// The loading scene's bar: loads the next scene by build index in the background and shows its
// progress, moving at most progressAnimationMultiplier per second (at 0.5 the bar takes at least
// 2 s from empty to full), then lets the scene in.
#pragma once

#include <memory>

#include "platform/engine.h"

namespace game {

// The shared part of the two loaders: the smoothed progress towards a held-back scene load.
class SmoothProgress {
 public:
  std::shared_ptr<engine::AsyncOperation> loadOperation;
  float currentValue = 0;
  float targetValue = 0;
  float progressAnimationMultiplier = 0.5f;

 protected:
  void BeginLoad(int buildIndex);
  // One frame: target from the load, current towards it. True once the bar is full.
  bool Advance(float deltaTime);
  // Lets the loaded scene in, once.
  void Release();

 private:
  bool released_ = false;
};

class SmoothLoader : public engine::Component, public SmoothProgress {
 public:
  engine::Ref<engine::Image> fillImage;
  engine::Ref<engine::Text> m_LoadingText;

  void Start() override;
  void Update() override;
};

}  // namespace game
