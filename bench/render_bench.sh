#!/usr/bin/env bash
# Renders the reference workload (16 voices of saw, resonant low-pass on an envelope
# and amplifier envelope, 60 s at 44100 Hz) and prints the real-time factor and the
# peak memory. Usage: bench/render_bench.sh [BUILD_FOLDER]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-${QUARVEL_BUILD:-$here/../build}}"
render="$build/tools/quarvel-render"
[ -x "$render" ] || { echo "no $render: build the quarvel-render target first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The renderer reads the user's stored settings ("MaxUsage" can stop the engine):
# it runs on an empty settings folder of its own.
export QUARVEL_CONFIG_DIR="$work/settings"
args=("$here/workload.ens" --midi "$here/workload.mid" --seconds 60 --factor 1 -o "$work/workload.wav")

if [ -x /usr/bin/time ]; then
  /usr/bin/time -v "$render" "${args[@]}" >"$work/out.txt" 2>"$work/time.txt" || {
    cat "$work/out.txt" "$work/time.txt" >&2
    exit 1
  }
  cat "$work/out.txt"
  peak="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
  echo "peak memory (/usr/bin/time): ${peak} KiB"
else
  "$render" "${args[@]}" # its summary line carries the peak memory from getrusage
fi
