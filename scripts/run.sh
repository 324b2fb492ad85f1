#!/usr/bin/env bash
# Builds Quarvel and runs it: with a display, the desktop program opens the demo
# ensemble; without one, the headless renderer plays the demo ensemble with its song
# into a WAV file.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

cmake --build "$QUARVEL_BUILD" -j"$(nproc)"
demo="$QUARVEL_ROOT/Library/Ensembles/Subtractive.ens"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$QUARVEL_BUILD/src/vornak/quarvel" "$demo"
fi
wav="$QUARVEL_BUILD/demo-subtractive.wav"
"$QUARVEL_BUILD/tools/quarvel-render" "$demo" \
  --midi "$QUARVEL_ROOT/Library/Ensembles/Demo Song.mid" -o "$wav"
echo "No display: rendered the demo ensemble Subtractive.ens playing Demo Song.mid to $wav"
