// Where the game's files are: content/ (levels, rockets, settings of the simulated services) and
// assets/ (fonts, pictures, sounds). Found relative to the executable, so a build or an installed
// copy runs from any working directory:
//   1. the environment: VOLTLIFT_CONTENT_DIR, VOLTLIFT_ASSETS_DIR;
//   2. an installed layout: <prefix>/bin/voltlift with <prefix>/share/voltlift/{content,assets};
//   3. a build tree: assets beside the executable's folder, content in the source tree it was
//      built from.
#pragma once

#include <string>

namespace app {

struct GameFiles {
  std::string content;
  std::string assets;  // empty: the window backend's own default
};

// `argv0` is a fallback for finding the executable where /proc is not mounted.
GameFiles LocateGameFiles(const char* argv0);

}  // namespace app
