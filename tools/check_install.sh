#!/usr/bin/env bash
# An installed copy runs from anywhere: `cmake --install` the build to a fresh prefix, move the
# prefix, then play a headless level from another folder, and check that the copy reads the
# content installed with it (without its installed levels it refuses to play) rather than the
# source tree's. Works for either install layout (bin/ with share/voltlift, or the games layout).
#   tools/check_install.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
unset VOLTLIFT_CONTENT_DIR VOLTLIFT_ASSETS_DIR
cmake --install "$build" --prefix "$root/installed" >/dev/null
# A prefix that moves keeps working: nothing in it names where it was installed.
mv "$root/installed" "$root/prefix"
exe=$(find "$root/prefix" -name voltlift -type f -perm -u+x | head -n 1)
data=$(find "$root/prefix" -type d -name content -path '*/voltlift/content' | head -n 1)
if [ -z "$exe" ] || [ -z "$data" ]; then
  echo "the install has no voltlift program or no content folder" >&2
  exit 1
fi
mkdir "$root/elsewhere"
cd "$root/elsewhere"
"$exe" --headless --levels 1 --seed 3 --quiet --data-dir "$root/data"
test -s "$root/data/events.jsonl"
test -s "$root/data/prefs.sqlite3"
rm -r "$data/levels"
if "$exe" --headless --levels 1 --quiet --data-dir "$root/data2" 2>"$root/missing.txt"; then
  echo "the installed copy played without its installed levels" >&2
  exit 1
fi
if ! grep -q "$data/levels" "$root/missing.txt"; then
  echo "the installed copy without its levels did not say where it looked:" >&2
  cat "$root/missing.txt" >&2
  exit 1
fi
echo "installed copy played a level from $root/elsewhere"
