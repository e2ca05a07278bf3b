#include "options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace app {

ParseResult ParseOptions(int argc, char** argv) {
  Options o;
  CLI::App cli{"Voltlift: drag a chain of batteries, charge them up and launch a rocket.",
               "voltlift"};
  cli.add_flag("--headless", o.headless,
               "No window: a bot plays a campaign (the default without a display)");
  cli.add_option("--seed", o.seed, "Random seed; the same seed and options give the same run")
      ->check(CLI::NonNegativeNumber);
  uint64_t frames = 0;
  CLI::Option* framesOpt = cli.add_option("--frames", frames, "Stop after this many frames")
                               ->check(CLI::NonNegativeNumber);
  cli.add_option("--levels", o.levels, "Levels the bot plays (default 5)")
      ->check(CLI::Range(1, 100000));
  cli.add_option("--data-dir", o.dataDir, "Where the saved game and the event log live");
  cli.add_option("--ads", o.ads, "Simulated ad networks: always, never or flaky")
      ->check(CLI::IsMember({"always", "never", "flaky"}));
  cli.add_option("--bot-ads", o.botAds, "Whether the bot takes rewarded offers: accept or decline")
      ->check(CLI::IsMember({"accept", "decline"}));
  cli.add_option("--consent", o.consent,
                 "Consent region of the simulated consent flow: eea or none")
      ->check(CLI::IsMember({"eea", "none"}));
  cli.add_option("--report", o.report, "Write a JSON report, one row per level");
  cli.add_flag("--quiet", o.quiet, "No progress bar or table");
  cli.add_option("--scene", o.scene, "Start in this scene (0 launch .. 4 idle), for development")
      ->check(CLI::Range(0, 99));
  cli.add_flag("--demo", o.demo, "Show the renderer showcase in the window");
  cli.add_option("--screenshot", o.screenshot,
                 "Render in a window, write the last frame as a PNG, exit");
  cli.add_flag("--mute", o.mute, "No sound");
  cli.add_flag("--fps-report", o.fpsReport,
               "Print the work of a frame (mean, median, p99, max) and draw calls at the end");
  cli.add_flag("--unpaced", o.unpaced, "Draw frames back to back, without holding to 60 Hz");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    std::printf("%s", cli.help().c_str());
    return {std::nullopt, 0};
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "voltlift: %s\n", e.what());
    std::fprintf(stderr, "Run 'voltlift --help' for the options.\n");
    return {std::nullopt, 2};
  }
  if (*framesOpt) o.frames = frames;
  if (o.scene >= 0 && o.demo) {
    std::fprintf(stderr, "voltlift: choose either --scene or --demo\n");
    return {std::nullopt, 2};
  }
  if (!o.screenshot.empty() && o.headless) {
    std::fprintf(
        stderr,
        "voltlift: --screenshot draws in a window and cannot be combined with --headless\n");
    return {std::nullopt, 2};
  }
  if (!o.screenshot.empty() && o.frames && *o.frames == 0) {
    std::fprintf(stderr, "voltlift: --screenshot needs at least one frame\n");
    return {std::nullopt, 2};
  }
  return {o, 0};
}

}  // namespace app
