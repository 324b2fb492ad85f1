#!/usr/bin/env bash
# Plays the reference workload (bench/workload.ens with bench/workload.mid) live on a
# private dummy JACK server at 128 and 64 frames per period and prints, for each,
# the xruns and the engine's longest block as a share of the period.
#   bench/live_bench.sh BUILD_DIR [SECONDS]   (default 60 s per period size)
# The server is started and stopped by its process id.
set -euo pipefail
build="${1:?usage: live_bench.sh BUILD_DIR [SECONDS]}"
seconds="${2:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
play="$build/tools/quarvel-play"
config="$(mktemp -d)"
export QUARVEL_CONFIG_DIR="$config" JACK_NO_START_SERVER=1

server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$config"
}
trap cleanup EXIT

for period in 128 64; do
  export JACK_DEFAULT_SERVER="qvbench-$$-$period"
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p "$period" >/dev/null 2>&1 &
  server=$!
  jack_wait -w -t 10 >/dev/null
  echo -n "period $period frames, $seconds s: "
  "$play" "$root/bench/workload.ens" --port JACK --midi "$root/bench/workload.mid" \
    --seconds "$seconds" --stats --midi-in "Quarvel internal Midiport" | tail -n 1
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=""
done
