#!/usr/bin/env bash
# Processor time of quarvel-render on the reference workload divided by that of the
# hand-written loop of the same patch (bench/hand_loop.cpp), 60 s at 44100 Hz each:
# its scalar form and its eight-lane AVX2 form (the practical limit), when the
# processor has AVX2. The three run in turn, five rounds, so that load from other work
# on the machine falls on all alike; prints every round and the median ratios (below 1:
# the engine is faster). Usage: bench/hand_ratio.sh [BUILD_FOLDER] [ROUNDS]
set -euo pipefail
if [ "${1:-}" = "--help" ]; then
  sed -n '2,7p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit 0
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-${QUARVEL_BUILD:-$here/../build}}"
pairs="${2:-5}"
render="$build/tools/quarvel-render"
loop="$build/bench/hand_loop"
for program in "$render" "$loop"; do
  [ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The renderer reads the user's stored settings ("MaxUsage" can stop the engine):
# it runs on an empty settings folder of its own.
export QUARVEL_CONFIG_DIR="$work/settings"

# User plus system seconds of one run of the command.
cpu_seconds() {
  local TIMEFORMAT='%3U %3S' t
  t="$( { time "$@" >/dev/null 2>"$work/err.txt"; } 2>&1 )" || {
    cat "$work/err.txt" >&2
    return 1
  }
  awk '{ printf "%.3f", $1 + $2 }' <<<"$t"
}

lanes=1
"$loop" --seconds 1 --avx2 -o "$work/probe.wav" 2>/dev/null || lanes=0

median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

scalar_ratios=()
lane_ratios=()
for i in $(seq 1 "$pairs"); do
  engine="$(cpu_seconds "$render" "$here/workload.ens" --midi "$here/workload.mid" --seconds 60 \
    --factor 1 -o "$work/engine.wav")"
  hand="$(cpu_seconds "$loop" --seconds 60 -o "$work/hand.wav")"
  ratio="$(awk -v e="$engine" -v h="$hand" 'BEGIN { printf "%.3f", e / h }')"
  scalar_ratios+=("$ratio")
  line="round $i: quarvel-render ${engine} s, hand loop ${hand} s (ratio ${ratio})"
  if [ "$lanes" = 1 ]; then
    eight="$(cpu_seconds "$loop" --seconds 60 --avx2 -o "$work/eight.wav")"
    ratio="$(awk -v e="$engine" -v h="$eight" 'BEGIN { printf "%.3f", e / h }')"
    lane_ratios+=("$ratio")
    line="$line, eight-lane hand loop ${eight} s (ratio ${ratio})"
  fi
  echo "$line"
done
echo "median ratio of processor times (quarvel-render / hand loop): $(printf '%s\n' "${scalar_ratios[@]}" | median)"
if [ "$lanes" = 1 ]; then
  echo "median ratio of processor times (quarvel-render / eight-lane hand loop): $(printf '%s\n' "${lane_ratios[@]}" | median)"
else
  echo "no AVX2 here: the eight-lane hand loop was not run"
fi
