// The bot that plays headless campaigns like a player: it drags the chain sideways with a
// finger, presses the screens' buttons by name, and walks the idle scene with the joystick.
// It runs as an engine system, reading the scene each frame before the game does.
#pragma once

#include <string>

#include "options.h"
#include "platform/engine.h"

namespace app {

class Bot final : public engine::System {
 public:
  void Configure(const Options& options);
  void OnInput() override;

  // The player's chain length now (0 outside a run).
  int ChainLength() const;

 private:
  void Steer();
  bool PressFirst(std::initializer_list<const char*> names);

  bool acceptAds_ = true;
  bool fingerDown_ = false;
  float fingerX_ = 0;
  double nextPress_ = 0;
};

}  // namespace app
