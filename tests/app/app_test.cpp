// Runs the voltlift program itself: options, the headless fallback, and a screenshot in a
// virtual X server when one is installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/program.h"

#ifdef VOLTLIFT_HAS_SDL
#include <stb/stb_image.h>
#endif

namespace {

using testing_support::Outcome;
using testing_support::ScratchDir;
using testing_support::Shell;

// A data directory of its own for every run: a run never sees what an earlier one saved (a
// policy accepted by a bot campaign would skip the launch scene's panel, for instance).
Outcome Voltlift(const std::string& args, const std::string& prefix = "") {
  const ScratchDir home("voltlift-app-data");
  return Shell(prefix + " env XDG_DATA_HOME='" + home.string() + "' '" VOLTLIFT_EXE "' " + args);
}

const char* kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY";
// Sanitizer builds: the GL driver keeps allocations it never frees and is unloaded before the
// leak check, which then cannot even name them; they are not ours.
const std::string kDriverLeaksAreNotOurs =
    std::string("ASAN_OPTIONS=") +
    (std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") + ":detect_leaks=0";

size_t Count(const std::string& text, const std::string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

TEST(VoltliftOptions, BadOptionsExitWithTwo) {
  const char* cases[] = {"--bogus",
                         "--frames",
                         "--frames x",
                         "--frames -3",
                         "--seed 1.5",
                         "--screenshot",
                         "--headless --screenshot shot.png",
                         "--screenshot shot.png --frames 0",
                         "--scene 7",
                         "--scene 100",
                         "--scene 2 --demo",
                         "--gallery",
                         "--gallery pictures --headless",
                         "--gallery pictures --scene 2"};
  for (const char* args : cases) {
    Outcome run = Voltlift(args, kNoDisplay);
    EXPECT_EQ(run.status, 2) << args << "\n" << run.output;
  }
}

TEST(VoltliftOptions, HeadlessRunsTheFramesAsked) {
  Outcome run = Voltlift("--headless --frames 5 --seed 7");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Ran 5 frames headless."), std::string::npos) << run.output;
  Outcome demo = Voltlift("--headless --demo --frames 5");
  EXPECT_EQ(demo.status, 0) << demo.output;
  Outcome game = Voltlift("--headless --scene 2 --frames 5");
  EXPECT_EQ(game.status, 0) << game.output;
  EXPECT_NE(game.output.find("Ran 5 frames headless."), std::string::npos) << game.output;
}

TEST(VoltliftOptions, WithoutADisplayItFallsBackToHeadlessWithOneLine) {
  Outcome run = Voltlift("--frames 3", kNoDisplay);
  EXPECT_EQ(run.status, 0) << run.output;
#ifdef VOLTLIFT_HAS_SDL
  EXPECT_EQ(Count(run.output, "running headless"), 1u) << run.output;
#endif
  EXPECT_NE(run.output.find("Ran 3 frames headless."), std::string::npos) << run.output;
#ifdef VOLTLIFT_HAS_SDL
  // A DISPLAY that names no running server is no display either, not a window nobody sees
  // (SDL would draw off screen): the same one line, and the bot plays.
  Outcome nobody =
      Voltlift("--frames 3",
               "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:987 " + kDriverLeaksAreNotOurs);
  EXPECT_EQ(nobody.status, 0) << nobody.output;
  EXPECT_EQ(Count(nobody.output, "running headless"), 1u) << nobody.output;
  EXPECT_NE(nobody.output.find("Ran 3 frames headless."), std::string::npos) << nobody.output;
#endif
  // A screenshot cannot fall back: there is nothing to draw into.
  const ScratchDir pictures("voltlift-app-shot");
  Outcome shot = Voltlift("--screenshot '" + (pictures / "never.png").string() + "'", kNoDisplay);
  EXPECT_EQ(shot.status, 1) << shot.output;
  EXPECT_FALSE(std::filesystem::exists(pictures / "never.png"));
}

// The progress bar is redrawn in place only on a terminal; into a file or a pipe each level
// played is one line, and no carriage return reaches the log.
TEST(VoltliftOptions, TheProgressBarIsDrawnOnATerminalAndOneLineALevelElsewhere) {
  if (std::system("command -v script > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "script (util-linux) is not installed, so no terminal can be lent";
  const ScratchDir scratch("voltlift-progress");
  const std::string run = "'" VOLTLIFT_EXE "' --headless --levels 2 --seed 4 --mute";
  struct Case {
    const char* where;
    std::string command;
    bool bar;
  };
  const Case cases[] = {
      {"a pipe", "env XDG_DATA_HOME='" + (scratch / "pipe").string() + "' " + run, false},
      {"a terminal",
       "env XDG_DATA_HOME='" + (scratch / "tty").string() + "' script -qefc \"" + run +
           "\" /dev/null",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const Outcome out = Shell(c.command);
    EXPECT_EQ(out.status, 0) << out.output;
    EXPECT_EQ(Count(out.output, "##] 2/2 levels"), c.bar ? 1u : 0u) << out.output;
    EXPECT_EQ(Count(out.output, "levels played\n"), c.bar ? 0u : 2u) << out.output;
    if (!c.bar) {
      EXPECT_EQ(out.output.find('\r'), std::string::npos) << out.output;
    }
  }
}

#ifdef VOLTLIFT_HAS_SDL
struct Shot {
  Outcome run;
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  size_t colours = 0;
  int drawCalls = -1;  // from the "... N draw calls)." line
};

// Reads a PNG into `shot` (pixels, size and how many colours it has).
void ReadPicture(const std::string& path, Shot& shot) {
  int channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &shot.width, &shot.height, &channels, 4);
  if (pixels) {
    shot.rgba.assign(pixels, pixels + static_cast<size_t>(shot.width) * shot.height * 4);
    stbi_image_free(pixels);
  }
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 3 < shot.rgba.size(); i += 4)
    colours.insert(static_cast<uint32_t>(shot.rgba[i]) << 16 |
                   static_cast<uint32_t>(shot.rgba[i + 1]) << 8 | shot.rgba[i + 2]);
  shot.colours = colours.size();
}

// Takes a screenshot in a virtual X server; false when there is none to start.
bool TakeShot(const std::string& args, const std::string& name, Shot& shot) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) return false;
  const ScratchDir pictures("voltlift-app-shot");
  const std::string path = (pictures / name).string();
  shot.run = Voltlift(
      args + " --screenshot '" + path + "' --mute",
      "xvfb-run -a -s '-screen 0 720x1280x24' env -u WAYLAND_DISPLAY " + kDriverLeaksAreNotOurs);
  ReadPicture(path, shot);
  size_t at = shot.run.output.find(" draw calls");
  if (at != std::string::npos) {
    size_t start = shot.run.output.find_last_not_of("0123456789", at - 1) + 1;
    if (start < at) shot.drawCalls = std::stoi(shot.run.output.substr(start, at - start));
  }
  return true;
}

double MeanLuma(const Shot& shot, int fromRow, int toRow) {
  double sum = 0;
  for (int y = fromRow; y < toRow; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const unsigned char* p = &shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4];
      sum += 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
    }
  return sum / (static_cast<double>(toRow - fromRow) * shot.width);
}

TEST(VoltliftScreenshot, DrawsTheShowcaseAndTheGameSceneInAVirtualDisplay) {
  Shot showcase, game;
  if (!TakeShot("--demo --frames 20", "voltlift_showcase.png", showcase))
    GTEST_SKIP() << "xvfb-run is not installed";
  ASSERT_EQ(showcase.run.status, 0) << showcase.run.output;
  ASSERT_EQ(showcase.width, 540) << "no picture written\n" << showcase.run.output;
  EXPECT_EQ(showcase.height, 960);
  EXPECT_GT(showcase.colours,
            1000u);  // shaded meshes, text edges and particles, not one flat colour
  // The dark panel at the top over the bright track at the bottom.
  EXPECT_GT(MeanLuma(showcase, showcase.height * 7 / 8, showcase.height) -
                MeanLuma(showcase, 0, showcase.height / 8),
            20.0);
  EXPECT_GT(showcase.drawCalls, 5);
  EXPECT_LT(showcase.drawCalls, 200);

  ASSERT_TRUE(TakeShot("--scene 2 --frames 30", "voltlift_game.png", game));
  ASSERT_EQ(game.run.status, 0) << game.run.output;
  ASSERT_EQ(game.rgba.size(), showcase.rgba.size()) << game.run.output;
  EXPECT_GT(game.colours, 20u);
  EXPECT_NE(game.rgba, showcase.rgba);
  EXPECT_LT(game.drawCalls, 200);
}

// Every scene of the game in the window: it draws in well under 200 draw calls, it is a
// picture (not one flat colour), and no two scenes look the same.
TEST(VoltliftScreenshot, EachOfTheFiveScenesDrawsItsOwnPicture) {
  Shot shots[5];
  for (int scene = 0; scene < 5; ++scene) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    if (!TakeShot("--scene " + std::to_string(scene) + " --frames 40",
                  "voltlift_scene" + std::to_string(scene) + ".png", shots[scene]))
      GTEST_SKIP() << "xvfb-run is not installed";
    const Shot& shot = shots[scene];
    ASSERT_EQ(shot.run.status, 0) << shot.run.output;
    ASSERT_EQ(shot.width, 540) << "no picture written\n" << shot.run.output;
    EXPECT_GT(shot.colours, 100u) << "a flat picture";
    EXPECT_GT(shot.drawCalls, 0) << shot.run.output;
    EXPECT_LT(shot.drawCalls, 200) << shot.run.output;
    for (int other = 0; other < scene; ++other)
      EXPECT_NE(shot.rgba, shots[other].rgba) << "scene " << other << " looks the same";
  }
}

