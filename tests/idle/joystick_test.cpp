/*
 * Tests the on-screen joystick together with the character that reads it. Each test starts with a
 * small scene holding a canvas with base and knob, the stick, and a character with controller and
 * animator. Input is queued and takes effect in the next frame: the stick turns it into an output
 * of up to 3 in any direction, and the character turns that into movement, heading and an animator
 * speed. The frame in which a touch begins or ends still uses the previous output, and several
 * tests count frames to pin this down.
 */
#include "idle/joystick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "idle/character_movement.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"

namespace idle_test {
namespace {

using engine::GameObject;
using engine::InputWriter;
using engine::Vector2;
using engine::Vector3;

// A canvas with the stick's images and a character that reads the stick.
class JoystickTest : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The pointers stored here belong to scene 9 and stay valid only while it is loaded.
    LoadScene(9, [this] {
      GameObject* canvas = GameObject::Create("Canvas");
      engine::RectTransform::Of(*canvas);
      canvas->AddComponent<engine::Canvas>();
      GameObject* base = GameObject::Create("Base", &canvas->transform());
      engine::RectTransform::Of(*base).sizeDelta = {360, 360};
      base->AddComponent<engine::Image>();
      GameObject* knob = GameObject::Create("Knob", &base->transform());
      engine::RectTransform::Of(*knob).sizeDelta = {120, 120};
      knob->AddComponent<engine::Image>();
      stick = GameObject::Create("Stick")->AddComponent<game::Joystick>();
      stick->circle = base;
      stick->dot = knob;
      // Measured in canvas units, so on a scaled canvas the rim is at 150 times the scale factor
      // in pixels.
      stick->maxRadius = 150;

      GameObject* body = GameObject::Create("Character");
      mover = body->AddComponent<engine::CharacterController>();
      anim = body->AddComponent<engine::Animator>();
      // The character reports its run speed through this parameter, and the tests read it back by
      // the same name.
      anim->AddParameter("Speed", engine::AnimatorParameterType::Float);
      character = body->AddComponent<game::CharacterMovement>();
      // The character gets its stick, animator and controller before the first frame, so they are
      // in place when it starts to run.
      character->_joystick = stick;
      character->playerAnim = anim;
      character->controler = mover;
    });
    Frames(1);
  }
  Vector3 Pos() const { return character->transform().position(); }
  float Heading() const { return character->transform().eulerAngles().y; }
  float Speed() const { return anim->GetFloat("Speed"); }
  // A finger down at `from`, then dragged to from + `drag`.
  void Drag(Vector2 from, Vector2 drag) {
    // The press has a frame to itself so that the base settles at the starting point before the
    // knob moves away from it. The finger stays down; the caller releases it if needed.
    InputWriter::TouchDown(0, from);
    Frames(1);
    InputWriter::TouchMove(0, from + drag);
    Frames(1);
  }

  game::Joystick* stick = nullptr;
  game::CharacterMovement* character = nullptr;
  engine::CharacterController* mover = nullptr;
  engine::Animator* anim = nullptr;
};

// A drag in pixels and the output it should give. The drag is cut to 150 in length and then
// multiplied by 3 / 150 = 0.02. For example (90, 120) is exactly 150 long and gives (1.8, 2.4),
// while (300, 0) is cut to (150, 0) and gives (3, 0).
struct Deflection {
  Vector2 drag;
  Vector2 output;
};

class JoystickDragTest : public JoystickTest, public ::testing::WithParamInterface<Deflection> {};

TEST_P(JoystickDragTest, TheKnobStopsOnTheRimAndTheOutputIsItsOffsetTimesSpeedKoef) {
  const Vector2 from{400, 600};
  Drag(from, GetParam().drag);
  EXPECT_TRUE(stick->IsTouched);
  EXPECT_NEAR(stick->Horizontal, GetParam().output.x, 1e-4);
  EXPECT_NEAR(stick->Vertical, GetParam().output.y, 1e-4);
  // The knob is a child of the base, so its local position is its offset from the centre. The
  // length must stay within the rim in every direction, not just along each axis.
  const Vector3 knob = stick->dot->transform().localPosition();
  EXPECT_LE(std::hypot(knob.x, knob.y), 150.0f + 1e-3f);
  EXPECT_TRUE(engine::Vec3::Approximately(stick->circle->transform().position(), Vector3(from, 0)));
}

INSTANTIATE_TEST_SUITE_P(
    Drags, JoystickDragTest,
    ::testing::Values(Deflection{{300, 0}, {3, 0}},  // twice the rim: as the rim
                      Deflection{{150, 0}, {3, 0}}, Deflection{{75, 0}, {1.5f, 0}},
                      Deflection{{0, -600}, {0, -3}}, Deflection{{90, 120}, {1.8f, 2.4f}},
                      Deflection{{0.5f, 0}, {0.01f, 0}}));  // no dead zone

