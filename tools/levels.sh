#!/usr/bin/env bash
# The level generator: builds levels 13 and on from their seeds and the difficulty curve, each
# played by the bot before it is kept (see tools/levels.py --help and the README).
#
#   ./tools/levels.sh generate [--levels 13-100] [--jobs J] [--voltlift PATH]
#   ./tools/levels.sh write|check|curve [--levels 13-100]
#
# generate builds the release preset first unless --voltlift names a program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
if [[ "${1:-}" == generate && " $* " != *" --voltlift "* ]]; then
  echo "Building the release preset..." >&2
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target voltlift >/dev/null)
fi
exec "$python" "$root/tools/levels.py" "$@"
