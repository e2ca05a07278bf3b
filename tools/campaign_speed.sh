#!/usr/bin/env bash
# How long headless campaigns take, and what a level costs as campaigns grow: for each campaign
# length, each build plays it ROUNDS times from a fresh data folder, the builds taking turns so
# that they share whatever load the machine has. Prints the median wall time, the cost per level
# and the peak memory of each.
#
#   tools/campaign_speed.sh [VOLTLIFT ...]        # default: build/release/app/voltlift
# Environment: SPEED_LEVELS (default "10 100 1000"), SPEED_ROUNDS (default 3), SPEED_SEED (1),
# SPEED_CORE (a core to pin every run to, for instance 3; default: none).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- build/release/app/voltlift
levels=${SPEED_LEVELS:-10 100 1000}
rounds=${SPEED_ROUNDS:-3}
seed=${SPEED_SEED:-1}
pin=()
[ -z "${SPEED_CORE:-}" ] || pin=(taskset -c "$SPEED_CORE")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-44s %7s %10s %10s %9s\n' build levels "median s" "ms/level" "peak MB"
for n in $levels; do
  for ((r = 0; r < rounds; r++)); do
    for b in $(seq $#); do
      exe=${!b}
      rm -rf "$work/data"
      /usr/bin/time -f '%e %M' -o "$work/time" "${pin[@]}" "$exe" --headless --quiet \
        --levels "$n" --seed "$seed" --data-dir "$work/data" > /dev/null 2>&1
      cat "$work/time" >> "$work/$b.$n"
    done
  done
  for b in $(seq $#); do
    sort -n "$work/$b.$n" | awk -v name="${!b}" -v n="$n" '
      { t[NR] = $1; if ($2 > m) m = $2 }
      END {
        med = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "%-44s %7d %10.2f %10.1f %9.1f\n", name, n, med, med * 1000 / n, m / 1024
      }'
  done
done
