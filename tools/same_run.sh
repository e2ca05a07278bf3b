#!/usr/bin/env bash
# Checks that two builds of voltlift play the same headless campaigns: for each set of options
# below both play from a fresh data folder, and their event logs, JSON reports, campaign logs and
# summary tables must be byte for byte the same. Use it around a change that must not change
# what the game does (a speed-up), with the build from before it as OLD.
#
#   tools/same_run.sh OLD_VOLTLIFT [NEW_VOLTLIFT]     # NEW defaults to build/release/app/voltlift
# Environment: SAME_RUN_LEVELS (default 30) levels per campaign.
set -euo pipefail
cd "$(dirname "$0")/.."
old=${1:?usage: tools/same_run.sh OLD_VOLTLIFT [NEW_VOLTLIFT]}
new=${2:-build/release/app/voltlift}
levels=${SAME_RUN_LEVELS:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
  "--seed 1"
  "--seed 2"
  "--seed 7"
  "--seed 1 --ads flaky"
  "--seed 2 --ads never"
  "--seed 7 --bot-skill careless"
  "--seed 3 --bot-ads decline --consent eea"
  "--seed 5 --ads flaky --bot-skill 0.3 --config LevelPerAd=1"
)

play() {  # play EXE DIR OPTIONS...
  local exe=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  "$exe" --headless --levels "$levels" --data-dir "$dir/data" --report "$dir/report.json" "$@" \
    > "$dir/out" 2> /dev/null || echo "exit $?" >> "$dir/out"
  # The closing line says how long the machine took, which differs from run to run.
  sed -E 's/ levels in [0-9.]+ s / levels in - s /' "$dir/out" > "$dir/stdout"
}

failed=0
for i in "${!cases[@]}"; do
  read -r -a opts <<< "${cases[$i]}"
  play "$old" "$work/$i/old" "${opts[@]}"
  play "$new" "$work/$i/new" "${opts[@]}"
  verdict=same
  for f in data/events.jsonl data/campaign.log report.json stdout; do
    if ! cmp -s "$work/$i/old/$f" "$work/$i/new/$f"; then
      verdict="DIFFERENT ($f)"
      failed=1
      break
    fi
  done
  events=$(wc -l < "$work/$i/new/data/events.jsonl")
  printf '%-60s %6s events  %s\n' "${cases[$i]}" "$events" "$verdict"
done
exit $failed
