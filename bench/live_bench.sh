#!/usr/bin/env bash
# Plays the reference workload (bench/workload.ens with bench/workload.mid) live on a
# private dummy JACK server at 128 and 64 frames per period and prints, for each,
# the xruns and the engine's longest block as a share of the period.
#   bench/live_bench.sh BUILD_DIR [SECONDS] [--realtime]   (default 60 s per period size)
# Without --realtime the server and its clients run at normal priority, so on a busy
# machine the scheduler alone causes xruns; --realtime (where the user may use
# real-time scheduling) shows what the engine itself costs.
# The server is started and stopped by its process id.
set -euo pipefail
usage="usage: live_bench.sh BUILD_DIR [SECONDS] [--realtime]"
build="${1:?$usage}"
seconds="${2:-60}"
case "${3:-}" in
  "") mode=(--no-realtime) ;;
  --realtime) mode=(--realtime) ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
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
  jackd "${mode[@]}" -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p "$period" >/dev/null 2>&1 &
  server=$!
  jack_wait -w -t 10 >/dev/null 2>&1
  echo -n "period $period frames, $seconds s, ${mode[0]#--}: "
  "$play" "$root/bench/workload.ens" --port JACK --midi "$root/bench/workload.mid" \
    --seconds "$seconds" --stats --midi-in "Quarvel internal Midiport" | tail -n 1
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=""
done
