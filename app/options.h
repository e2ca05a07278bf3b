// The command line of voltlift. Parsing never writes anything: a bad option or value gives a
// message and exit code 2 before any file is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
  // How often the bot overlooks a piece: misses what it wanted, drives into a hazard (0 .. 1;
  // --bot-skill careful is 0, careless 0.3).
  double botMistakes = 0;
  // How the bot's player spends: energy purchases a level at most, and the share of the rewarded
  // offers it takes when it takes adverts (the same offers for the same seed).
  int botEnergy = 2;
  double botAdShare = 1;
  // Designer overrides for one run (see tuning.h): remote-configuration values and game-state
  // fields by name, and a content folder to play instead of the shipped one.
  std::vector<std::pair<std::string, std::string>> config;
  std::string content;
  std::string report;  // JSON report file, when set
  bool quiet = false;
  int scene = -1;  // start in this build index (development); -1: the launch scene
  // Window.
  bool demo = false;
  std::string screenshot;
  bool mute = false;
  bool fpsReport = false;
  int qualityTier = -1;  // the browser's quality tier held fixed; -1: it follows the frames
  bool fps = false;      // the frame-rate counter on the screen
  std::string gallery;   // folder for the pictures of a played level's key moments
  bool unpaced = false;  // no vsync or 60 Hz sleep: frames run back to back (measuring)
};

struct ParseResult {
  std::optional<Options> options;  // empty: exit with `exitCode` (0 for --help)
  int exitCode = 0;
};

ParseResult ParseOptions(int argc, char** argv);

}  // namespace app
