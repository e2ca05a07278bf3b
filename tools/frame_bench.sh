#!/usr/bin/env bash
# Frame work on Mesa's software renderer at 540x960 under Xvfb: each scene drawn back to back
# (--unpaced), and a real run dragged with the mouse at 60 Hz, first on every core and then on
# two pinned cores with two rasteriser threads (LP_NUM_THREADS=2), the stand-in for a weak phone.
# Prints the game's own "frame work ms:" line for each. Also prints the time from exec to the
# first drawn frame, and the largest frames while scenes load in a natural start (launch ->
# consent tapped -> loading -> game, then a second start with the consent already given).
#
#   tools/frame_bench.sh [path/to/voltlift]
# Environment: BENCH_DISPLAY (default :93), BENCH_FRAMES (default 240), BENCH_DRAG_SECONDS (20),
# BENCH_CORES (default "all 0,1": every core, then cores 0 and 1).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/app/voltlift}
display=${BENCH_DISPLAY:-:93}
frames=${BENCH_FRAMES:-240}
drag_seconds=${BENCH_DRAG_SECONDS:-20}
for tool in Xvfb xdotool taskset; do
  command -v "$tool" >/dev/null || { echo "frame_bench: $tool is not installed" >&2; exit 2; }
done
data=$(mktemp -d)
Xvfb "$display" -screen 0 640x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$data"' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
export LIBGL_ALWAYS_SOFTWARE=1

# Runs voltlift with "$@" on the cores in $cores ("all" or a taskset list); prints its work line.
run() {
  local pin=()
  [ "$cores" = all ] || pin=(taskset -c "$cores")
  "${pin[@]}" env ${threads:+LP_NUM_THREADS=$threads} "$bin" --mute --fps-report \
    --data-dir "$data" "$@" 2>/dev/null | grep '^frame work ms:' || echo "(no report)"
}

# Holds the left button down in the window and sweeps it from side to side, as a player steers.
drag() {
  local window
  window=$(xdotool search --sync --onlyvisible --name Voltlift | head -1)
  sleep 1
  xdotool mousemove --window "$window" 270 640 mousedown 1
  local end=$((SECONDS + drag_seconds)) x=270 step=30
  while [ $SECONDS -lt $end ]; do
    x=$((x + step))
    if [ $x -ge 470 ] || [ $x -le 70 ]; then step=$((-step)); fi
    xdotool mousemove --window "$window" $x 640
    sleep 0.03
  done
  xdotool mouseup 1
}

# The default start, no --scene: taps "Accept & Play" on a first launch; prints the game's
# "scene load frame work ms" line (the largest frame of each scene entry).
natural() {
  local first=$1 pin=()
  [ "$cores" = all ] || pin=(taskset -c "$cores")
  "${pin[@]}" env ${threads:+LP_NUM_THREADS=$threads} "$bin" --mute --fps-report \
    --data-dir "$data/natural" >"$data/natural.txt" 2>/dev/null &
  local game=$! window
  window=$(xdotool search --sync --onlyvisible --name Voltlift | head -1)
  sleep 2
  if [ "$first" = yes ]; then
    xdotool mousemove --window "$window" 270 710 click 1
  fi
  sleep 6
  kill -TERM $game
  wait $game || true
  grep '^scene load' "$data/natural.txt" || echo '(no report)'
}

startup() {
  python3 - "$bin" "$data" <<'PY'
import subprocess, sys, time, statistics
times = []
for _ in range(5):
    start = time.monotonic_ns()
    out = subprocess.run([sys.argv[1], "--mute", "--fps-report", "--frames", "1",
                          "--data-dir", sys.argv[2]], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("first frame drawn at monotonic ns "):
            times.append((int(line.split()[-1]) - start) / 1e6)
if times:
    print("exec to first drawn frame ms: median %.0f, min %.0f, max %.0f (5 runs)"
          % (statistics.median(times), min(times), max(times)))
else:
    print("exec to first drawn frame: no report")
PY
}

for cores in ${BENCH_CORES:-all 0,1}; do
  threads=""
  [ "$cores" = all ] || threads=2
  echo "== cores: $cores${threads:+, LP_NUM_THREADS=$threads}"
  for scene in 0 1 2 3 4; do
    echo "scene $scene: $(run --scene "$scene" --frames "$frames" --unpaced)"
  done
  # The run lasts as long as the drag; the game reports when asked to quit.
  pin=()
  [ "$cores" = all ] || pin=(taskset -c "$cores")
  "${pin[@]}" env ${threads:+LP_NUM_THREADS=$threads} "$bin" --mute --fps-report \
    --data-dir "$data" --scene 2 >"$data/drag.txt" 2>/dev/null &
  game=$!
  drag
  kill -TERM $game
  wait $game || true
  echo "dragged run: $(grep '^frame work ms:' "$data/drag.txt" || echo '(no report)')"
  rm -rf "$data/natural"
  echo "natural start, consent tapped: $(natural yes)"
  echo "natural start, consent given: $(natural no)"
  startup
done
