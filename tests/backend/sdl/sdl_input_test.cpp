#include "backend/sdl/sdl_input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/input.h"
#include "engine/ui.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"

namespace {

using backend::MapKey;
using backend::SdlInput;
using engine::Input;
using engine::KeyCode;
using engine::TouchPhase;

SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
  }
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

TEST(SdlKeys, MapToTheEngineKeys) {
  const std::pair<SDL_Keycode, KeyCode> cases[] = {
      {SDLK_a, KeyCode::A},
      {SDLK_d, KeyCode::D},
      {SDLK_w, KeyCode::W},
      {SDLK_z, KeyCode::Z},
      {SDLK_0, KeyCode::Alpha0},
      {SDLK_9, KeyCode::Alpha9},
      {SDLK_LEFT, KeyCode::LeftArrow},
      {SDLK_UP, KeyCode::UpArrow},
      {SDLK_SPACE, KeyCode::Space},
      {SDLK_ESCAPE, KeyCode::Escape},
      {SDLK_AC_BACK, KeyCode::Escape},
      {SDLK_F12, KeyCode::F12},
      {SDLK_CAPSLOCK, KeyCode::None},
  };
  for (auto [sdl, key] : cases) EXPECT_EQ(MapKey(sdl), key) << SDL_GetKeyName(sdl);
}

// A fresh launch of the game's statics too: the controller test plays in the game scene.
class SdlInputTest : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    input.SetSizes(540, 960, 1080, 1920);  // a high-DPI window: two pixels per point
  }
  void Feed(const SDL_Event& e) { EXPECT_TRUE(input.Handle(e)); }
  SdlInput input;
};

TEST_F(SdlInputTest, TheMouseIsTheMouseInPixelsFromTheBottomLeftAndNoTouch) {
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 100, 60));
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), engine::Vector2(200, 1920 - 120));

  Feed(Mouse(SDL_MOUSEMOTION, 150, 60));
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), engine::Vector2(300, 1800));

  Feed(Mouse(SDL_MOUSEBUTTONUP, 150, 60));
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(SdlInputTest, RightClicksAndMovesWithoutAButtonAreNoTouch) {
  Feed(Mouse(SDL_MOUSEMOTION, 10, 10));
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT));
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_TRUE(Input::GetMouseButton(1));
}

TEST_F(SdlInputTest, FingersGetSmallIdsFromOneAndUnknownFingersAreIgnored) {
  Feed(Finger(SDL_FINGERDOWN, 9001, 0.5f, 0.25f));
  Feed(Finger(SDL_FINGERDOWN, 42, 0.1f, 0.9f));
  Feed(Finger(SDL_FINGERMOTION, 777, 0.3f, 0.3f));  // never went down
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(0).position, engine::Vector2(540, 1440));
  EXPECT_EQ(Input::GetTouch(1).fingerId, 2);

  Feed(Finger(SDL_FINGERUP, 9001, 0.5f, 0.25f));
  Frames(2);
  Feed(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));  // takes the freed id
  Frames(1);
  bool sawOne = false;
  for (const auto& t : Input::touches())
    sawOne = sawOne || (t.fingerId == 1 && t.phase == TouchPhase::Began);
  EXPECT_TRUE(sawOne);
}

TEST_F(SdlInputTest, KeysDriveTheRawAxesAndRepeatsAreNotNewPresses) {
  Feed(KeyEvent(SDL_KEYDOWN, SDLK_a));
  Feed(KeyEvent(SDL_KEYDOWN, SDLK_UP));
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
  Feed(KeyEvent(SDL_KEYDOWN, SDLK_a, true));
  Frames(1);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::A));
  EXPECT_TRUE(Input::GetKey(KeyCode::A));
  Feed(KeyEvent(SDL_KEYUP, SDLK_a));
  Feed(KeyEvent(SDL_KEYDOWN, SDLK_RIGHT));
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
}

