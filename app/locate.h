// Where the game's files are: content/ (levels, rockets, settings of the simulated services) and
// assets/ (fonts, pictures, sounds). Found from the executable, so a build or an installed copy
// runs from any working directory:
//   1. the environment: VOLTLIFT_CONTENT_DIR, VOLTLIFT_ASSETS_DIR;
//   2. a build: the executable in the build's own app/ folder reads the build's assets and the
//      content of the source tree it was built from;
//   3. anything else is an installed copy: its data folder is where the install put it relative
//      to the program (<prefix>/bin/voltlift with <prefix>/share/voltlift, or the games layout's
//      <prefix>/games/voltlift with <prefix>/share/games/voltlift), so a moved prefix still
//      works. An installed copy never reads the source tree, even when its data folder is gone.
#pragma once

#include <string>

namespace app {

struct GameFiles {
  std::string content;
  std::string assets;
  bool installed = false;  // not the build's own executable
};

// `argv0` is a fallback for finding the executable where /proc is not mounted.
GameFiles LocateGameFiles(const char* argv0);

// The files of a program at `executable` (an absolute path), the environment left out.
GameFiles GameFilesOf(const std::string& executable);

}  // namespace app
