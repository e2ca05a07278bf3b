// A decorative picture that turns about its own forward axis.
#pragma once

#include "platform/engine.h"

namespace game {

class RotateSprite : public engine::Component {
 public:
  float speed = 50;  // degrees per second

  void Update() override;
};

}  // namespace game
