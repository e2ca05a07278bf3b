// A fresh game launch on the phone's screen, 540 x 960 portrait, for tests of what reaches the
// screen.
#pragma once

#include "support/game_fixture.h"

namespace testing_support {

inline constexpr int kPhoneWidth = 540, kPhoneHeight = 960;

class PhoneFixture : public GameFixture {
 protected:
  engine::LaunchConfig Config() override {
    engine::LaunchConfig config;
    config.screenWidth = kPhoneWidth;
    config.screenHeight = kPhoneHeight;
    return config;
  }
};

}  // namespace testing_support
