// The window in a virtual X server the size of a small laptop screen (1366 x 768) with a window
// manager (openbox, which frames windows with a title bar as desktops do), seen through X itself
// (xwininfo, xprop) and driven by X input (xdotool): it opens within the screen, title bar and
// all, in the portrait shape, carries its icon, F11 fills the screen and gives the window back,
// and a size the player chose is the size the next run opens at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "name W H" lines of the script's output, by name.
std::map<std::string, std::pair<int, int>> Sizes(const std::string& text) {
  std::map<std::string, std::pair<int, int>> sizes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    char name[32];
    int w = 0, h = 0;
    if (std::sscanf(line.c_str(), "size %31s %d %d", name, &w, &h) == 3) sizes[name] = {w, h};
  }
  return sizes;
}

TEST(XWindow, FitsTheScreenInItsShapeHasItsIconFillsTheScreenOnF11AndKeepsItsSize) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1 && command -v xdotool > /dev/null 2>&1 "
                  "&& command -v xwininfo > /dev/null 2>&1 && command -v xprop > /dev/null 2>&1 "
                  "&& command -v openbox > /dev/null 2>&1"))
    GTEST_SKIP() << "xvfb-run, xdotool, x11-utils (xwininfo, xprop) or openbox is not installed";
  const testing_support::ScratchDir scratch("voltlift-x-window");
  const fs::path& dir = scratch.path();
  fs::create_directories(dir / "data");
  const std::string run = "'" VOLTLIFT_EXE "' --mute --data-dir '" + (dir / "data").string() +
                          "' >> '" + (dir / "log").string() + "' 2>&1 &\n";
  // Waits for the window and for the window manager to frame it (on a busy machine that can
  // take a while after the window shows), then lets the game settle its size.
  const std::string find =
      "w=$(timeout 60 xdotool search --sync --name '^Voltlift$' | head -1)\n"
      "[ -n \"$w\" ] || { kill $pid; exit 3; }\n"
      "for i in $(seq 150); do xprop -id $w _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && "
      "break; sleep 0.1; done\n"
      "sleep 1.5\n";
  // Waits up to 15 s for the window's width to be (or, with "!=", to leave) a value.
  auto widthWait = [](const char* test, int width) {
    return "for i in $(seq 150); do [ \"$(xwininfo -id $w | awk '/ Width:/{print $2}')\" " +
           std::string(test) + " " + std::to_string(width) + " ] && break; sleep 0.1; done\n";
  };
  auto size = [](const char* name) {
    return std::string(
               "xwininfo -id $w | awk '/ Width:/{w=$2} / Height:/{h=$2} END{print \"size ") +
           name + " \" w, h}'\n";
  };
  const std::string script = (dir / "drive.sh").string();
  std::ofstream(script) << "set -u\n"
                        << "openbox --sm-disable > /dev/null 2>&1 &\n"
                        << "wm=$!\n"
                        << "for i in $(seq 300); do xprop -root _NET_SUPPORTING_WM_CHECK 2>&1 | "
                           "grep -q window && break; sleep 0.1; done\n"
                        << run << "pid=$!\n"
                        << find << size("open")
                        << "xwininfo -id $w | awk '/Absolute upper-left Y:/{print \"size top \" "
                           "$4, 0}'\n"
                        << "xprop -id $w _NET_FRAME_EXTENTS | tr -d ',' | awk '{print \"size "
                           "frame \" $5, $6}'\n"
                        << "xprop -id $w _NET_WM_ICON | head -c 120\n"
                        << "echo\n"
                        << "xdotool windowfocus --sync $w key F11\n"
                        << widthWait("=", 1366) << "sleep 1\n"
                        << size("full") << "xdotool key F11\n"
                        << widthWait("!=", 1366) << "sleep 1\n"
                        << size("back") << "xdotool windowsize --sync $w 300 533\n"
                        << "sleep 1\n"
                        << "kill $pid; wait $pid\n"
                        << run << "pid=$!\n"
                        << find << size("again") << "kill $pid; wait $pid\n"
                        << "kill $wm\n";
  const testing_support::Outcome out = testing_support::Shell(
      "timeout 150 xvfb-run -a -s '-screen 0 1366x768x24' env -u "
      "WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 sh '" +
      script + "'");
  const std::string log = Read(dir / "log");
  const auto sizes = Sizes(out.output);
  ASSERT_EQ(sizes.size(), 6u) << out.output << log;
  const auto [w, h] = sizes.at("open");
  const int top = sizes.at("top").first;
  const auto [titleBar, bottomEdge] = sizes.at("frame");
  EXPECT_GT(titleBar, 0) << "no window manager framed the window\n" << out.output;
  EXPECT_GE(top - titleBar, 0) << "the title bar is off the screen\n" << out.output;
  EXPECT_LE(top + h + bottomEdge, 768) << "the window reaches below the screen\n" << out.output;
  EXPECT_GE(h, 650) << "much smaller than the screen allows";
  EXPECT_NEAR(static_cast<double>(w) / h, 540.0 / 960.0, 0.01) << w << "x" << h;
  EXPECT_NE(out.output.find("Icon (64 x 64)"), std::string::npos) << out.output;
  EXPECT_EQ(sizes.at("full"), std::make_pair(1366, 768)) << out.output << log;
  EXPECT_EQ(sizes.at("back"), std::make_pair(w, h)) << out.output << log;
  EXPECT_EQ(sizes.at("again"), std::make_pair(300, 533)) << out.output << log;
}

}  // namespace
