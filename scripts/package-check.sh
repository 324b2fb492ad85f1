#!/usr/bin/env bash
# package-check.sh BUILD_DIR: builds the Debian package, installs it with dpkg, tries
# what was installed (a render of an installed demo, --help, every manual page, the
# desktop entry, the file types), runs lintian on it, removes the package again and
# checks that none of its files is left. Needs root; refuses to run when a quarvel
# package is installed already (it would be replaced and removed).
set -euo pipefail
build=$(cd "$1" && pwd)
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if dpkg-query -W -f='${Status}' quarvel 2>/dev/null | grep -q "installed"; then
  echo "package check: a quarvel package is installed already; leaving it alone" >&2
  exit 1
fi

rm -rf "$build/package"
cmake --build "$build" --target package
debs=("$build"/package/quarvel_*.deb)
deb=${debs[0]}
echo "== $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

# Everything the installed programs write goes to private folders.
work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then dpkg --purge quarvel >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/tmp"
export HOME="$work/home" TMPDIR="$work/tmp" QUARVEL_CONFIG_DIR="$work/config"
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
unset XDG_CURRENT_DESKTOP DISPLAY WAYLAND_DISPLAY

dpkg -i "$deb"
installed=1
dpkg -L quarvel | sort >"$work/files"

fail() {
  echo "package check FAILED: $*" >&2
  exit 1
}

# The installed renderer plays the installed demo song on an installed demo ensemble.
library=/usr/share/quarvel/Library
quarvel-render "$library/Ensembles/Subtractive.ens" --midi "$library/Ensembles/Demo Song.mid" \
  --seconds 4 -o "$work/demo.wav"
peak=$(sox "$work/demo.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
echo "installed render: peak $peak"
awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "the installed render is silent"

quarvel --help | grep -q '^usage: quarvel' || fail "quarvel --help"
# The desktop program as the menu entry starts it, with an installed demo: still
# running after a few seconds (timeout ends it, status 124) means it came up.
status=0
QT_QPA_PLATFORM=offscreen timeout 5 quarvel "$library/Ensembles/Pad.ens" || status=$?
[ "$status" = 124 ] || fail "quarvel with an installed demo ended early (status $status)"

# The pages as the package holds them: a machine set to leave manual pages out
# (dpkg's path-exclude, as in slim images) does not install them.
dpkg-deb -x "$deb" "$work/deb"
for program in quarvel quarvel-render quarvel-play quarvel-analyse quarvel-catalog; do
  page="$work/deb/usr/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "the package has no manual page for $program"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
  echo "man -l $program.1.gz: $(man -l "$page" 2>/dev/null | wc -l) lines"
done

desktop-file-validate /usr/share/applications/quarvel.desktop || fail "desktop entry"

# File types by extension and, for copies without one, by the files' first bytes.
expect_type() {
  local type
  type=$(xdg-mime query filetype "$1")
  echo "xdg-mime query filetype $1: $type"
  [ "$type" = "$2" ] || fail "$1 is $type, not $2"
}
expect_type "$library/Ensembles/Pad.ens" application/x-quarvel-ensemble
cp "$library/Ensembles/Pad.ens" "$work/ensemble"
expect_type "$work/ensemble" application/x-quarvel-ensemble
cp "$root/tests/fuzz/corpus/structure/instrument_v200.ism" "$work/instrument"
expect_type "$work/instrument" application/x-quarvel-instrument
cp "$root/tests/fuzz/corpus/structure/macro_v200.mdl" "$work/macro"
expect_type "$work/macro" application/x-quarvel-macro
# The menu entry is registered for them.
grep -q "application/x-quarvel-ensemble=.*quarvel.desktop" /usr/share/applications/mimeinfo.cache ||
  fail "quarvel.desktop is not registered for ensembles"

echo "== lintian"
lintian --info "$deb" || fail "lintian reports errors"

dpkg --purge quarvel
installed=0
left=()
while read -r path; do
  if [ -e "$path" ] && ! [ -d "$path" ]; then left+=("$path"); fi
done <"$work/files"
for folder in /usr/share/quarvel /usr/share/doc/quarvel; do
  if [ -e "$folder" ]; then left+=("$folder"); fi
done
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
type=$(xdg-mime query filetype "$work/ensemble")
[ "$type" != application/x-quarvel-ensemble ] || fail "the ensemble type outlived the package"
echo "package check passed: installed, tried, linted and removed without a trace"
