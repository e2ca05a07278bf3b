#!/usr/bin/env bash
# Plays a population of simulated players in parallel (one headless campaign per player, one
# process per core) and writes a balance report: DIR/index.html with its charts, the numbers as
# CSV, and a summary of the economy's goals, which it also prints.
#
#   ./tools/balance.sh [--players N] [--levels L] [--out DIR] [--ads always|flaky|never]
#                      [--seed S] [--jobs J] [--variant 'NAME=voltlift options'] ...
#                      [--voltlift PATH]
#
# Every variant plays the same players (profiles and seeds), so two settings compare side by
# side: --variant 'late-inter=--config StartInter=5' --variant 'shipped='.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

players=64 levels=100 out=balance ads=flaky seed=1 jobs=$(nproc) voltlift=""
variants=()
usage() { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; }
fail() { echo "balance: $*" >&2; exit 2; }
whole() { [[ "$2" =~ ^[0-9]+$ ]] && (( $2 >= $3 )) || fail "$1 takes a whole number from $3 up, not '$2'"; }
while (( $# )); do
  case "$1" in
    --players|--levels|--out|--ads|--seed|--jobs|--variant|--voltlift)
      (( $# >= 2 )) || fail "$1 needs a value"
      case "$1" in
        --players) whole "$1" "$2" 1; players=$2 ;;
        --levels) whole "$1" "$2" 1; levels=$2 ;;
        --seed) whole "$1" "$2" 0; seed=$2 ;;
        --jobs) whole "$1" "$2" 1; jobs=$2 ;;
        --out) out=$2 ;;
        --ads) [[ "$2" =~ ^(always|flaky|never)$ ]] || fail "--ads is always, flaky or never, not '$2'"; ads=$2 ;;
        --variant) [[ "$2" == *=* && "${2%%=*}" =~ ^[A-Za-z0-9_.-]+$ ]] ||
                     fail "--variant is NAME=OPTIONS with a name of letters, digits, '.', '_' or '-', not '$2'"
                   variants+=("$2") ;;
        --voltlift) voltlift=$2 ;;
      esac
      shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) fail "unknown option '$1' (see --help)" ;;
  esac
done
(( ${#variants[@]} )) || variants=("shipped=")

if [[ -z "$voltlift" ]]; then
  voltlift="$root/build/release/app/voltlift"
  echo "Building the release preset..." >&2
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target voltlift >/dev/null)
fi
[[ -x "$voltlift" ]] || fail "no voltlift program at $voltlift"

# Each variant's options are checked once before anyone plays, so a typo costs nothing.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
for v in "${variants[@]}"; do
  name=${v%%=*} opts=${v#*=}
  # shellcheck disable=SC2086
  if ! msg=$("$voltlift" --headless --quiet --frames 0 --levels 1 --data-dir "$check/$name" $opts 2>&1 >/dev/null); then
    fail "variant '$name': ${msg%%$'\n'*}"
  fi
done

mkdir -p "$out"
rm -rf "$out/players"
mkdir -p "$out/players"
manifest="$out/players.csv"
profiles=(accept:careful decline:careful accept:careless decline:careless)
echo "player,variant,profile,botAds,botSkill,ads,seed,levels,options" > "$manifest"
tasks=()
n=0
for v in "${variants[@]}"; do
  name=${v%%=*} opts=${v#*=}
  for (( i = 0; i < players; i++ )); do
    profile=${profiles[i % 4]}
    botAds=${profile%%:*} skill=${profile#*:}
    id=$(printf "p%04d" "$n")
    s=$(( seed + i ))
    echo "$id,$name,$botAds-$skill,$botAds,$skill,$ads,$s,$levels,\"${opts//\"/\"\"}\"" >> "$manifest"
    tasks+=("$id|$s|$botAds|$skill|$opts")
    n=$(( n + 1 ))
  done
done

play() {
  IFS='|' read -r id s botAds skill opts <<< "$1"
  dir="$OUT/players/$id"
  mkdir -p "$dir"
  # shellcheck disable=SC2086
  "$VOLTLIFT" --headless --quiet --levels "$LEVELS" --seed "$s" --ads "$ADS" --bot-ads "$botAds" \
    --bot-skill "$skill" --data-dir "$dir" --report "$dir/report.json" $opts 2> "$dir/stderr.txt"
  echo $? > "$dir/exit.txt"
}
export -f play
export OUT="$out" VOLTLIFT="$voltlift" LEVELS="$levels" ADS="$ads"
echo "Playing $n players x $levels levels, $jobs at a time..." >&2
start=$(date +%s)
printf '%s\0' "${tasks[@]}" | xargs -0 -n 1 -P "$jobs" bash -c 'play "$1"' _
echo "Played in $(( $(date +%s) - start )) s." >&2
# Debian's interpreter, which has Debian's matplotlib, before any other on the PATH.
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
"$python" "$root/tools/balance_report.py" "$out"
