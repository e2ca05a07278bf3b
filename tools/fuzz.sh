#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, address and undefined-behaviour
# sanitizers) and runs each on its seed corpus for a while, two at a time. A crash, a leak, a
# sanitizer report, a broken expectation or a hang fails the run; the input that did it is kept
# in build/fuzz/findings/<target>/ and the end of the target's log is printed.
#
#   tools/fuzz.sh                      every target for 20 s (what CI runs)
#   tools/fuzz.sh 3600                 every target for an hour
#   tools/fuzz.sh 600 preference_store one target for ten minutes
#   FUZZ_FLAGS=-max_len=1000000 tools/fuzz.sh 600 remote_config   more libFuzzer flags
#
# What a run found stays in build/fuzz/corpus/<target>/ and is used again by the next run.
# Replay one input, log lines shown: VOLTLIFT_FUZZ_LOG=1 build/fuzz/fuzz_<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(save_record level rockets idle_scene remote_config ads_config startup_config
                                     device_preferences preference_store)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

out=build/fuzz
mkdir -p "$out/logs"
run_one() {
  local t=$1 seconds=$2 out=$3
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  if "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$out/findings/$t/" ${FUZZ_FLAGS:-} "$out/corpus/$t" "fuzz/corpus/$t" \
       >"$out/logs/$t.log" 2>&1; then
    echo "fuzz_$t: ok, $(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log") runs"
  else
    echo "fuzz_$t: FAILED (log: $out/logs/$t.log, input: $out/findings/$t/)"
    tail -n 40 "$out/logs/$t.log"
    return 1
  fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$out"
