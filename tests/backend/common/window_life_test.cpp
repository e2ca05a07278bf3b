// The one mapping of a window's life to the engine, as the desktop (focus from the window
// manager) and the browser (a hidden tab loses focus with it) use it: what the game's components
// hear, and what the backend is asked to do with its input, audio and clock.
#include "backend/common/window_life.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "support/launch_fixture.h"

namespace {

std::vector<std::string> g_heard;

class Listener : public engine::Component {
 public:
  void OnApplicationFocus(bool focused) override { g_heard.push_back(focused ? "focus" : "blur"); }
  void OnApplicationPause(bool paused) override { g_heard.push_back(paused ? "pause" : "resume"); }
};

class WindowLifeTest : public testing_support::LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    g_heard.clear();
    LoadScene(0, [] { engine::GameObject::Create("Listener")->AddComponent<Listener>(); });
    Frames(1);
  }
  backend::WindowLife Life(bool hidingTakesFocus) {
    return backend::WindowLife(
        eng(), hidingTakesFocus,
        {[] { g_heard.push_back("release input"); },
         [](bool paused) { g_heard.push_back(paused ? "audio off" : "audio on"); },
         [] { g_heard.push_back("restart clock"); }});
  }
};

// Reports in order: f/F focus lost/gained, h/H hidden/shown.
void Report(backend::WindowLife& life, const std::string& reports) {
  for (char r : reports) {
    if (r == 'f' || r == 'F') life.Focus(r == 'F');
    if (r == 'h' || r == 'H') life.Hide(r == 'h');
  }
}

TEST_F(WindowLifeTest, FocusAndVisibilityReachTheGameInThePhonesOrder) {
  struct Case {
    bool hidingTakesFocus;
    std::string reports;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      // The desktop: minimising pauses; focus is the window manager's to report.
      {false, "fF", {"release input", "blur", "focus"}},
      {false, "hH", {"pause", "audio off", "audio on", "resume", "restart clock"}},
      {false,
       "fhHF",
       {"release input", "blur", "pause", "audio off", "audio on", "resume", "restart clock",
        "focus"}},
      {false, "hh", {"pause", "audio off"}},  // a second minimise is not news
      // The browser: a hidden tab goes as a phone app does, focus first, then the pause; and
      // comes back pause first, then focus.
      {true,
       "hH",
       {"release input", "blur", "pause", "audio off", "audio on", "resume", "focus",
        "restart clock"}},
      // Focus reports while hidden wait for the tab to be shown.
      {true,
       "hfFfH",
       {"release input", "blur", "pause", "audio off", "release input", "release input", "audio on",
        "resume", "restart clock"}},
      {true, "ff", {"release input", "blur"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hidingTakesFocus ? "browser " : "desktop ") + c.reports);
    Relaunch();
    LoadScene(0, [] { engine::GameObject::Create("Listener")->AddComponent<Listener>(); });
    Frames(1);
    g_heard.clear();
    backend::WindowLife life = Life(c.hidingTakesFocus);
    Report(life, c.reports);
    EXPECT_EQ(g_heard, c.heard);
  }
}

TEST_F(WindowLifeTest, ResizeSetsTheScreenAndCloseQuitsOnce) {
  backend::WindowLife life = Life(false);
  life.Resize(600, 800, 192.0f);
  EXPECT_EQ(engine::Screen::width(), 600);
  EXPECT_EQ(engine::Screen::height(), 800);
  EXPECT_FLOAT_EQ(engine::Screen::dpi(), 192.0f);
  EXPECT_FALSE(life.closing());
  life.Close();
  life.Close();
  EXPECT_TRUE(life.closing());
  Frames(1);
  EXPECT_TRUE(eng().hasQuit());
}

}  // namespace
