#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/engine.h"
#include "platform/haptics.h"
#include "platform/touch_input.h"
#include "sdk/haptics_simulator.h"
#include "support/launch_fixture.h"

using namespace engine;
using platform::Haptics;
using platform::HapticType;

namespace {

// ---------------------------------------------------------------- haptics

class HapticsTest : public testing_support::LaunchFixture {};

TEST_F(HapticsTest, RecorderKeepsWhatPlayedWithGameTimeAndFeedsTheSink) {
  std::vector<HapticType> sunk;
  auto device = sdk::HapticsSimulator::Install([&](HapticType t) { sunk.push_back(t); });
  Haptics::Play(HapticType::Success);
  Frames(30);
  Haptics::Play(HapticType::RigidImpact);
  Haptics::Play(HapticType::RigidImpact);

  ASSERT_EQ(device->played().size(), 3u);
  EXPECT_EQ(device->played()[0].type, HapticType::Success);
  EXPECT_DOUBLE_EQ(device->played()[0].time, 0.0);
  // 30 frames of 1/60 s make 0.5 s. The first call came before any frame, hence its time of 0.
  EXPECT_NEAR(device->played()[1].time, 0.5, 1e-9);
  EXPECT_EQ(device->played()[1].frame, 30u);
  EXPECT_EQ(device->Count(HapticType::RigidImpact), 2u);
  EXPECT_EQ(device->Count(HapticType::LightImpact), 0u);
  EXPECT_EQ(sunk, (std::vector<HapticType>{HapticType::Success, HapticType::RigidImpact,
                                           HapticType::RigidImpact}));
}

TEST_F(HapticsTest, SwitchOffSilencesEverythingUntilSwitchedOn) {
  auto device = sdk::HapticsSimulator::Install();
  EXPECT_TRUE(Haptics::IsEnabled());
  Haptics::SetEnabled(false);
  EXPECT_FALSE(Haptics::IsEnabled());
  EXPECT_FALSE(device->enabled());  // told at once
  for (HapticType t : {HapticType::LightImpact, HapticType::MediumImpact, HapticType::RigidImpact,
                       HapticType::Success, HapticType::Failure})
    Haptics::Play(t);
  EXPECT_EQ(device->total(), 0u);
  // Even a direct call on the device respects the switch it was given.
  device->Play(HapticType::Failure);
  EXPECT_EQ(device->total(), 0u);
  // One refusal, not six: the five calls through Haptics were stopped before they reached the
  // device, and only the direct call was turned away by the device itself.
  EXPECT_EQ(device->refused(), 1u);

  Haptics::SetEnabled(true);
  Haptics::Play(HapticType::Failure);
  EXPECT_EQ(device->Count(HapticType::Failure), 1u);
}

TEST_F(HapticsTest, ADeviceInstalledWhileOffStartsOffAndAThrowingSinkIsContained) {
  // The switch is turned off before the device exists, so the device has to take up the current
  // state when it is installed.
  Haptics::SetEnabled(false);
  auto device = sdk::HapticsSimulator::Install([](HapticType) { throw std::runtime_error("usb"); });
  EXPECT_FALSE(device->enabled());
  Haptics::SetEnabled(true);
  Haptics::Play(HapticType::MediumImpact);
  // The play is counted although the sink threw, and the exception ends up in the log instead of
  // reaching the caller.
  EXPECT_EQ(device->total(), 1u);
  EXPECT_TRUE(log().Contains("The haptics sink failed: usb"));
}

TEST_F(HapticsTest, EachLaunchStartsSwitchedOnWithNoDevice) {
  auto device = sdk::HapticsSimulator::Install();
  Haptics::SetEnabled(false);
  // The test keeps its own handle to the old device, so its count can still be read after the
  // relaunch has dropped it from Haptics.
  Relaunch();
  EXPECT_TRUE(Haptics::IsEnabled());
  EXPECT_EQ(Haptics::device(), nullptr);
  Haptics::Play(HapticType::Success);
  Haptics::Play(HapticType::Success);
  EXPECT_EQ(device->total(), 0u);
  // Two calls without a device give one message, so a game that vibrates often does not fill the
  // log.
  EXPECT_EQ(log().Count("No haptics device is installed"), 1);
}

// ---------------------------------------------------------------- finger drag

class FingerDragTest : public testing_support::LaunchFixture {
 protected:
  // The base fixture must launch the engine before a scene can be loaded. The player is made a
  // child of the track so that a test can make its local and world positions differ.
  void SetUp() override {
    LaunchFixture::SetUp();
    LoadScene(0, [this] {
      parent = GameObject::Create("track");
      player = GameObject::Create("player", &parent->transform());
      drag = player->AddComponent<FingerDrag>();
    });
  }
  // Finger `id` goes down at x0 and moves to each x in turn, one frame per step.
  void DragFinger(int id, float x0, std::initializer_list<float> xs, bool lift = true) {
    // The press gets a frame of its own, so that x0 becomes the point from which travel is
    // measured.
    InputWriter::TouchDown(id, {x0, 500});
    Frames(1);
    for (float x : xs) {
      InputWriter::TouchMove(id, {x, 500});
      Frames(1);
    }
    if (lift) {
      InputWriter::TouchUp(id);
      Frames(1);
    }
  }
  float x() const { return player->transform().localPosition().x; }

