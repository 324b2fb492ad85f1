#!/usr/bin/env bash
# Fails when a core layer includes a header of a layer above it (or of a sibling).
#
# The layers, lowest first; layers on one line are siblings that must not include
# each other:
#   base < samples < mod < engine < jack < modules, midi < audio < sky < vornak
# (jack is the program's JACK client in pc/jack, sky the window framework in pc/sky,
# vornak the desktop program). A source in src/<layer>/, pc/<layer>/ or tests/<layer>/
# may include its own layer and the ones below ("<layer>/..." or "pc/<layer>/..."),
# and a core layer's library links only libraries below it (src/CMakeLists.txt). The tools sit above the core layers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

declare -A rank=([base]=0 [samples]=1 [mod]=2 [engine]=3 [jack]=4 [modules]=5 [midi]=5
                 [audio]=6 [sky]=7 [vornak]=8)

status=0
for layer in "${!rank[@]}"; do
  for dir in "$root/src/$layer" "$root/pc/$layer" "$root/tests/$layer"; do
    [ -d "$dir" ] || continue
    while IFS=: read -r file line target; do
      [ "$target" = "$layer" ] && continue
      [ -n "${rank[$target]+set}" ] || continue
      if (( rank[$target] >= rank[$layer] )); then
        echo "${file#"$root"/}:$line: $layer includes $target/ (not below it)"
        status=1
      fi
    done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"(pc/)?[a-z]+/' "$dir" \
               --include='*.h' --include='*.cpp' |
             sed -E 's/^([^:]+):([0-9]+):.*"(pc\/)?([a-z]+)\/$/\1:\2:\4/')
  done
done
# Link lines: target_link_libraries(qv_<layer> PUBLIC qv_<below> ...), one a line.
while read -r layer deps; do
  for dep in $deps; do
    dep="${dep#qv_}"
    [ -n "${rank[$dep]+set}" ] || continue
    if (( rank[$dep] >= rank[$layer] )); then
      echo "src/CMakeLists.txt: qv_$layer links qv_$dep (not below it)"
      status=1
    fi
  done
done < <(sed -nE 's/^target_link_libraries\(qv_([a-z]+) (PUBLIC|PRIVATE|INTERFACE) ([^)#]*)\).*/\1 \3/p' \
           "$root/src/CMakeLists.txt")

if (( status == 0 )); then
  echo "Layers include only downward."
fi
exit $status
