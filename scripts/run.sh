#!/usr/bin/env bash
# Builds Quarvel and runs it. The desktop window is not built yet, so this renders
# a demo ensemble with its song through the headless renderer to a WAV file.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

cmake --build "$QUARVEL_BUILD" -j"$(nproc)"
wav="$QUARVEL_BUILD/demo-subtractive.wav"
"$QUARVEL_BUILD/tools/quarvel-render" "$QUARVEL_ROOT/Library/Ensembles/Subtractive.ens" \
  --midi "$QUARVEL_ROOT/Library/Ensembles/Demo Song.mid" -o "$wav"
echo "Rendered the demo ensemble Subtractive.ens playing Demo Song.mid to $wav"
