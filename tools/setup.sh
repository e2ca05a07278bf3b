#!/usr/bin/env bash
# Installs the Debian 12 packages Voltlift builds with, if any are missing (through sudo when not
# root). Safe to run again: it does nothing when everything is there.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config git
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri libglm-dev nlohmann-json3-dev libsqlite3-dev libstb-dev
  fonts-dejavu-core libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth xdotool xdg-utils ccache
  python3-matplotlib chromium  # the balance report's charts, and the browser its test draws it in
  python3-distributed  # the balance report's campaigns on a Dask cluster
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
