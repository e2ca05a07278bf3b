// The program in a virtual X server, played with X's own input (xdotool): one click on
// "Privacy Policy" starts the desktop's URL handler once, with the address as its one argument,
// and a real drag on the track starts the run. Click positions come from the launch scene's own
// layout at the window's size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/ui.h"
#include "scenes/launch_scene.h"
#include "scenes/scenes.h"
#include "startup/startup_config.h"
#include "support/files.h"
#include "support/game_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

class XInputTest : public testing_support::GameFixture {
 protected:
  engine::LaunchConfig Config() override {
    engine::LaunchConfig config;
    config.screenWidth = 540;  // the window's size
    config.screenHeight = 960;
    return config;
  }
  // Where a button of the launch scene is, in window points (origin top-left).
  std::string WindowPoint(const char* button) {
    engine::Button* b = engine::UI::FindButton(button);
    if (!b) return "";
    engine::Vector2 c = engine::RectTransform::On(b->gameObject())->screenRect().center();
    return std::to_string(static_cast<int>(c.x)) + " " +
           std::to_string(static_cast<int>(960 - c.y));
  }
};

TEST_F(XInputTest, AClickOpensThePolicyOnceAndADragStartsTheRun) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1 && command -v xdotool > /dev/null 2>&1"))
    GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  scenes::RegisterScenes();
  eng().LoadSceneNow(0);
  Frames(2);
  const std::string policy = WindowPoint(scenes::kPrivacyPolicyButtonName);
  const std::string accept = WindowPoint(scenes::kAcceptButtonName);
  ASSERT_FALSE(policy.empty());
  ASSERT_FALSE(accept.empty());

  const testing_support::ScratchDir scratch("voltlift-x-input");
  const fs::path& dir = scratch.path();
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "data");
  // The desktop's handler, as far as the game can tell: it notes what it was given.
  const fs::path handler = dir / "bin" / "xdg-open";
  std::ofstream(handler) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '"
                         << (dir / "calls").string() << "'\n";
  fs::permissions(handler, fs::perms::owner_all);
  const std::string events = (dir / "data" / "events.jsonl").string();
  const std::string script = dir / "drive.sh";
  std::ofstream(script)
      << "set -u\n"
      << "PATH='" << (dir / "bin").string() << "':$PATH '" VOLTLIFT_EXE << "' --data-dir '"
      << (dir / "data").string() << "' --mute > '" << (dir / "log").string() << "' 2>&1 &\n"
      << "pid=$!\n"
      << "w=$(timeout 60 xdotool search --sync --name '^Voltlift$' | head -1)\n"
      << "[ -n \"$w\" ] || { kill $pid; exit 3; }\n"
      // Click until the handler has been called: a click before the first frame is
      // drawn hits nothing (a slow machine), and a click that lands presses once.
      << "for i in $(seq 15); do\n"
      << "  xdotool mousemove --window $w " << policy << " click 1\n"
      << "  for j in $(seq 10); do [ -s '" << (dir / "calls").string()
      << "' ] && break 2; sleep 0.2; done\n"
      << "done\n"
      << "sleep 1\n"
      << "xdotool mousemove --window $w " << accept
      << " click 1\n"
      // Drag until the run has started (a drag before the level is up does
      // nothing), at most ten times.
      << "for i in $(seq 10); do\n"
      << "  sleep 1.5\n"
      << "  xdotool mousemove --window $w 270 700 mousedown 1\n"
      << "  for x in 290 310 330 350 370; do xdotool mousemove --window $w $x 700; "
         "sleep 0.05; done\n"
      << "  xdotool mouseup 1\n"
      << "  sleep 0.5\n"
      << "  grep -q '\"name\":\"Level_Start\"' '" << events << "' && break\n"
      << "done\n"
      << "kill $pid; wait $pid\n";
  const std::string command =
      "timeout 120 xvfb-run -a -s '-screen 0 720x1280x24' env -u WAYLAND_DISPLAY "
      "ASAN_OPTIONS=detect_leaks=0 sh '" +
      script + "'";
  ASSERT_NE(std::system(command.c_str()), -1);

  const std::string url = game::StartupConfig::LoadShipped().privacyPolicyUrl;
  EXPECT_EQ(Read(dir / "calls"), "1\n" + url + "\n") << Read(dir / "log");
  EXPECT_EQ(Count(Read(events), "\"name\":\"Level_Start\""), 1u) << Read(dir / "log");
}

}  // namespace
