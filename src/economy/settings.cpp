/*
 * Flips the two settings in the game state and mirrors them in the switch pictures. Errors from
 * ShowSwitch are caught and logged by its callers, so a badly built switch does not stop the
 * setting from changing.
 */
#include "economy/settings.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "platform/haptics.h"
#include "state/game_constants.h"

namespace game {

void Settings::ShowSwitch(const engine::Ref<engine::Image>& image, bool on, const char* what) {
  engine::Image* img = image.get();
  // Checked before either child is touched, so a switch is never left half changed.
  if (!img || img->transform().childCount() < 2)
    throw std::runtime_error(std::string("The ") + what + " switch has no on and off children ");
  img->transform().GetChild(0)->gameObject().SetActive(on);
  img->transform().GetChild(1)->gameObject().SetActive(!on);
}

void Settings::OnEnable() {
  InitializeSettings();
}

void Settings::InitializeSettings() {
  try {
    const GameConstants& gc = GameConstants::Instance();
    ShowSwitch(hapticImage, gc.Haptics, "haptics");
    ShowSwitch(soundImage, gc.Sound, "sound");
  } catch (const std::exception& e) {
    // The overlay stays usable; only the switch pictures may be wrong.
    engine::Debug::LogWarning(std::string(e.what()) + "=>InitializeSettings");
  }
}

void Settings::ToggleHaptic() {
  GameConstants& gc = GameConstants::Instance();
  // Changed before the picture, so a failed redraw does not undo the choice.
  gc.Haptics = !gc.Haptics;
  try {
    ShowSwitch(hapticImage, gc.Haptics, "haptics");
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string(e.what()) + "=>ToggleHaptic");
  }
  // Stays after the try block so that the haptics player learns the new value even when the
  // picture fails.
  platform::Haptics::SetEnabled(gc.Haptics);
}

void Settings::ToggleSound() {
  GameConstants& gc = GameConstants::Instance();
  // Nothing more to pass on: SoundManager reads this flag before each effect and on every Update.
  gc.Sound = !gc.Sound;
  try {
    ShowSwitch(soundImage, gc.Sound, "sound");
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string(e.what()) + "=>ToggleSound");
  }
}

}  // namespace game
