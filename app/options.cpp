/*
 * Turns the command line into an Options value, or into an exit code when there is nothing to run.
 * CLI11 splits the line and fills flags and texts; seed, frames, levels and scene stay text until
 * the parse has succeeded. They are then checked for range, followed by the path and word options
 * and last the combinations that exclude each other. The helpers report a bad value by throwing a
 * Refusal, and one handler at the end turns the first of them into a line on stderr and code 2, so
 * a caller never gets half-checked options.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "scenes/idle_scene.h"
#include "scenes/launch_scene.h"
#include "tuning.h"

namespace app {

namespace {

// A value as the refusal quotes it: on one line whatever it holds, and short.
std::string Shown(std::string_view value) {
  // The limit counts bytes of the value, not printed characters: a newline inside it is written as
  // the four characters \x0a, so the quoted text can be longer than 24.
  constexpr size_t kLongest = 24;
  std::string out = "'";
  for (size_t i = 0; i < value.size() && i < kLongest; ++i) {
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative and count as
    // control characters. This way the bytes of UTF-8 text go through as they are.
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (value.size() > kLongest) out += "...";
  return out + "'";
}

// Plain decimal digits only: no sign, no spaces, no 0x, nothing after them.
std::optional<uint64_t> WholeNumber(std::string_view text, uint64_t lowest, uint64_t highest) {
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t value = 0;
  // Only digits get this far, so an error here means overflow: 18446744073709551616 is one too
  // many for 64 bits and is refused instead of wrapping around. Leading zeros are accepted, so 007
  // reads as 7.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

// Why the command line is refused, in one line naming the option.
struct Refusal {
  std::string text;
};

// Never returns. Number relies on that when it dereferences its optional after the test.
void Refuse(const std::string& text) {
  throw Refusal{text};
}

uint64_t Number(const char* option, const std::string& text, uint64_t lowest, uint64_t highest) {
  std::optional<uint64_t> n = WholeNumber(text, lowest, highest);
  if (!n)
    Refuse(std::string(option) + ": " + Shown(text) + " is not a whole number from " +
           std::to_string(lowest) + " to " + std::to_string(highest));
  return *n;
}

// The list for the message grows while the words are compared, so it is complete exactly when
// nothing matched. Case counts: Always is refused for --ads.
void OneOf(const char* option, const std::string& text,
           std::initializer_list<const char*> allowed) {
  std::string list;
  for (const char* a : allowed) {
    if (text == a) return;
    list += list.empty() ? a : std::string(", ") + a;
  }
  Refuse(std::string(option) + ": " + Shown(text) + " is not one of " + list);
}

// In Options an empty path stands for an option that was not given, so without this an explicit
// empty path would silently pass for an absent one.
void NotEmpty(const char* option, const std::string& text) {
  if (text.empty()) Refuse(std::string(option) + " needs a path, not an empty text");
}

// CLI11's own messages (an unknown option, a missing value) quote what was typed.
std::string OneLine(std::string_view text) {
  std::string out;
  for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
  constexpr size_t kLongest = 160;
  if (out.size() > kLongest) out = out.substr(0, kLongest) + "...";
  return out;
}

}  // namespace

ParseResult ParseOptions(int argc, char** argv) {
  Options o;
  CLI::App cli{"Voltlift: drag a chain of batteries, charge them up and launch a rocket.",
               "voltlift"};
  // Values are taken as typed and read below, so every bad one gets the same kind of answer.
  std::string seed, frames, levels, scene;
  cli.add_flag("--headless", o.headless,
               "No window: a bot plays a campaign (the default without a display)");
  cli.add_option("--seed", seed, "Random seed; the same seed and options give the same run")
      ->type_name("N");
  cli.add_option("--frames", frames, "Stop after this many frames")->type_name("N");
  cli.add_option("--levels", levels, "Levels the bot plays (default 5, at most 100000)")
      ->type_name("N");
  cli.add_option("--data-dir", o.dataDir, "Where the saved game and the event log live");
  cli.add_option("--ads", o.ads, "Simulated ad networks: always, never or flaky");
  cli.add_option("--bot-ads", o.botAds, "Whether the bot takes rewarded offers: accept or decline");
  cli.add_option("--consent", o.consent,
                 "Consent region of the simulated consent flow: eea or none");
  // These options bring their own checks, which run inside cli.parse; a failure there arrives
  // below as a ParseError. Their callbacks keep a reference to o, so it has to outlive the parse.
  AddTuningOptions(cli, o);
  cli.add_option("--report", o.report, "Write a JSON report, one row per level");
  cli.add_flag("--quiet", o.quiet, "No progress bar or table");
  cli.add_option("--scene", scene, "Start in this scene (0 launch .. 4 idle), for development")
      ->type_name("N");
  cli.add_flag("--demo", o.demo, "Show the renderer showcase in the window");
  cli.add_option("--screenshot", o.screenshot,
                 "Render in a window, write the last frame as a PNG, exit");
  cli.add_option("--gallery", o.gallery,
                 "Play the first level and its idle visit, write PNGs of the key moments into "
                 "this folder, exit");
  cli.add_flag("--mute", o.mute, "No sound");
  cli.add_flag("--fps", o.fps, "Show the frame rate on the screen (F3 switches it while playing)");
  cli.add_flag("--fps-report", o.fpsReport,
               "Print the work of a frame (mean, median, p99, max) and draw calls at the end");
  cli.add_option("--quality-tier", o.qualityTier,
                 "In the browser, draw at this quality tier (0 the full look .. 4 the plainest) "
                 "instead of following how the frames arrive")
      ->type_name("N")
      ->check(CLI::Range(0, 4));
  cli.add_flag("--unpaced", o.unpaced, "Draw frames back to back, without holding to 60 Hz");
  cli.set_version_flag("--version", std::string("voltlift ") + VOLTLIFT_VERSION,
                       "Print the version and exit");
  // Given twice, which one would count? Neither: the line is refused below. Only --config is
  // meant to be given once per value.
  auto repeatable = [](const CLI::Option* option) { return option->get_name() == "--config"; };
  // TakeLast keeps CLI11 from ending the parse on a repeat with an error of its own, while count()
  // still covers each occurrence for the loop after the parse. This has to come after the last
  // option is added, or a later one would keep the default policy.
  for (CLI::Option* option : cli.get_options())
    if (!repeatable(option)) option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Tells an absent option from one given with an empty value: an empty --seed must be refused,
  // not left at the default of 1.
  auto given = [&](const char* name) { return cli.get_option(name)->count() > 0; };
  try {
    // The inner block translates CLI11's exceptions. A Refusal thrown from its last handler leaves
    // this block and reaches the outer handler, like those of the checks further down.
    try {
      // CallForHelp and CallForVersion derive from ParseError, so their handlers have to stand
      // before it, or --help would end as a refusal with code 2.
      cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      std::printf("%s", cli.help().c_str());
      return {std::nullopt, 0};
    } catch (const CLI::CallForVersion& e) {
      std::printf("%s\n", e.what());
      return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
      Refuse(OneLine(e.what()) + " (see --help)");
    }
    for (CLI::Option* option : cli.get_options())
      if (!repeatable(option) && option->count() > 1)
        Refuse(option->get_name() + " is given more than once");
    if (given("--seed")) o.seed = Number("--seed", seed, 0, std::numeric_limits<uint64_t>::max());
    if (given("--frames"))
      o.frames = Number("--frames", frames, 0, std::numeric_limits<uint64_t>::max());
    // The upper bound fits an int, so the cast loses nothing; raising it past INT_MAX would change
    // that.
    if (given("--levels")) o.levels = static_cast<int>(Number("--levels", levels, 1, 100000));
    if (given("--scene"))
      o.scene =
          static_cast<int>(Number("--scene", scene, scenes::kLaunchScene, scenes::kIdleScene));
    if (given("--data-dir")) NotEmpty("--data-dir", o.dataDir);
    if (given("--report")) NotEmpty("--report", o.report);
    if (given("--screenshot")) NotEmpty("--screenshot", o.screenshot);
    if (given("--gallery")) NotEmpty("--gallery", o.gallery);
    // These three run whether or not the option was given, which works because each default is in
    // its list. A new default has to be added there too.
    OneOf("--ads", o.ads, {"always", "never", "flaky"});
    OneOf("--bot-ads", o.botAds, {"accept", "decline"});
    OneOf("--consent", o.consent, {"eea", "none"});
    // The default scene is -1, so a value from 0 up means that --scene was given.
    if (o.scene >= 0 && o.demo) Refuse("choose either --scene or --demo");
    if (!o.screenshot.empty() && o.headless)
      Refuse("--screenshot draws in a window and cannot be combined with --headless");
    if (!o.gallery.empty() && (o.headless || !o.screenshot.empty() || o.demo || o.scene >= 0))
      Refuse(
          "--gallery plays its own level and cannot be combined with --headless, "
          "--screenshot, --demo or --scene");
    // Without --frames the optional is empty and passes. Only an explicit 0 is refused, since it
    // would leave no last frame to write.
    if (!o.screenshot.empty() && o.frames && *o.frames == 0)
      Refuse("--screenshot needs at least one frame");
  } catch (const Refusal& r) {
    std::fprintf(stderr, "voltlift: %s\n", r.text.c_str());
    return {std::nullopt, 2};
  }
  return {o, 0};
}

}  // namespace app
