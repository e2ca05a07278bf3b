// How big the window opens: as asked when the usable area holds it with its title bar,
// otherwise shrunk in the same shape until it does; never grown, never below 64 points.
#include "backend/sdl/window_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using backend::FitWindow;
using backend::WindowBox;

TEST(FitWindow, ShrinksToTheUsableAreaInTheSameShapeAndNeverGrows) {
  struct Case {
    const char* what;
    WindowBox wanted, usable, decorations, expected;
  };
  const Case cases[] = {
      {"a laptop: the height decides", {540, 960}, {1366, 741}, {2, 25}, {402, 716}},
      {"a laptop without a frame", {540, 960}, {1366, 768}, {0, 0}, {432, 768}},
      {"a large screen holds it as asked", {540, 960}, {1920, 1040}, {2, 25}, {540, 960}},
      {"never grown", {300, 533}, {2560, 1400}, {2, 25}, {300, 533}},
      {"a narrow screen: the width decides", {540, 960}, {400, 2000}, {0, 0}, {400, 711}},
      {"a remembered landscape size keeps its shape",
       {1200, 600},
       {1024, 743},
       {0, 25},
       {1024, 512}},
      {"an unknown usable area leaves it", {540, 960}, {0, 0}, {0, 0}, {540, 960}},
      {"a tiny screen stops at 64 points", {540, 960}, {40, 40}, {0, 0}, {64, 64}},
      {"a size below 64 points is raised to it", {10, 20}, {1366, 768}, {0, 0}, {64, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowBox got = FitWindow(c.wanted, c.usable, c.decorations);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
  }
}

}  // namespace
