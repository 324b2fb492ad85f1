#!/usr/bin/env bash
# Builds Quarvel and runs it. Without a display it shows what the headless
# programs can do.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

cmake --build "$QUARVEL_BUILD" -j"$(nproc)"
out="$QUARVEL_BUILD/catalog.json"
"$QUARVEL_BUILD/tools/quarvel-catalog" >"$out"
echo "Wrote the module catalogue to $out"
