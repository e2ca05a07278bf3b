#!/usr/bin/env bash
# Installs the Debian 12 packages Voltlift needs, when some are missing (through sudo when not
# root). Safe to run again: it does nothing when everything is there.
#   ./tools/setup.sh play   what building and playing needs (tools/play.sh)
#   ./tools/setup.sh        that, and what the tests, benchmarks, sanitizers, fuzzers, style check,
#                           package checks and balance charts need (tools/test.sh)
# Without apt-get it names the packages needed (by their Debian names), looks for their files
# another way, and goes on when they are there.
set -euo pipefail
what=${1:-test}
case "$what" in
  play | test) ;;
  *) echo "setup.sh: say 'play' or 'test', not '$what'" >&2; exit 2 ;;
esac

# Each package with how to tell it is there without dpkg: a command (cmd:), a pkg-config module
# (pc:), a header (inc:), a file (file:), or nothing to look for (-).
play=(
  "g++ cmd:g++" "cmake cmd:cmake" "ninja-build cmd:ninja" "pkg-config cmd:pkg-config"
  "libsdl2-dev pc:sdl2" "libgles-dev pc:glesv2" "libegl-dev pc:egl" "libgl1-mesa-dri -"
  "libglm-dev inc:glm/glm.hpp" "nlohmann-json3-dev inc:nlohmann/json.hpp"
  "libsqlite3-dev pc:sqlite3" "libstb-dev inc:stb/stb_image_write.h" "libcli11-dev inc:CLI/CLI.hpp"
  "fonts-dejavu-core file:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "xdg-utils -"  # opens the privacy page in the desktop's browser; the game plays without it
)
test=(
  "git cmd:git" "ccache cmd:ccache"
  "libgtest-dev inc:gtest/gtest.h" "libgmock-dev inc:gmock/gmock.h"
  "libbenchmark-dev inc:benchmark/benchmark.h"
  "clang cmd:clang++" "libclang-rt-14-dev -" "clang-format cmd:clang-format"  # fuzzers, style
  "xvfb cmd:xvfb-run" "xauth cmd:xauth" "xdotool cmd:xdotool" "x11-utils cmd:xwininfo"
  "openbox cmd:openbox"  # pictures, X input and the window under a window manager in tests
  "dpkg-dev cmd:dpkg-shlibdeps" "lintian cmd:lintian" "appstream cmd:appstreamcli"
  "desktop-file-utils cmd:desktop-file-validate"  # the Debian package and its checks
  "python3-matplotlib -" "chromium cmd:chromium"  # the balance report's charts, and its page
  "python3-distributed cmd:dask-scheduler"  # the balance report's campaigns on a Dask cluster
)
entries=("${play[@]}")
[ "$what" = test ] && entries+=("${test[@]}")

present() {  # how to tell without dpkg
  local probe=$1
  case "$probe" in
    cmd:*) command -v "${probe#cmd:}" >/dev/null 2>&1 ;;
    pc:*) pkg-config --exists "${probe#pc:}" 2>/dev/null ;;
    inc:*) [ -e "/usr/include/${probe#inc:}" ] || [ -e "/usr/local/include/${probe#inc:}" ] ;;
    file:*) [ -e "${probe#file:}" ] ;;
    *) return 0 ;;
  esac
}

missing=()
for entry in "${entries[@]}"; do
  p=${entry%% *}
  if command -v dpkg-query >/dev/null 2>&1; then
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  else
    present "${entry#* }" || missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  # Not Debian: say what is needed, then go on if the files are there all the same.
  names=()
  for entry in "${entries[@]}"; do names+=("${entry%% *}"); done
  echo "setup.sh: no apt-get here. Voltlift ($what) needs these Debian 12 packages or your" \
    "system's equivalents: ${names[*]}" >&2
  absent=()
  for entry in "${entries[@]}"; do present "${entry#* }" || absent+=("${entry%% *}"); done
  if [ ${#absent[@]} -gt 0 ]; then
    echo "setup.sh: not found: ${absent[*]}" >&2
    exit 1
  fi
  echo "setup.sh: their files are all there; going on." >&2
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup.sh: installing needs root; as root run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
