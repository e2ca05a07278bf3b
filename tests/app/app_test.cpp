// Runs the voltlift program itself: options, the headless fallback, and a screenshot in a
// virtual X server when one is installed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#ifdef VOLTLIFT_HAS_SDL
#include <stb/stb_image.h>
#endif

namespace {

struct Outcome {
  int status = -1;
  std::string output;  // stdout and stderr
};

Outcome Voltlift(const std::string& args, const std::string& prefix = "") {
  Outcome run;
  std::string command = prefix + " '" VOLTLIFT_EXE "' " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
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
                         "--scene 2 --demo"};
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
  // A screenshot cannot fall back: there is nothing to draw into.
  Outcome shot = Voltlift("--screenshot " + ::testing::TempDir() + "/never.png", kNoDisplay);
  EXPECT_EQ(shot.status, 1) << shot.output;
}

#ifdef VOLTLIFT_HAS_SDL
TEST(VoltliftScreenshot, DrawsTheShowcaseInAVirtualDisplay) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed";
  const std::string path = ::testing::TempDir() + "/voltlift_showcase.png";
  std::remove(path.c_str());
  Outcome run = Voltlift(
      "--screenshot '" + path + "' --frames 20 --mute",
      "xvfb-run -a -s '-screen 0 720x1280x24' env -u WAYLAND_DISPLAY " + kDriverLeaksAreNotOurs);
  ASSERT_EQ(run.status, 0) << run.output;

  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(pixels, nullptr) << "no picture at " << path;
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  std::set<uint32_t> colours;
  double top = 0, bottom = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
      colours.insert(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
      double luma = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
      (y < h / 8 ? top : bottom) += y < h / 8 || y >= h * 7 / 8 ? luma : 0.0;
    }
  stbi_image_free(pixels);
  EXPECT_GT(colours.size(), 1000u);  // shaded meshes, text edges and particles, not one flat colour
  EXPECT_GT(std::abs(top - bottom) / (w * h / 8.0), 20.0);  // the dark panel above the bright track

  // "... N draw calls)." from the screenshot line.
  size_t at = run.output.find(" draw calls");
  ASSERT_NE(at, std::string::npos) << run.output;
  size_t start = run.output.find_last_not_of("0123456789", at - 1) + 1;
  ASSERT_LT(start, at) << run.output;
  EXPECT_LT(std::stoi(run.output.substr(start, at - start)), 200);
}
#endif

}  // namespace