  GameObject* parent = nullptr;
  GameObject* player = nullptr;
  FingerDrag* drag = nullptr;
};

TEST_F(FingerDragTest, MovesXByPixelsTimesFactor) {
  struct Case {
    float unitsPerPixel;
    float x0;
    std::vector<float> path;
    float expected;
  };
  // The expected x is the net travel times the factor. In the third row the finger goes from 500
  // to 600 and back to 450, which is -50 pixels, and -50 * 0.02 = -1.
  const Case cases[] = {
      {0.01f, 100, {150, 250, 400}, 3.0f},  // right, over three frames
      {0.01f, 400, {300, 100}, -3.0f},      // left
      {0.02f, 500, {600, 450}, -1.0f},      // there and partly back: only the net travel
      {-0.01f, 0, {200}, -2.0f},            // a negative factor turns the direction around
      {0.01f, 300, {}, 0.0f},               // a tap moves nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // x starts again from 0 for each case, while y and z get values of their own so that any
    // change to them would show.
    player->transform().SetLocalPosition({0, 1, 2});
    drag->unitsPerPixel = c.unitsPerPixel;
    InputWriter::TouchDown(0, {c.x0, 500});
    Frames(1);
    for (float px : c.path) {
      InputWriter::TouchMove(0, {px, 500 + px});  // vertical travel is ignored
      Frames(1);
    }
    InputWriter::TouchUp(0);
    Frames(2);
    EXPECT_NEAR(x(), c.expected, 1e-5f);
    EXPECT_EQ(player->transform().localPosition().y, 1);
    EXPECT_EQ(player->transform().localPosition().z, 2);
  }
}

TEST_F(FingerDragTest, FollowsTheFirstFingerOnlyAndTheMouseWhenNoFingerIsDown) {
  drag->unitsPerPixel = 0.01f;
  InputWriter::TouchDown(0, {100, 500});
  Frames(1);
  InputWriter::TouchDown(1, {800, 500});
  Frames(1);
  InputWriter::TouchMove(1, {100, 500});  // the second finger: ignored
  InputWriter::TouchMove(0, {200, 500});
  Frames(1);
  // The first finger moved 100 pixels, giving 1. Had the second been followed, its -700 pixels
  // would have pulled x far to the left.
  EXPECT_NEAR(x(), 1.0f, 1e-5f);
  InputWriter::TouchUp(0);
  InputWriter::TouchUp(1);
  Frames(1);

  InputWriter::MouseMove({300, 300});
  // Both fingers were lifted a frame earlier, so the mouse is now free to lead the drag.
  InputWriter::MouseButton(0, true);
  Frames(1);
  InputWriter::MouseMove({350, 300});
  Frames(1);
  InputWriter::MouseMove({400, 300});
  Frames(1);
  InputWriter::MouseButton(0, false);
  InputWriter::MouseMove({900, 300});  // after release: nothing
  Frames(2);
  // The mouse adds 100 pixels, from 300 to 400, to the 1 left by the finger. Counting the move to
  // 900 would have added another 5.
  EXPECT_NEAR(x(), 2.0f, 1e-5f);
}

TEST_F(FingerDragTest, ClampsAndCanMoveWorldX) {
  drag->unitsPerPixel = 0.01f;
  drag->clampX = true;
  drag->minX = -1.5f;
  drag->maxX = 1.5f;
  // 300 pixels would give 3, so x stops at 1.5. The drag back is -400 pixels, which would lead to
  // -2.5 and stops at -1.5.
  DragFinger(0, 100, {400});
  EXPECT_NEAR(x(), 1.5f, 1e-5f);
  DragFinger(0, 400, {0});
  EXPECT_NEAR(x(), -1.5f, 1e-5f);

  // World space under a moved and scaled parent: the world x moves by the drag.
  drag->clampX = false;
  drag->space = FingerDrag::Space::World;
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  // Read after the parent has moved and grown, so the difference holds only the drag. 100 pixels
  // must give 1 in world x; applied to local x, the parent's scale would double it to 2.
  float before = player->transform().position().x;
  DragFinger(0, 100, {200});
  EXPECT_NEAR(player->transform().position().x - before, 1.0f, 1e-4f);
}

// The stick drags as a finger would at its speed, in real time, and only while no pointer does:
// a held stick crosses stickScreensPerSecond screen widths a second at full deflection.
TEST_F(FingerDragTest, TheStickDragsAtItsSpeedWhileNoPointerDoes) {
  drag->unitsPerPixel = 0.01f;
  drag->stickScreensPerSecond = 0.5f;
  const float screen = static_cast<float>(engine::Screen::width());
  struct Case {
    float deflection;
    float timeScale;
    float seconds;
  };
  const Case cases[] = {{1.0f, 1.0f, 1.0f}, {-0.5f, 1.0f, 2.0f}, {1.0f, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deflection);
    player->transform().SetLocalPosition({0, 0, 0});
    engine::Time::SetTimeScale(c.timeScale);
    InputWriter::SetAxis("Horizontal", c.deflection);
    Seconds(c.seconds);
    InputWriter::SetAxis("Horizontal", NAN);
    Frames(1);
    engine::Time::SetTimeScale(1.0f);
    const float expected = c.deflection * 0.5f * screen * c.seconds * 0.01f;
    EXPECT_NEAR(x(), expected, std::fabs(expected) * 0.03f + 1e-4f);
  }
  // A finger that drags wins over the stick.
  player->transform().SetLocalPosition({0, 0, 0});
  InputWriter::SetAxis("Horizontal", 1.0f);
  InputWriter::TouchDown(0, {100, 500});
  Frames(1);
  const float atPress = x();
  InputWriter::TouchMove(0, {150, 500});
  Frames(1);
  EXPECT_NEAR(x() - atPress, 0.5f, 1e-5f);
  InputWriter::TouchUp(0);
  InputWriter::SetAxis("Horizontal", NAN);
  Frames(1);
  // No stick axis: a deflection moves nothing.
  drag->stickAxis = "";
  player->transform().SetLocalPosition({0, 0, 0});
  InputWriter::SetAxis("Horizontal", 1.0f);
  Frames(30);
  InputWriter::SetAxis("Horizontal", NAN);
  EXPECT_EQ(x(), 0.0f);
}

TEST_F(FingerDragTest, APressOverUiOrWhileDisabledMovesNothing) {
  drag->unitsPerPixel = 0.01f;
  // Screen points with y above 1500 count as UI here, so the press at 1800 belongs to the UI and
  // the later presses at 500 do not.
  TouchInput::SetPointerOverUiTest([](Vector2 p) { return p.y > 1500; });
  InputWriter::TouchDown(0, {100, 1800});
  Frames(1);
  InputWriter::TouchMove(0, {500, 600});  // leaves the UI, still the same press
  Frames(1);
  // Whether a press may drag is settled where it goes down, so sliding off the UI does not start
  // one.
  EXPECT_FALSE(drag->dragging());
  InputWriter::TouchUp(0);
  Frames(1);
  EXPECT_EQ(x(), 0.0f);

  // Disabled mid-drag: the drag is dropped, and re-enabling does not replay what was missed.
  InputWriter::TouchDown(0, {100, 500});
  Frames(1);
  InputWriter::TouchMove(0, {200, 500});
  Frames(1);
  EXPECT_NEAR(x(), 1.0f, 1e-5f);
  drag->SetEnabled(false);
  InputWriter::TouchMove(0, {400, 500});
  Frames(1);
  // The finger went from 200 to 400 while the component was off. Replaying that would put x at 3
  // instead of leaving it at 1.
  drag->SetEnabled(true);
  Frames(1);
  EXPECT_NEAR(x(), 1.0f, 1e-5f);
  // The finger still held is picked up from where it is now.
  InputWriter::TouchMove(0, {450, 500});
  Frames(1);
  // Travel is measured from 400, where the finger was when the drag resumed: 50 pixels add 0.5 to
  // the 1 already there.
  EXPECT_NEAR(x(), 1.5f, 1e-5f);
}

}  // namespace
