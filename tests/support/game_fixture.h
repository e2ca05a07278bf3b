// A fresh launch with the game's per-launch statics reset as well.
#pragma once

#include "state/launch_reset.h"
#include "support/launch_fixture.h"

namespace testing_support {

class GameFixture : public LaunchFixture {
 protected:
  void SetUp() override {
    game::ResetLaunchStatics();
    LaunchFixture::SetUp();
  }
  void Relaunch() override {
    LaunchFixture::Relaunch();
    game::ResetLaunchStatics();
  }
  void TearDown() override {
    LaunchFixture::TearDown();
    game::ResetLaunchStatics();
  }
};

}  // namespace testing_support