TEST_F(SdlInputTest, ReleaseAllEndsAHeldDrag) {
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
  Feed(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
  Feed(KeyEvent(SDL_KEYDOWN, SDLK_d));
  Frames(1);
  input.ReleaseAll();
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_FALSE(Input::GetKey(KeyCode::D));
  // A later button-up does not end a second time; a new press starts anew, and the finger that
  // was let go of is a stranger now.
  Feed(Mouse(SDL_MOUSEBUTTONUP, 100, 100));
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 120, 100));
  Feed(Finger(SDL_FINGERMOTION, 7, 0.6f, 0.5f));
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(SdlInputTest, OtherEventsAreLeftToTheLoop) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  EXPECT_FALSE(input.Handle(e));
}

// One press of each kind on a button, through SDL's events as the window delivers them: a click,
// a tap, and each with the double SDL can make of it. Every one presses exactly once, whether
// its events arrive over several frames or all before one frame.
TEST_F(SdlInputTest, EveryKindOfClickOrTapPressesAButtonOnce) {
  int clicks = 0;
  LoadScene(1, [&] {
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* button = engine::GameObject::Create("Button", &canvas->transform());
    engine::RectTransform::Of(*button).sizeDelta = {300, 200};
    button->AddComponent<engine::Image>();
    button->AddComponent<engine::Button>()->onClick.Subscribe([&] { ++clicks; });
  });
  Frames(1);  // drawn once, so it can be hit
  // The button's centre: screen (540, 960) is window point (270, 480), 0.5 of the window.
  const int x = 270, y = 480;
  const float fx = 0.5f, fy = 0.5f;
  const SDL_TouchID kMouseTouch = SDL_MOUSE_TOUCHID;
  struct Case {
    const char* what;
    std::vector<std::vector<SDL_Event>> frames;  // the events that arrive before each frame
  };
  const Case cases[] = {
      {"a click", {{Mouse(SDL_MOUSEBUTTONDOWN, x, y)}, {Mouse(SDL_MOUSEBUTTONUP, x, y)}}},
      {"a quick click", {{Mouse(SDL_MOUSEBUTTONDOWN, x, y), Mouse(SDL_MOUSEBUTTONUP, x, y)}}},
      {"a tap", {{Finger(SDL_FINGERDOWN, 5, fx, fy)}, {Finger(SDL_FINGERUP, 5, fx, fy)}}},
      {"a tap and the mouse events SDL makes of it",
       {{Finger(SDL_FINGERDOWN, 5, fx, fy),
         Mouse(SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
        {Finger(SDL_FINGERUP, 5, fx, fy),
         Mouse(SDL_MOUSEBUTTONUP, x, y, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)}}},
      {"a click and the touch events SDL makes of it",
       {{Mouse(SDL_MOUSEBUTTONDOWN, x, y), Finger(SDL_FINGERDOWN, 0, fx, fy, kMouseTouch)},
        {Mouse(SDL_MOUSEBUTTONUP, x, y), Finger(SDL_FINGERUP, 0, fx, fy, kMouseTouch)}}},
      {"a quick click and its touch double",
       {{Mouse(SDL_MOUSEBUTTONDOWN, x, y), Finger(SDL_FINGERDOWN, 0, fx, fy, kMouseTouch),
         Mouse(SDL_MOUSEBUTTONUP, x, y), Finger(SDL_FINGERUP, 0, fx, fy, kMouseTouch)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clicks = 0;
    for (const auto& events : c.frames) {
      for (const SDL_Event& e : events) Feed(e);
      Frames(1);
    }
    Frames(3);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Input::touchCount(), 0);
  }
}

// A game controller as SDL itself makes one (a virtual controller, whose events come through
// SDL's own game-controller mapping): the left stick drives the axes the idle character walks
// by and the chain steers by, a stick at rest gives them back to the keys, the pad moves the
// focus and A presses the focused button.
class SdlControllerTest : public SdlInputTest {
 protected:
  void SetUp() override {
    SdlInputTest::SetUp();
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device_, 0) << SDL_GetError();
    Pump();
    joystick_ = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device_));
    ASSERT_NE(joystick_, nullptr) << "the controller was not opened";
  }
  void TearDown() override {
    SDL_JoystickDetachVirtual(device_);
    Pump();
    SDL_Quit();
    SdlInputTest::TearDown();
  }
  // SDL's queue into the backend's input, as the window's loop does.
  void Pump() {
    SDL_JoystickUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) input.Handle(e);
  }
  void Stick(Sint16 x, Sint16 y) {
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x);
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, y);
    Pump();
    Frames(1);
  }
  void Button(SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(joystick_, button, 1);
    Pump();
    Frames(1);
    SDL_JoystickSetVirtualButton(joystick_, button, 0);
    Pump();
    Frames(1);
  }
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(SdlControllerTest, TheLeftStickDrivesTheAxesAndGivesThemBackAtRest) {
  struct Case {
    Sint16 x, y;
    float horizontal, vertical;  // SDL's y is down, the game's up
  };
  const Case cases[] = {
      {32767, 0, 1.0f, 0.0f},    {-32768, 0, -1.0f, 0.0f}, {0, -32768, 0.0f, 1.0f},
      {0, 32767, 0.0f, -1.0f},   {16384, 0, 0.375f, 0.0f},  // half way: from the dead zone on
      {3000, -3000, 0.0f, 0.0f},                            // resting near the centre is no push
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    Stick(c.x, c.y);
    EXPECT_NEAR(Input::GetAxisRaw("Horizontal"), c.horizontal, 0.02f);
    EXPECT_NEAR(Input::GetAxisRaw("Vertical"), c.vertical, 0.02f);
  }
  // At rest the keys have the axes again.
  Stick(0, 0);
  engine::InputWriter::Key(KeyCode::D, true);
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  engine::InputWriter::Key(KeyCode::D, false);
}

