#!/usr/bin/env bash
# Sets up what developing needs (tools/setup.sh), builds with warnings as errors, and runs the
# whole test suite.
# Extra arguments go to ctest (for instance -R RoutineTest).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
preset=${VOLTLIFT_PRESET:-ci}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)" "$@"
