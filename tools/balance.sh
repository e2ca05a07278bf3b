#!/usr/bin/env bash
# Plays a population of simulated players in parallel (one headless campaign per player, one
# process per core) and writes a balance report: DIR/index.html with its charts, the numbers as
# CSV, and a summary of the economy's goals, which it also prints.
#
#   ./tools/balance.sh [--players N] [--levels L] [--out DIR] [--ads always|flaky|never]
#                      [--seed S] [--jobs J] [--variant 'NAME=voltlift options'] ...
#                      [--voltlift PATH] [--scheduler tcp://HOST:PORT]
#
# The campaigns play on a local Dask cluster (Debian's python3-distributed), on the running
# cluster --scheduler names, or on a local process pool when Dask is missing.
# Every variant plays the same players (profiles and seeds), so two settings compare side by
# side: --variant 'late-inter=--config StartInter=5' --variant 'shipped='.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

players=64 levels=100 out=balance ads=flaky seed=1 jobs=$(nproc) voltlift="" scheduler=""
variants=()
usage() { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; }
fail() { echo "balance: $*" >&2; exit 2; }
whole() { [[ "$2" =~ ^[0-9]+$ ]] && (( $2 >= $3 )) || fail "$1 takes a whole number from $3 up, not '$2'"; }
while (( $# )); do
  case "$1" in
    --players|--levels|--out|--ads|--seed|--jobs|--variant|--voltlift|--scheduler)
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
        --scheduler) [[ "$2" =~ ^(tcp|tls)://[^[:space:]]+:[0-9]+$ ]] ||
                       fail "--scheduler is tcp://HOST:PORT, not '$2'"
                     scheduler=$2 ;;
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

# Debian's interpreter, which has Debian's matplotlib and Dask, before any other on the PATH.
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3

mkdir -p "$out"
rm -rf "$out/players"
mkdir -p "$out/players"
manifest="$out/players.csv"
profiles=(accept:careful decline:careful accept:careless decline:careless)
# Within a profile players differ beyond their seed: how many energy purchases a level they make
# at most, and (taking adverts) the share of rewarded offers they watch.
energies=(2 1 3 2)
shares=(1 0.75 1 0.5)
echo "player,variant,profile,botAds,botSkill,botEnergy,botAdShare,ads,seed,levels,options" > "$manifest"
tasks="$out/tasks.json"
n=0
{
  echo "["
  for v in "${variants[@]}"; do
    name=${v%%=*} opts=${v#*=}
    for (( i = 0; i < players; i++ )); do
      profile=${profiles[i % 4]}
      botAds=${profile%%:*} skill=${profile#*:}
      energy=${energies[(i / 4) % 4]} share=${shares[(i / 4) % 4]}
      [[ "$botAds" == decline ]] && share=0
      id=$(printf "p%04d" "$n")
      s=$(( seed + i ))
      echo "$id,$name,$botAds-$skill,$botAds,$skill,$energy,$share,$ads,$s,$levels,\"${opts//\"/\"\"}\"" >> "$manifest"
      (( n == 0 )) || echo ","
      # shellcheck disable=SC2086
      "$python" -c 'import json, shlex, sys; print(json.dumps({"id": sys.argv[1], "args": sys.argv[2:-1] + shlex.split(sys.argv[-1])}))' \
        "$id" --headless --quiet --levels "$levels" --seed "$s" --ads "$ads" --bot-ads "$botAds" \
        --bot-skill "$skill" --bot-energy "$energy" --bot-ad-share "$share" "$opts"
      n=$(( n + 1 ))
    done
  done
  echo "]"
} > "$tasks"
echo "Playing $n players x $levels levels, $jobs at a time..." >&2
start=$(date +%s)
"$python" "$root/tools/balance_run.py" "$tasks" "$out" "$voltlift" "$jobs" $scheduler || exit 2
rm -f "$tasks"
echo "Played in $(( $(date +%s) - start )) s." >&2
"$python" "$root/tools/balance_report.py" "$out"
