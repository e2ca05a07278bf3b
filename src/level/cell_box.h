// A cell box: opens (its animation component is switched on) when an attached battery touches it.
#pragma once

#include "platform/engine.h"

namespace game {

class CellBox : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