TEST_F(JoystickTest, TheCharacterStartsWithTheSavedSpeed) {
  EXPECT_FLOAT_EQ(character->playerSpeed, game::GameConstants::Instance().idlePlayerSpeed);
  game::GameConstants::Instance().idlePlayerSpeed = 0.9f;
  // A changed saved speed reaches a running character only through this call, as it keeps its own
  // copy.
  character->ChangeSpeed();
  EXPECT_FLOAT_EQ(character->playerSpeed, 0.9f);
}

TEST_F(JoystickTest, PushedFullyRightTheCharacterTurnsTo90AndMovesAlongWorldXFromTheStart) {
  InputWriter::TouchDown(0, {400, 600});
  Frames(1);
  InputWriter::TouchMove(0, {700, 600});
  Frames(1);
  EXPECT_NEAR(Speed(), 0.0f, 1e-4);  // facing 90 degrees away from the stick: no run yet
  Vector3 last = Pos();
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    // The step is 0.8 * 3 * 0.025 = 0.06 units a frame, already in full while the body is still
    // turning.
    EXPECT_NEAR(Pos().x - last.x, 0.8f * 3 * 0.025f, 1e-4) << i;  // per frame, whatever the heading
    EXPECT_NEAR(Pos().z, 0.0f, 1e-4);
    last = Pos();
  }
  EXPECT_NEAR(Heading(), 90.0f, 0.5f);
  // Once the body faces the stick the animator gets the full value, 3 * 0.8 * 100 = 240. The wide
  // tolerance allows for the last bit of turning.
  EXPECT_NEAR(Speed(), 3 * 0.8f * 100, 2.0f);
}

TEST_F(JoystickTest, FacingAwayFromTheStickTheRunSpeedIsZeroWhileItStillMovesAlongTheStick) {
  character->transform().SetEulerAngles({0, 180, 0});
  character->playerRotation = 0;  // hold the heading so the check sees it facing away
  Drag({400, 600}, {0, 300});
  // One more frame lets the dragged output take hold before the distance is measured.
  Frames(1);
  const Vector3 before = Pos();
  Frames(10);
  EXPECT_FLOAT_EQ(Speed(), 0.0f);
  // Ten frames of 0.06 make 0.6 units along the stick, although the body faces the other way and
  // the run speed stays at 0.
  EXPECT_NEAR(Pos().z - before.z, 10 * 0.8f * 3 * 0.025f, 1e-3);
  EXPECT_NEAR(Heading(), 180.0f, 1e-3);
}

TEST_F(JoystickTest, AFingerHeldStillOnTheStickGivesNoOutputNoMoveAndNoTurn) {
  character->transform().SetEulerAngles({0, 30, 0});
  InputWriter::TouchDown(0, {500, 500});
  // The knob rests on the centre, so there is no direction to turn to. The heading must stay at 30
  // and not snap to 0, even though the stick counts as touched.
  Frames(10);
  EXPECT_TRUE(stick->IsTouched);
  EXPECT_EQ(stick->Horizontal, 0.0f);
  EXPECT_EQ(stick->Vertical, 0.0f);
  EXPECT_TRUE(engine::Vec3::Approximately(Pos(), Vector3(0, 0, 0)));
  EXPECT_NEAR(Heading(), 30.0f, 1e-3);
  EXPECT_EQ(Speed(), 0.0f);
  EXPECT_TRUE(stick->circle->activeSelf());
}

TEST_F(JoystickTest, ReleasingMovesOneMoreFrameWithTheLastOutputThenStops) {
  Drag({400, 600}, {300, 0});
  Frames(5);
  InputWriter::TouchUp(0);
  // The release is only queued at this point, so this is the position before the frame that
  // handles it.
  Vector3 before = Pos();
  Frames(1);  // the touch ends: the stick hides, the output stays
  // The last output was 3, which moves the character one more step of 0.06.
  EXPECT_NEAR(Pos().x - before.x, 0.06f, 1e-4);
  EXPECT_FALSE(stick->circle->activeSelf());
  before = Pos();
  Frames(3);
  EXPECT_TRUE(engine::Vec3::Approximately(Pos(), before));
  EXPECT_FALSE(stick->IsTouched);
  EXPECT_EQ(Speed(), 0.0f);
}

