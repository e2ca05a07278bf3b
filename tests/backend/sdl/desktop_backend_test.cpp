// The desktop loop in SDL's off-screen video driver: a real GL ES context and real SDL events,
// no display server needed.
#include "backend/sdl/desktop_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/input.h"
#include "engine/render_system.h"
#include "support/files.h"
#include "support/launch_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Shared by the recorder and the test bodies, in order of arrival. It outlives each test, so SetUp
// has to empty it.
std::vector<std::string> g_events;

class Recorder : public engine::Component, public engine::RenderContributor {
 public:
  void OnEnable() override { engine::RenderSystem::Get().Add(this); }
  void OnDisable() override { engine::RenderSystem::Get().Remove(this); }
  void Update() override {
    // The count is checked first because GetTouch(0) needs a touch to exist. Touches are looked at
    // before the mouse and the key, which fixes their order in the log when all arrive in one
    // frame.
    if (engine::Input::touchCount() > 0 &&
        engine::Input::GetTouch(0).phase == engine::TouchPhase::Began)
      g_events.push_back("touch");
    if (engine::Input::GetMouseButtonDown(0)) g_events.push_back("mouse");
    if (engine::Input::GetKeyDown(engine::KeyCode::D)) g_events.push_back("key D");
  }
  void OnApplicationFocus(bool focused) override { g_events.push_back(focused ? "focus" : "blur"); }
  void OnApplicationPause(bool paused) override { g_events.push_back(paused ? "pause" : "resume"); }
  void OnApplicationQuit() override { g_events.push_back("quit"); }
  void Contribute(engine::RenderList& list) override {
    list.camera.valid = true;
    for (int i = 0; i < 300; ++i) {
      engine::MeshDraw d;
      // Shapes alternate, 150 of each, so joining only neighbouring equal meshes would still take
      // 300 calls; the draw call limit in the test holds only if meshes are grouped by shape.
      d.mesh = i % 2 ? engine::PrimitiveMesh::Cube : engine::PrimitiveMesh::Sphere;
      // A grid of 20 columns and 15 rows, 20 units along z: i = 0 lands at (-10, -7) and i = 299
      // at (9, 7).
      d.world[3] = engine::Vector4(static_cast<float>(i % 20) - 10.0f,
                                   static_cast<float>(i / 20) - 7.0f, 20, 1);
      list.meshes.push_back(d);
    }
    engine::TextRun text;
    text.text = "Hello";
    text.max = {200, 50};
    list.uiOrder.push_back(-1);
    list.screenTexts.push_back(text);
  }
};

backend::DesktopResult RunWindow(engine::Engine& engine, const backend::DesktopOptions& options,
                                 std::string* why = nullptr,
                                 backend::DesktopReport* report = nullptr) {
#if defined(__SANITIZE_ADDRESS__)
  // The GL driver keeps allocations it never frees and is unloaded at SDL_Quit, after which the
  // leak checker cannot even name them. They are not ours.
  __lsan::ScopedDisabler driverAllocations;
#endif
  return backend::RunDesktop(engine, options, why, report);
}

// SDL_PushEvent copies the event into the queue, so a local is enough. The window code matters
// only for SDL_WINDOWEVENT; SDL_QUIT leaves it at 0.
void Push(Uint32 type, Uint8 windowEvent = 0) {
  SDL_Event e{};
  e.type = type;
  e.window.event = windowEvent;
  SDL_PushEvent(&e);
}

class DesktopBackendTest : public testing_support::LaunchFixture {
 protected:
  void SetUp() override {
    // SDL reads this when its video part starts, so it must be set before a run; the 1 replaces a
    // value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    LaunchFixture::SetUp();
    g_events.clear();
    LoadScene(0, [] { engine::GameObject::Create("Recorder")->AddComponent<Recorder>(); });
  }
  void TearDown() override {
    LaunchFixture::TearDown();
    unsetenv("SDL_VIDEODRIVER");
  }
};

