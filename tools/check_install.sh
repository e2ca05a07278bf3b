#!/usr/bin/env bash
# An installed copy runs from anywhere: `cmake --install` the build to a fresh prefix, then play
# a headless level from another folder, and check that the copy reads the content installed with
# it (without its installed levels it refuses to play) rather than the source tree's.
#   tools/check_install.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
unset VOLTLIFT_CONTENT_DIR VOLTLIFT_ASSETS_DIR
cmake --install "$build" --prefix "$root/prefix" >/dev/null
mkdir "$root/elsewhere"
cd "$root/elsewhere"
"$root/prefix/bin/voltlift" --headless --levels 1 --seed 3 --quiet --data-dir "$root/data"
test -s "$root/data/events.jsonl"
test -s "$root/data/prefs.sqlite3"
rm -r "$root/prefix/share/voltlift/content/levels"
if "$root/prefix/bin/voltlift" --headless --levels 1 --quiet --data-dir "$root/data2" 2>/dev/null; then
  echo "the installed copy played without its installed levels" >&2
  exit 1
fi
echo "installed copy played a level from $root/elsewhere"
