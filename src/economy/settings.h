// The settings overlay: two switches, sound and haptics, kept in the game state. Each switch
// image shows its child 0 while the setting is on and its child 1 while it is off.
#pragma once

#include "platform/engine.h"

namespace game {

class Settings : public engine::Component {
 public:
  engine::Ref<engine::Image> hapticImage;
  engine::Ref<engine::Image> soundImage;

  void InitializeSettings();
  void ToggleHaptic();
  void ToggleSound();

  void OnEnable() override;

 private:
  // Shows child 0 of the switch when `on`, child 1 otherwise; throws when the switch lacks them.
  static void ShowSwitch(const engine::Ref<engine::Image>& image, bool on, const char* what);
};

}  // namespace game
