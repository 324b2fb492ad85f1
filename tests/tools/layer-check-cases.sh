#!/usr/bin/env bash
# scripts/check-layers.sh on small trees of one file each: which includes and link
# lines it must refuse, and which it must let pass.
set -uo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/check-layers.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/layer-cases.XXXXXX")
trap 'rm -rf "$work"' EXIT

# expected status | file | its one line
cases=(
  '0|src/engine/a.cpp|#include "mod/smodul.h"'
  '1|src/base/a.cpp|#include "engine/engine.h"'
  '1|src/base/a.cpp|#include "../engine/engine.h"'
  '1|src/mod/a.h|#include "./../audio/audioio.h"'
  '0|src/engine/a.cpp|#include "../mod/smodul.h"'
  '0|tests/mod/a.cpp|#include "../base/tempfolder.h"'
  '1|tests/midi/a.cpp|#include "../modules/fixture.h"'
  '1|tools/a.cpp|#include "vornak/vornak.h"'
  '0|tools/a.cpp|#include "pc/jack/jacklib.h"'
  '0|src/vornak/CMakeLists.txt|target_link_libraries(qv_vornak PUBLIC qv_sky quarvel_core)'
  '1|src/CMakeLists.txt|target_link_libraries(qv_midi PUBLIC qv_modules)'
  '1|src/CMakeLists.txt|target_link_libraries(qv_engine PUBLIC Qt6::Widgets)'
  '1|pc/CMakeLists.txt|target_link_libraries(quarvel_jack PUBLIC qv_modules)'
  '0|pc/CMakeLists.txt|target_link_libraries(quarvel_platform PUBLIC quarvel_core quarvel_jack)'
  '1|tools/CMakeLists.txt|target_link_libraries(qv_tools PUBLIC quarvel_ui)'
  '1|tools/CMakeLists.txt|  target_link_libraries(${tool} PRIVATE quarvel_ui)'
  '0|tools/CMakeLists.txt|  target_link_libraries(${tool} PRIVATE quarvel_platform)'
)

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r expected file line <<<"$c"
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$line" >"$tree/$file"
  bash "$check" "$tree" >"$work/out" 2>&1
  status=$?
  if [ "$status" != "$expected" ]; then
    echo "FAIL: $file: '$line' gave status $status, expected $expected:"
    cat "$work/out"
    failed=1
  fi
done
exit $failed
