#!/usr/bin/env bash
# The most reference voices that play live: the voice of bench/workload.ens, N times,
# in instruments of 64 voices (bench/voices_ensemble writes them, with notes that keep
# every voice playing), on a private dummy JACK server with real-time scheduling,
# through quarvel-play --port JACK at 128 and at 64 frames per period. A count holds
# when the engine's own longest block stays below half the period for the whole run.
# The empty ensemble runs first at each period: its longest block and xruns are the
# floor that the machine's scheduler alone gives.
#   bench/voices_live.sh BUILD_DIR [SECONDS] [--no-realtime]
# The search runs of 10 s narrow the count to within 1/16; the count found is then
# played for SECONDS (default 60) and stepped down until it holds. The server is
# started and stopped by its process id.
set -euo pipefail
usage="usage: voices_live.sh BUILD_DIR [SECONDS] [--no-realtime]"
if [ "${1:-}" = "--help" ]; then
  sed -n '2,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit 0
fi
build="${1:?$usage}"
seconds="${2:-60}"
case "${3:-}" in
  "") mode=--realtime ;;
  --no-realtime) mode=--no-realtime ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
play="$build/tools/quarvel-play"
make="$build/bench/voices_ensemble"
for program in "$play" "$make"; do
  [ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
done
work="$(mktemp -d)"
export QUARVEL_CONFIG_DIR="$work/settings" TMPDIR="$work" JACK_NO_START_SERVER=1
mkdir -p "$QUARVEL_CONFIG_DIR"

server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_server() { # period
  export JACK_DEFAULT_SERVER="qvvoices-$$-$1"
  jackd "$mode" -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p "$1" >"$work/jackd.log" 2>&1 &
  server=$!
  jack_wait -w -t 10 >/dev/null 2>&1 || { cat "$work/jackd.log" >&2; exit 1; }
}
stop_server() {
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=""
}

# Plays N voices for S seconds; prints "<worst block in % of the period> <xruns>".
play_voices() { # voices seconds
  "$make" "$1" "$work/v.ens" "$work/v.mid"
  local line
  line="$("$play" "$work/v.ens" --port JACK --midi "$work/v.mid" --seconds "$2" --stats \
    --midi-in "Quarvel internal Midiport" | tail -n 1)"
  # "xruns X, worst block Y % of the period (...)"
  awk '{ gsub(",", ""); print $5, $2 }' <<<"$line"
}

holds() { # worst-percent
  awk -v w="$1" 'BEGIN { exit !(w < 50) }'
}

echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors); server ${mode#--}"
for period in 128 64; do
  start_server "$period"
  read -r floor floor_xruns < <(play_voices 0 "$seconds")
  # Doubling up to the first count that fails, then halving the gap.
  low=0
  high=64
  while :; do
    read -r worst _ < <(play_voices "$high" 10)
    holds "$worst" || break
    low=$high
    high=$((high * 2))
    [ "$high" -le 5120 ] || { high=5120; break; }
  done
  while [ $((high - low)) -gt $((high / 16)) ] && [ $((high - low)) -gt 16 ]; do
    mid=$(((low + high) / 2))
    read -r worst _ < <(play_voices "$mid" 10)
    if holds "$worst"; then low=$mid; else high=$mid; fi
  done
  # The whole run, stepping down until it holds.
  voices=$low
  while [ "$voices" -gt 0 ]; do
    read -r worst xruns < <(play_voices "$voices" "$seconds")
    holds "$worst" && break
    voices=$((voices * 15 / 16))
  done
  stop_server
  echo "period $period frames: $voices voices for $seconds s, longest block ${worst:-0} % of the period, xruns ${xruns:-0}; empty ensemble: longest block $floor %, xruns $floor_xruns"
done
