#!/usr/bin/env bash
# Builds Quarvel once and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

cmake --build "$QUARVEL_BUILD" -j"$(nproc)"
ctest --test-dir "$QUARVEL_BUILD" --output-on-failure -j"$(nproc)"

if [ -x "$QUARVEL_ROOT/tests/fuzz/smoke.sh" ]; then
  "$QUARVEL_ROOT/tests/fuzz/smoke.sh" "$QUARVEL_BUILD-fuzz"
fi
echo "All tests passed."
