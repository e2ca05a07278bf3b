#!/usr/bin/env bash
# Sets up what playing needs, builds the game, and plays: a window when a display is present,
# otherwise the headless campaign. Extra arguments go to the voltlift executable.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh play
cmake --preset release >/dev/null
cmake --build --preset release --target voltlift
exec ./build/release/app/voltlift "$@"
