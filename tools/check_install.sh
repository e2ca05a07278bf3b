#!/usr/bin/env bash
# An installed copy runs from anywhere.
#   tools/check_install.sh BUILD_DIR
#     `cmake --install` the build to a fresh prefix and move the prefix, then play a headless
#     level from another folder, and check that the copy reads the content installed with it
#     (without its installed levels it refuses to play, naming where it looked) rather than the
#     source tree's. Works for either install layout (bin/ with share/voltlift, or the games one).
#     The desktop entry, the metainfo and the manual page are checked where their checkers are
#     installed (desktop-file-validate, appstreamcli, man).
#   tools/check_install.sh --package BUILD_DIR
#     Make the Debian package from the build (which must use the games layout, as the ci preset
#     does), check its control fields, the stripped program and its metadata (lintian, appstreamcli
#     and desktop-file-validate, where installed), unpack it into a scratch root with dpkg -x,
#     play a headless level from the unpacked copy in another folder, and draw the launch scene
#     with it under Xvfb: with the system's fonts (the package carries none) the frame is the one
#     the build itself draws, and with no fonts to be found it differs (the text is missing).
#     Exits 77 (skipped) with the reason when a tool it needs is missing.
# Each run is bounded (timeout); XVFB_SERVERNUM picks the first display number to try.
set -euo pipefail
package=0
if [ "${1:-}" = --package ]; then
  package=1
  shift
fi
build=$(cd "$1" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
unset VOLTLIFT_CONTENT_DIR VOLTLIFT_ASSETS_DIR
fail() {
  echo "check_install: $*" >&2
  exit 1
}
skip() {
  echo "check_install: skipped: $*"
  exit 77
}

# Plays one headless level with the installed program `$1` from a folder of its own.
play_level() {
  local exe=$1 data=$root/data-$2
  mkdir -p "$root/elsewhere"
  (cd "$root/elsewhere" && timeout 120 "$exe" --headless --levels 1 --seed 3 --quiet --data-dir "$data") ||
    fail "the installed copy $exe did not play a level"
  test -s "$data/events.jsonl" && test -s "$data/prefs.sqlite3" || fail "$exe saved nothing in $data"
}

# The files that describe the game to the desktop, under the install's root `$1`.
check_metadata() {
  local share
  share=$(find "$1" -type d -name metainfo -path '*/share/metainfo' | head -n 1)
  share=${share%/metainfo}
  for f in applications/org.voltlift.voltlift.desktop metainfo/org.voltlift.voltlift.metainfo.xml \
    icons/hicolor/scalable/apps/org.voltlift.voltlift.svg icons/hicolor/48x48/apps/org.voltlift.voltlift.png \
    icons/hicolor/256x256/apps/org.voltlift.voltlift.png man/man6/voltlift.6.gz doc/voltlift/copyright; do
    [ -s "$share/$f" ] || fail "the install has no share/$f"
  done
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --strict "$share/metainfo/org.voltlift.voltlift.metainfo.xml" >"$root/appstream.txt" 2>&1 ||
      fail "the metainfo does not validate: $(cat "$root/appstream.txt")"
  fi
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$share/applications/org.voltlift.voltlift.desktop" ||
      fail "the desktop entry does not validate"
  fi
  if command -v man >/dev/null; then
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$share/man/man6/voltlift.6.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the manual page has faults: $warnings"
  fi
}

if [ $package -eq 0 ]; then
  cmake --install "$build" --prefix "$root/installed" >/dev/null
  # A prefix that moves keeps working: nothing in it names where it was installed.
  mv "$root/installed" "$root/prefix"
  exe=$(find "$root/prefix" -name voltlift -type f -perm -u+x | head -n 1)
  data=$(find "$root/prefix" -type d -name content -path '*/voltlift/content' | head -n 1)
  [ -n "$exe" ] && [ -n "$data" ] || fail "the install has no voltlift program or no content folder"
  play_level "$exe" install
  check_metadata "$root/prefix"
  rm -r "$data/levels"
  if (cd "$root/elsewhere" && timeout 60 "$exe" --headless --levels 1 --quiet --data-dir "$root/data2") \
    2>"$root/missing.txt"; then
    fail "the installed copy played without its installed levels"
  fi
  grep -q "$data/levels" "$root/missing.txt" ||
    fail "the installed copy without its levels did not say where it looked: $(cat "$root/missing.txt")"
  echo "installed copy played a level from $root/elsewhere"
  exit 0
fi

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v $tool >/dev/null || skip "$tool is not installed (dpkg-dev)"
done
grep -q '^VOLTLIFT_GAMES_LAYOUT:BOOL=ON' "$build/CMakeCache.txt" ||
  skip "$build is not configured with the games layout (VOLTLIFT_GAMES_LAYOUT=ON) that the package needs"
(cd "$build" && timeout 120 cpack -G DEB -B "$root/package" >"$root/cpack.txt" 2>&1) ||
  fail "cpack failed: $(cat "$root/cpack.txt")"
deb=$(find "$root/package" -maxdepth 1 -name 'voltlift_*.deb' | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb: $(cat "$root/cpack.txt")"

# What the package says of itself.
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in the games section"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libsdl2 libgles2 libsqlite3 fonts-dejavu-core; do
  [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
done
if command -v lintian >/dev/null; then
  lintian --no-tag-display-limit "$deb" >"$root/lintian.txt" 2>&1 || true
  ! grep -E '^E: ' "$root/lintian.txt" || fail "lintian reports errors"
else
  echo "check_install: lintian is not installed; its check is left out"
fi

dpkg-deb -x "$deb" "$root/root"
exe=$root/root/usr/games/voltlift
[ -x "$exe" ] || fail "the package has no /usr/games/voltlift"
[ -d "$root/root/usr/share/games/voltlift/content/levels" ] || fail "the package has no content"
if readelf -S "$exe" | grep -q '\.symtab'; then fail "the packaged program is not stripped"; fi
check_metadata "$root/root"
[ "$("$exe" --version)" = "voltlift $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] ||
  fail "the packaged program's --version is not the project's"

play_level "$exe" package

# Text on screen: the launch scene's policy panel is mostly words.
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed; the packaged copy played headless but drew nothing"
shot() {  # shot NAME PROGRAM [env settings...]
  local name=$1 program=$2
  shift 2
  (cd "$root/elsewhere" && timeout 120 xvfb-run -a -n "${XVFB_SERVERNUM:-99}" -s '-screen 0 720x1280x24' \
    env -u WAYLAND_DISPLAY XDG_DATA_HOME="$root/home-$name" "$@" "$program" --scene 0 --frames 40 --mute \
    --screenshot "$root/$name.png" >"$root/$name.txt" 2>&1) || fail "no $name frame: $(cat "$root/$name.txt")"
  [ -s "$root/$name.png" ] || fail "no $name frame: $(cat "$root/$name.txt")"
}
shot installed "$exe"
shot built "$build/app/voltlift"
shot nofonts "$exe" XDG_DATA_DIRS="$root/nowhere"
grep -q "text will not be drawn" "$root/nofonts.txt" ||
  fail "without fonts the packaged copy did not say that text will not be drawn: $(cat "$root/nofonts.txt")"
cmp -s "$root/installed.png" "$root/built.png" ||
  fail "the packaged copy does not draw the launch scene as the build does: $(cat "$root/installed.txt")"
if cmp -s "$root/installed.png" "$root/nofonts.png"; then
  fail "the packaged copy drew the same frame with and without fonts: no text was drawn"
fi
echo "the package installs, plays a level and draws its text from $root/root"