TEST_F(DesktopBackendTest, WindowAndInputEventsReachTheGameUntilTheWindowCloses) {
  backend::DesktopOptions options;
  options.mute = true;
  options.vsync = false;
  // Acts as the script of the run: events queued after one frame are met by the loop later, and
  // spreading them over frames keeps the order of the log definite.
  options.afterFrame = [](uint64_t frame) {
    switch (frame) {
      case 2:
        Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
        break;
      case 3:
        Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
        break;
      case 4:
        // Both wait in the queue together, so the loop has to act on each in turn; looking only at
        // the final window state would log neither pause nor resume.
        Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
        Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
        break;
      case 5:
        // The loop owns the window and hands out no handle, so it is found through the current GL
        // context.
        SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 600, 800);
        break;
      case 6: {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 10;
        e.button.y = 10;
        SDL_PushEvent(&e);
        // SDL_Event is a union, so it is zeroed between uses lest bytes of the mouse event show
        // through in the finger event.
        e = {};
        e.type = SDL_FINGERDOWN;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 3;
        // SDL gives finger positions as fractions of the window, unlike the mouse's window
        // coordinates: 0.5, 0.5 is the centre, (300, 400) at 600 x 800.
        e.tfinger.x = 0.5f;
        e.tfinger.y = 0.5f;
        SDL_PushEvent(&e);
        e = {};
        e.type = SDL_KEYDOWN;
        // Only the key symbol is set and the scancode stays 0, so the key must be recognised by
        // its symbol.
        e.key.keysym.sym = SDLK_d;
        SDL_PushEvent(&e);
        break;
      }
      case 9:
        Push(SDL_QUIT);
        break;
      case 200:
        Push(SDL_QUIT);
        break;  // never hang if the first close went unseen
      default:
        break;
    }
  };
  std::string why;
  backend::DesktopReport report;
  backend::DesktopResult result = RunWindow(eng(), options, &why, &report);
  if (result == backend::DesktopResult::NoDisplay) GTEST_SKIP() << "no off-screen GL here: " << why;
  ASSERT_EQ(result, backend::DesktopResult::Finished);
  EXPECT_TRUE(eng().hasQuit());
  // The mouse press was queued before the finger, yet "touch" comes first because Update checks
  // touches first. Neither button nor key is ever released, so single entries also show that a
  // held press counts as down in one frame only.
  EXPECT_EQ(g_events, (std::vector<std::string>{"blur", "focus", "pause", "resume", "touch",
                                                "mouse", "key D", "quit"}));
  EXPECT_EQ(report.frames, 9u);  // the close is handled in the frame after it was pushed
  EXPECT_EQ(report.width, 600);
  EXPECT_EQ(report.height, 800);
  EXPECT_EQ(engine::Screen::width(), 600);
  // 300 meshes in a handful of calls: the sky, then spheres and cubes once each in the shadow
  // map, lit and outlined, then the text.
  EXPECT_GE(report.drawCalls, 3);
  // One call for the sky, two shapes in each of three passes, and one for the text: 1 + 2 * 3 + 1
  // = 8.
  EXPECT_LE(report.drawCalls, 8);
}

TEST_F(DesktopBackendTest, AScreenshotIsTheLastFrameAsAPng) {
  backend::DesktopOptions options;
  options.mute = true;
  // No quit event is pushed here; the frame count alone ends the run.
  options.frames = 3;
  const testing_support::ScratchDir scratch("voltlift-desktop");
  options.screenshot = (scratch / "shot.png").string();
  std::string why;
  backend::DesktopReport report;
  auto result = RunWindow(eng(), options, &why, &report);
  if (result == backend::DesktopResult::NoDisplay) GTEST_SKIP() << "no off-screen GL here: " << why;
  ASSERT_EQ(result, backend::DesktopResult::Finished);
  EXPECT_EQ(report.frames, 3u);
  FILE* f = std::fopen(options.screenshot.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Zeroed so that a short read leaves bytes that fail the checks below. A PNG starts with a
  // non-text byte, so the letters sit at 1 to 3.
  unsigned char magic[8] = {};
  EXPECT_EQ(std::fread(magic, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_EQ(magic[1], 'P');
  EXPECT_EQ(magic[2], 'N');
  EXPECT_EQ(magic[3], 'G');
}

TEST_F(DesktopBackendTest, AnUnwritableScreenshotIsAFailure) {
  backend::DesktopOptions options;
  options.mute = true;
  options.frames = 1;
  // A missing directory makes the write fail even for root, which a read-only one might not.
  options.screenshot = "/nonexistent-dir/shot.png";
  engine::LogCapture log;
  auto result = RunWindow(eng(), options);
  if (result == backend::DesktopResult::NoDisplay) GTEST_SKIP();
  EXPECT_EQ(result, backend::DesktopResult::Failed);
}

}  // namespace
