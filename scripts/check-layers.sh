#!/usr/bin/env bash
# Fails when a layer includes a header of a layer above it (or of a sibling), or a
# library or program links one.
#
# The layers, lowest first; layers on one line are siblings that must not use each
# other:
#   base < samples < mod < engine < jack < modules, midi < audio < tools < sky < vornak
# (jack is the program's JACK client in pc/jack, tools the command-line programs, sky
# the window framework in pc/sky over Qt, vornak the desktop program). A source in
# src/<layer>/, pc/<layer>/, tests/<layer>/ or <layer>/ (tools) may include its own
# layer and the ones below: "<layer>/...", "pc/<layer>/..." or a relative path
# ("../<layer>/...") that leads into one of those folders.
#
# Every CMakeLists.txt is read for its link lines, target_link_libraries(TARGET KIND
# LIB ...) on one line; a target links only its own layer and the ones below. Qt
# counts as part of sky. Targets named by a variable belong to the layer whose folder
# holds the CMakeLists.txt (tools/); elsewhere such lines are not checked.
#
# Usage: check-layers.sh [ROOT] (the source tree; by default the one holding this
# script).
set -euo pipefail
root="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)"

declare -A rank=([base]=0 [samples]=1 [mod]=2 [engine]=3 [jack]=4 [modules]=5 [midi]=5
                 [audio]=6 [tools]=7 [sky]=8 [vornak]=9)

# The layer of a library or program, or nothing for one outside the layers.
declare -A targetLayer=([quarvel_jack]=jack [quarvel_core]=audio [quarvel_platform]=audio
                        [qv_tools]=tools [quarvel_ui]=vornak [quarvel]=vornak
                        [quarvel-shots]=vornak)
layerOfTarget() {
  local t="$1"
  if [ -n "${targetLayer[$t]+set}" ]; then echo "${targetLayer[$t]}"
  elif [[ "$t" == qv_* && -n "${rank[${t#qv_}]+set}" ]]; then echo "${t#qv_}"
  elif [[ "$t" == Qt6::* ]]; then echo sky
  fi
}

# The layer a path inside the tree belongs to, or nothing.
layerOfPath() {
  local rel="${1#"$root"/}" layer
  case "$rel" in
    src/*/* | pc/*/* | tests/*/*) layer="${rel#*/}"; layer="${layer%%/*}" ;;
    */*) layer="${rel%%/*}" ;;
    *) return 0 ;;
  esac
  [ -n "${rank[$layer]+set}" ] && echo "$layer"
  return 0
}

status=0
complain() {
  echo "$1"
  status=1
}

# Includes: the first path component of "layer/..." or "pc/layer/...", and relative
# paths resolved from the including file's folder.
for layer in "${!rank[@]}"; do
  for dir in "$root/src/$layer" "$root/pc/$layer" "$root/tests/$layer" "$root/$layer"; do
    [ -d "$dir" ] || continue
    while IFS=: read -r file line path; do
      if [[ "$path" == ./* || "$path" == ../* ]]; then
        target=$(layerOfPath "$(realpath -m "$(dirname "$file")/$path")")
      else
        target="${path#pc/}"
        target="${target%%/*}"
        [[ "$path" == */* ]] || target=""
      fi
      [ -n "$target" ] && [ -n "${rank[$target]+set}" ] || continue
      [ "$target" = "$layer" ] && continue
      if (( rank[$target] >= rank[$layer] )); then
        complain "${file#"$root"/}:$line: $layer includes $target/ (not below it)"
      fi
    done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$dir" \
               --include='*.h' --include='*.cpp' |
             sed -E 's/^([^:]+):([0-9]+):.*"([^"]+)"$/\1:\2:\3/')
  done
done

# Link lines of every CMakeLists.txt.
while IFS= read -r lists; do
  folderLayer=$(layerOfPath "$(dirname "$lists")/x")
  while read -r target deps; do
    if [[ "$target" == *'$'* ]]; then
      [ "$(dirname "$lists")" = "$root/$folderLayer" ] || continue
      layer="$folderLayer"
    else
      layer=$(layerOfTarget "$target")
    fi
    [ -n "$layer" ] || continue
    for dep in $deps; do
      depLayer=$(layerOfTarget "$dep")
      [ -n "$depLayer" ] && [ "$depLayer" != "$layer" ] || continue
      if (( rank[$depLayer] >= rank[$layer] )); then
        complain "${lists#"$root"/}: $target ($layer) links $dep ($depLayer, not below it)"
      fi
    done
  done < <(sed -nE 's/^[[:space:]]*target_link_libraries\(([^ ]+) (PUBLIC|PRIVATE|INTERFACE) ([^)#]*)\).*/\1 \3/p' "$lists")
done < <(find "$root" -name CMakeLists.txt -not -path "$root/build*" -not -path "$root/.git/*")

if (( status == 0 )); then
  echo "Layers include and link only downward."
fi
exit $status
