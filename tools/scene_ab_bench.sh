#!/usr/bin/env bash
# Frame work of two builds side by side, for changes that should show in a scene's cost: each
# scene drawn back to back (--unpaced) on two pinned cores with two rasteriser threads
# (LP_NUM_THREADS=2), the builds run alternately in pairs so a busy machine weighs on both
# alike. Prints the game's own "frame work ms:" line for every run, A then B.
#
#   tools/scene_ab_bench.sh path/to/voltlift-A path/to/voltlift-B
# Environment: BENCH_DISPLAY (default :93), BENCH_FRAMES (default 300), BENCH_PAIRS (5),
# BENCH_SCENES (default "4 2": the idle scene, then the game scene), BENCH_CORES (default 0,1),
# BENCH_SKIP (passes to leave out in both, as VOLTLIFT_SKIP_PASSES names them).
set -euo pipefail
a=${1:?the first build}
b=${2:?the second build}
display=${BENCH_DISPLAY:-:93}
frames=${BENCH_FRAMES:-300}
pairs=${BENCH_PAIRS:-5}
cores=${BENCH_CORES:-0,1}
for tool in Xvfb xdotool taskset; do
  command -v "$tool" >/dev/null || { echo "scene_ab_bench: $tool is not installed" >&2; exit 2; }
done
data=$(mktemp -d)
Xvfb "$display" -screen 0 640x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
# Waits for the server to go, so a run straight after this one can take the display.
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$data"' EXIT
export DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

run() {
  local bin=$1 scene=$2
  taskset -c "$cores" env LP_NUM_THREADS=2 ${BENCH_SKIP:+VOLTLIFT_SKIP_PASSES=$BENCH_SKIP} \
    "$bin" --mute --fps-report --data-dir "$data" --scene "$scene" --frames "$frames" \
    --unpaced 2>/dev/null | grep '^frame work ms:' || echo "(no report)"
}

for scene in ${BENCH_SCENES:-4 2}; do
  echo "== scene $scene, cores $cores, LP_NUM_THREADS=2, $frames frames"
  for pair in $(seq "$pairs"); do
    echo "pair $pair A: $(run "$a" "$scene")"
    echo "pair $pair B: $(run "$b" "$scene")"
  done
done
