// A fresh launch with every registered launch static back to its launch value, as Launch (app/)
// starts one.
#pragma once

#include "engine/launch_statics.h"
#include "support/launch_fixture.h"

namespace testing_support {

class GameFixture : public LaunchFixture {
 protected:
  void SetUp() override {
    engine::LaunchStatics::ResetAll();
    LaunchFixture::SetUp();
  }
  void Relaunch() override {
    LaunchFixture::Relaunch();
    engine::LaunchStatics::ResetAll();
  }
  void TearDown() override {
    LaunchFixture::TearDown();
    engine::LaunchStatics::ResetAll();
  }
};

}  // namespace testing_support
