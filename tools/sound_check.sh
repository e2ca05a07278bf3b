#!/usr/bin/env bash
# Records what a level sounds like and prints its levels: the game in a window under Xvfb, its
# sound written by SDL's disk audio driver, a fresh game's first level played with the mouse
# through xdotool (3 s of the start screen's music alone, then a drag from edge to edge that
# starts the run and steers it through the pick-ups), measured by tools/sound_levels.py.
#
#   tools/sound_check.sh [VOLTLIFT] [DISPLAY_NUMBER]     # defaults: build/ci/app/voltlift, 99
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/ci/app/voltlift}
num=${2:-99}
work=$(mktemp -d)
trap 'kill "$game" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb ":$num" -screen 0 640x1024x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=":$num" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
# The game scene straight away (no policy panel), paced as a player sees it.
"$exe" --scene 2 --data-dir "$work/data" --frames 1800 >"$work/log" 2>&1 &
game=$!
for _ in $(seq 50); do
  win=$(xdotool search --onlyvisible --pid "$game" 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "${win:-}" ] || { echo "no window"; cat "$work/log"; exit 1; }
sleep 3
xdotool mousemove --window "$win" 270 700 mousedown 1
# About 18 s of steering, edge to edge every 5 s.
for x in $(python3 -c "import math; print(*[int(270 + 230 * math.sin(i / 20)) for i in range(360)])"); do
  xdotool mousemove --window "$win" "$x" 700 || break
  sleep 0.04
done
xdotool mouseup 1 || true
wait "$game" || true
python3 tools/sound_levels.py "$work/sound.raw" --music-until 2.5