TEST_F(JoystickTest, ANewTouchFirstMovesWithTheOutputLeftFromTheLastInput) {
  Drag({400, 600}, {300, 0});
  InputWriter::TouchUp(0);
  // Long enough for the character to stop. The stick is idle now, but its output still holds the 3
  // from the drag.
  Frames(3);
  InputWriter::TouchDown(0, {800, 800});
  const Vector3 before = Pos();
  Frames(1);
  // The new touch counts at once while the output is still the old one, so the character takes a
  // step of 0.06 to the right wherever the finger lands.
  EXPECT_NEAR(Pos().x - before.x, 0.06f, 1e-4);
  const Vector3 after = Pos();
  Frames(1);  // from here the knob decides: it sits on the base
  EXPECT_EQ(stick->Horizontal, 0.0f);
  EXPECT_TRUE(engine::Vec3::Approximately(Pos(), after));
}

TEST_F(JoystickTest, AFullKeyPressGivesTheRimOutputWithoutDrawingTheStick) {
  InputWriter::SetAxis("Horizontal", 1.0f);
  Frames(1);
  EXPECT_TRUE(stick->IsTouched);
  // A key at 1 is worth as much as the knob on the rim, so both ways of steering reach the same
  // speed.
  EXPECT_NEAR(stick->Horizontal, 3.0f, 1e-5);
  EXPECT_EQ(stick->Vertical, 0.0f);
  EXPECT_FALSE(stick->circle->activeSelf());
  // Writing NaN takes the key value away again, and the stick no longer counts as touched.
  InputWriter::SetAxis("Horizontal", NAN);
  Frames(1);
  EXPECT_FALSE(stick->IsTouched);
}

TEST_F(JoystickTest, TouchWinsOverTheMouseAndAMousePressDrawsTheStickOnce) {
  InputWriter::MouseMove({300, 300});
  InputWriter::MouseButton(0, true);
  Frames(1);
  EXPECT_TRUE(stick->IsTouched);
  EXPECT_TRUE(
      engine::Vec3::Approximately(stick->circle->transform().position(), Vector3(300, 300, 0)));
  InputWriter::MouseMove({600, 300});
  // The mouse moved 300 to the right, twice the rim, which gives the full 3. The base must stay
  // where the button went down and not follow the pointer.
  Frames(1);
  EXPECT_NEAR(stick->Horizontal, 3.0f, 1e-4);
  EXPECT_TRUE(
      engine::Vec3::Approximately(stick->circle->transform().position(), Vector3(300, 300, 0)));
  // The mouse button is still held here, so the base moving to the finger shows which of the two
  // is used.
  InputWriter::TouchDown(0, {100, 900});
  Frames(1);
  EXPECT_TRUE(
      engine::Vec3::Approximately(stick->circle->transform().position(), Vector3(100, 900, 0)));
}

TEST_F(JoystickTest, AFullyDeflectedKnobGivesAFullKeyPressOnEveryScreenSize) {
  struct ScreenCase {
    int width, height;
  };
  // The shipped window, the canvas's own size, a larger phone and a wider one.
  const ScreenCase screens[] = {{540, 960}, {1080, 1920}, {1440, 2560}, {720, 1600}};
  for (const ScreenCase& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    eng().SetScreenSize(screen.width, screen.height, 160);
    // The scale factor is renewed during a frame, so it must not be read before this one has run.
    Frames(1);
    // Drags are given in pixels but the rim in canvas units. At 540x960 the scale is 0.5, so the
    // rim is 75 pixels out and the first drag of 150 pixels is twice that.
    const float scale = engine::FindObjectOfType<engine::Canvas>(false)->scaleFactor();
    const Vector2 from{screen.width * 0.5f, screen.height * 0.3f};
    // Past the rim, then half-way to it, both measured on the screen.
    Drag(from, {2 * 150 * scale, 0});
    EXPECT_NEAR(stick->Horizontal, 3.0f, 1e-3);
    InputWriter::TouchMove(0, from + Vector2{0, -75 * scale});
    Frames(1);
    EXPECT_NEAR(stick->Horizontal, 0.0f, 1e-3);
    // Half-way to the rim gives half of 3, and downwards on the screen is negative.
    EXPECT_NEAR(stick->Vertical, -1.5f, 1e-3);
    InputWriter::TouchUp(0);
    // The touch has to be over before the key is tried, or the knob would still decide the output.
    Frames(2);
    InputWriter::SetAxis("Horizontal", 1.0f);
    Frames(1);
    EXPECT_NEAR(stick->Horizontal, 3.0f, 1e-5);
    // Clears the key so that the next screen size starts with touch input alone.
    InputWriter::SetAxis("Horizontal", NAN);
    Frames(1);
  }
}

}  // namespace
}  // namespace idle_test