// A screenshot is of frame N at 60 Hz, however fast the machine runs the frames: the same scene
// and frame count give the same picture run after run. The loading scene is the telling one:
// with real frame times a loaded machine had already left it for the game scene by frame 40.
TEST(VoltliftScreenshot, TheSameSceneAndFrameGiveTheSamePictureOnEveryRun) {
  Shot first, again;
  if (!TakeShot("--scene 1 --frames 40", "first.png", first))
    GTEST_SKIP() << "xvfb-run is not installed";
  ASSERT_TRUE(TakeShot("--scene 1 --frames 40", "again.png", again));
  ASSERT_EQ(first.run.status, 0) << first.run.output;
  ASSERT_EQ(again.run.status, 0) << again.run.output;
  ASSERT_EQ(first.width, 540) << "no picture written\n" << first.run.output;
  EXPECT_GT(first.colours, 100u) << "a flat picture";
  EXPECT_TRUE(first.rgba == again.rgba) << "two runs drew two different moments";
}

// The gallery: a picture of each key moment of a played level and its idle visit, at the
// phone's size, each a real picture and no two alike. It draws through SDL's off-screen driver,
// which needs no X server, so it races no other test for a display.
TEST(VoltliftGallery, WritesEveryKeyMomentOfALevelAndItsIdleVisit) {
  namespace fs = std::filesystem;
  const ScratchDir scratch("voltlift-gallery");
  const fs::path dir = scratch / "pictures";
  Outcome run = Voltlift(
      "--gallery '" + dir.string() + "' --mute",
      "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen " + kDriverLeaksAreNotOurs);
  if (run.status != 0 && run.output.find("no window to draw in") != std::string::npos)
    GTEST_SKIP() << "no off-screen GL here: " << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  const char* moments[] = {"start", "chain", "gate", "pour", "flight", "payout", "unlock", "idle"};
  std::vector<Shot> shots(std::size(moments));
  for (size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE(moments[i]);
    const std::string path = (dir / (std::string(moments[i]) + ".png")).string();
    EXPECT_NE(run.output.find(path), std::string::npos) << "the path is printed";
    ReadPicture(path, shots[i]);
    ASSERT_EQ(shots[i].width, 540) << run.output;
    EXPECT_EQ(shots[i].height, 960);
    EXPECT_GT(shots[i].colours, 200u) << "a flat picture";
    for (size_t other = 0; other < i; ++other)
      EXPECT_NE(shots[i].rgba, shots[other].rgba) << moments[other] << " looks the same";
  }

  // Each theme's mid-run picture, against the first level's and each other: the colours differ,
  // not only where things stand. Histograms of 8 levels a channel, compared by their overlap
  // (1: the same colours in the same shares).
  const char* themed[] = {"chain", "level_05", "level_11", "level_13", "level_25"};
  std::vector<std::vector<double>> histograms;
  for (const char* name : themed) {
    Shot shot;
    const std::string path = (dir / (std::string(name) + ".png")).string();
    EXPECT_NE(run.output.find(path), std::string::npos) << name << " is printed";
    ReadPicture(path, shot);
    ASSERT_EQ(shot.width, 540) << name;
    std::vector<double>& h = histograms.emplace_back(512, 0.0);
    const size_t pixels = shot.rgba.size() / 4;
    for (size_t i = 0; i < pixels; ++i) {
      const unsigned char* p = &shot.rgba[i * 4];
      h[(p[0] >> 5) << 6 | (p[1] >> 5) << 3 | p[2] >> 5] += 1.0 / static_cast<double>(pixels);
    }
  }
  for (size_t i = 0; i < histograms.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      double overlap = 0;
      for (size_t b = 0; b < 512; ++b) overlap += std::min(histograms[i][b], histograms[j][b]);
      EXPECT_LT(overlap, 0.6) << themed[i] << " and " << themed[j] << " share their colours";
    }
}