TEST_F(SdlControllerTest, ThePadMovesTheFocusAndAPressesTheFocusedButton) {
  std::vector<std::string> clicks;
  LoadScene(1, [&] {
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    for (auto [name, y] : {std::pair{"Top", 300.0f}, std::pair{"Bottom", -300.0f}}) {
      auto* b = engine::GameObject::Create(name, &canvas->transform());
      engine::RectTransform& rt = engine::RectTransform::Of(*b);
      rt.sizeDelta = {std::string(name) == "Bottom" ? 500.0f : 400.0f, 200};
      rt.SetAnchoredPosition({0, y});
      b->AddComponent<engine::Image>();
      b->AddComponent<engine::Button>()->onClick.Subscribe(
          [&clicks, name = std::string(name)] { clicks.push_back(name); });
    }
  });
  Frames(1);
  Button(SDL_CONTROLLER_BUTTON_A);  // shows the focus on the larger button
  EXPECT_TRUE(clicks.empty());
  Button(SDL_CONTROLLER_BUTTON_A);
  Button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  Button(SDL_CONTROLLER_BUTTON_A);
  Button(SDL_CONTROLLER_BUTTON_B);  // no meaning: nothing
  EXPECT_EQ(clicks, (std::vector<std::string>{"Bottom", "Top"}));
}

// On the track the stick is the thumb: held right it starts the run and steers the chain right,
// held left it steers it back, at rest the chain keeps its lane.
TEST_F(SdlControllerTest, TheLeftStickStartsTheRunAndSteersTheChain) {
  scenes::RegisterScenes();
  eng().LoadSceneNow(scenes::kGameScene);
  Seconds(1);
  auto playerX = [] { return engine::GameObject::Find("Player")->transform().position().x; };
  const float start = playerX();
  EXPECT_FALSE(game::GameConstants::LevelStarted);
  Stick(32767, 0);
  Seconds(0.3);
  EXPECT_TRUE(game::GameConstants::LevelStarted);
  const float right = playerX();
  EXPECT_GT(right, start + 0.5f);
  Stick(-32768, 0);
  Seconds(0.3);
  const float left = playerX();
  EXPECT_LT(left, right - 0.5f);
  Stick(0, 0);
  Seconds(0.3);
  EXPECT_NEAR(playerX(), left, 1e-4f);
}

}  // namespace
