// What a designer changes for one run, to compare two settings side by side: how carefully the
// bot steers, remote-configuration values and game-state fields by name (--config KEY=VALUE),
// and the content folder the game is built from (--content DIR).
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace CLI {
class App;
}
namespace sdk {
class RemoteConfigSimulator;
}

namespace app {

// The mistake rates the named skills stand for.
inline constexpr double kCarefulMistakes = 0.0;
inline constexpr double kCarelessMistakes = 0.3;

// Adds --bot-skill, --config and --content to the command line; their values are checked as
// they are parsed, so a bad one exits with 2 before anything is written.
void AddTuningOptions(CLI::App& cli, Options& o);

// The keys --config takes, in the order --help lists them.
std::vector<std::string> ConfigKeys();
// Empty when `key` = `value` is something --config takes, else why not.
std::string CheckConfig(const std::string& key, const std::string& value);

// The shipped content folder as the program found it (empty: the build's own).
void SetShippedContent(std::string dir);
// Before the content is read: plays --content's folder instead of the shipped one.
void ApplyContent(const Options& o);
// Right after the SDKs are installed: remote values become what the service holds (so every
// fetch brings them), and they and the game-state fields are written into the loaded game state
// at once, so they hold from the first level on.
void ApplyConfig(const Options& o, sdk::RemoteConfigSimulator& remote);

}  // namespace app