// A window that gets a stop signal quits as if it were closed: saved, with one line.
TEST(VoltliftWindow, AStopSignalQuitsTheGameAndSavesIt) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed";
  for (const char* signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    const ScratchDir scratch("voltlift-app-data");
    const std::string data = scratch.string();
    // Sent once the game is up (its store exists) and has run a moment.
    // In double quotes for sh -c, hence the escaped dollars; a game that does not quit within
    // 30 s is killed.
    const std::string script =
        "env -u WAYLAND_DISPLAY " + kDriverLeaksAreNotOurs + " '" + VOLTLIFT_EXE +
        "' --mute --data-dir '" + data + "' & p=\\$!; n=0; while [ ! -s '" + data +
        "/prefs.sqlite3' ] && [ \\$n -lt 200 ]; do sleep 0.05; n=\\$((n+1)); done; sleep 1; "
        "kill -" +
        signal +
        " \\$p; n=0; while kill -0 \\$p 2>/dev/null && [ \\$n -lt 300 ]; "
        "do sleep 0.1; n=\\$((n+1)); done; kill -KILL \\$p 2>/dev/null; wait \\$p; echo exit \\$?";
    Outcome run = Shell("xvfb-run -a -s '-screen 0 720x1280x24' sh -c \"" + script + "\"");
    EXPECT_NE(run.output.find(std::string("stopped by SIG") + signal), std::string::npos)
        << run.output;
    const int code = std::string(signal) == "TERM" ? 128 + SIGTERM : 128 + SIGHUP;
    EXPECT_NE(run.output.find("exit " + std::to_string(code)), std::string::npos) << run.output;
    // The first launch's save, and the quit's.
    EXPECT_GE(Count(run.output, "Data Saved."), 2u) << run.output;
  }
}
#endif

}  // namespace
