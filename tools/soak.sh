#!/usr/bin/env bash
# Soak: one long headless campaign with flaky ad networks, watching the program's memory as the
# levels go by. Fails when the resident set at the end is more than 10% above what it was a tenth
# of the way in, when the run does not finish, or when the campaign log holds an error other than
# the simulated ad networks' failures to fill or show an advert (which flaky networks make on
# purpose).
#
#   tools/soak.sh [LEVELS] [VOLTLIFT]    # CI runs 250 levels; the long soak is: tools/soak.sh 1000
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${1:-250}
exe=${2:-./build/ci/app/voltlift}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
start=$(date +%s)

"$exe" --headless --levels "$levels" --ads "${SOAK_ADS:-flaky}" --seed 7 --data-dir "$data/game" \
  > "$data/stdout" 2> "$data/stderr" &
pid=$!
early=$((levels / 10))
rss_early="" rss_late=0 done=0
while kill -0 "$pid" 2> /dev/null; do
  # The progress bar: "\r[###...] N/LEVELS levels".
  done=$(tr '\r' '\n' < "$data/stderr" | grep -o '[0-9]*/[0-9]* levels' | tail -1 | cut -d/ -f1 || true)
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2> /dev/null || true)
  if [ -n "${done:-}" ] && [ -n "${rss:-}" ]; then
    if [ -z "$rss_early" ] && [ "$done" -ge "$early" ]; then rss_early=$rss; fi
    if [ "$done" -ge $((levels - early)) ] && [ "$rss" -gt "$rss_late" ]; then rss_late=$rss; fi
  fi
  sleep 0.1
done
status=0
wait "$pid" || status=$?

log="$data/game/campaign.log"
errors=$(grep '^\[error\]' "$log" | grep -cv 'ad failed to \|ad is not ready yet' || true)
adverts=$(grep '^\[error\]' "$log" | grep -c 'ad failed to \|ad is not ready yet' || true)
echo "soak: $levels levels in $(($(date +%s) - start)) s, exit $status"
echo "soak: resident set ${rss_early:-?} kB at level $early, ${rss_late} kB in the last $early levels"
echo "soak: campaign log: $errors errors, $adverts advert failures of the flaky networks"
fail=0
[ "$status" -eq 0 ] || { echo "soak: the campaign did not finish"; tail -3 "$data/stderr"; fail=1; }
if [ "$errors" -ne 0 ]; then
  grep '^\[error\]' "$log" | grep -v 'ad failed to \|ad is not ready yet' | sort | uniq -c | head
  fail=1
fi
if [ -z "$rss_early" ] || [ "$rss_late" -eq 0 ]; then
  echo "soak: the resident set was not seen at both points"
  fail=1
elif [ $((rss_late * 100)) -gt $((rss_early * 110)) ]; then
  echo "soak: memory grows with the campaign ($rss_early kB -> $rss_late kB)"
  fail=1
fi
exit "$fail"
