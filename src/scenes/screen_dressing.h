// Small pieces of life for the game's screens. They only change how things look: positions,
// scales, colours and texts of their own objects.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

namespace scenes {

// A finger swiping left and right under the start hint, `reach` reference units each way.
class SwipeHand : public engine::Component {
 public:
  float reach = 200;
  void Start() override;
  void Update() override;

 private:
  engine::Vector2 home_{0, 0};
};

// A gentle beat of the object's scale, to draw the eye to a button.
class Pulse : public engine::Component {
 public:
  float amount = 0.035f;
  float speed = 5;
  void Update() override;
};

// The unlock screen's rocket: its name above the picture and its own colour in the silhouette,
// following the rocket whose picture is being filled (names[i] for unlock index i).
class UnlockRocketLook : public engine::Component {
 public:
  engine::Ref<engine::Text> name;
  engine::Ref<engine::Image> fill, render;
  std::vector<std::string> names;
  std::vector<engine::Color> colors;
  void Update() override;
};

// A coin balance that counts up (and down) to the game's coins instead of jumping, in the
// counter's short number format.
class CountingCoins : public engine::Component {
 public:
  engine::Ref<engine::Text> shown;
  void Start() override;
  void Update() override;

 private:
  double value_ = 0;
  int written_ = -1;
};

}  // namespace scenes
