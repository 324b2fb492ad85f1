#!/usr/bin/env bash
# Builds Quarvel and runs it. Without a display it shows what the headless
# programs can do.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

cmake --build "$QUARVEL_BUILD" -j"$(nproc)"
out="$QUARVEL_BUILD/catalog.json"
"$QUARVEL_BUILD/tools/quarvel-catalog" >"$out"
echo "Wrote the module catalogue to $out"
if [ -z "${DISPLAY:-}" ]; then
  wav="$QUARVEL_BUILD/demo-subtractive.wav"
  "$QUARVEL_BUILD/tools/quarvel-render" "$QUARVEL_ROOT/Library/Ensembles/Subtractive.ens" \
    --midi "$QUARVEL_ROOT/Library/Ensembles/Demo Song.mid" -o "$wav"
  echo "No display: rendered the demo ensemble Subtractive with its song to $wav"
fi
