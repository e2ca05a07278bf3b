// The command line of voltlift. Parsing never writes anything: a bad option or value gives a
// message and exit code 2 before any file is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
  bool headless = false;
  uint64_t seed = 1;
  std::optional<uint64_t> frames;  // stop after this many frames (otherwise: the campaign's end)
  // Headless campaign.
  int levels = 5;
  std::string dataDir;            // empty: the default data directory
  std::string ads = "always";     // always | never | flaky
  std::string botAds = "accept";  // accept | decline
  std::string consent = "none";   // eea | none
  std::string report;             // JSON report file, when set
  bool quiet = false;
  int scene = -1;  // start in this build index (development); -1: the launch scene
  // Window.
  bool demo = false;
  std::string screenshot;
  bool mute = false;
  bool fpsReport = false;
  bool unpaced = false;  // no vsync or 60 Hz sleep: frames run back to back (measuring)
};

struct ParseResult {
  std::optional<Options> options;  // empty: exit with `exitCode` (0 for --help)
  int exitCode = 0;
};

ParseResult ParseOptions(int argc, char** argv);

}  // namespace app
