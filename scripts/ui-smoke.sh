#!/usr/bin/env bash
# Drives the real desktop program under a private X server (Xvfb) with xdotool, as a
# user would: open an ensemble, start a new one, insert a module, draw a wire, save
# the structure as an instrument and insert it, open its structure window, delete the
# instrument while its window is open, undo, save, exit. Fails when the program
# crashes, aborts, prints an error, leaves a file unwritten or does not exit cleanly.
#
# Usage: scripts/ui-smoke.sh [PROGRAM]   (default: the build's quarvel)
# The program runs on its own settings, temporary and runtime folders; the X server
# and the program are started here and stopped by their process ids.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

program="${1:-$QUARVEL_BUILD/src/vornak/quarvel}"
[ -x "$program" ] || cmake --build "$QUARVEL_BUILD" -j2 --target quarvel

scratch="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "ui-smoke: FAILED: $*" >&2
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    echo "  window shown: $(xdotool getwindowname "$w" 2>/dev/null)" >&2
  done
  [ -s "$scratch/stderr" ] && sed 's/^/  program: /' "$scratch/stderr" >&2
  exit 1
}

# A display number nobody uses.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free display number"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.2; done
xdotool getmouselocation >/dev/null 2>&1 || fail "the X server did not start"

mkdir -m 700 "$scratch/config" "$scratch/tmp" "$scratch/runtime" "$scratch/work"
# A known place for the main window and no toolbars: the structure view's origin is
# then at a fixed screen point.
printf '%s\n' MainX=0 MainY=0 MainW=1000 MainH=700 ShowEnsembleBox=0 ShowInstrumentBox=0 \
  ReloadLastEns=0 UndoEnabled=1 >"$scratch/config/Vornak 2.0 Demo.conf"
QUARVEL_CONFIG_DIR="$scratch/config" TMPDIR="$scratch/tmp" XDG_RUNTIME_DIR="$scratch/runtime" \
  "$program" >"$scratch/stdout" 2>"$scratch/stderr" &
app_pid=$!

# Waits until a window of that title is shown (dialogs are windows of their own).
wait_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" >/dev/null ||
    fail "no window \"$1\" appeared"
}
alive() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended during: $1"; }
pause() { sleep "${1:-0.6}"; }
# Screen point of a point of the top structure window's view.
view_x() { echo $((5 + $1)); }
view_y() { echo $((45 + $1)); }
click_view() { xdotool mousemove "$(view_x "$1")" "$(view_y "$2")" click "${3:-1}"; pause 0.4; }
drag_view() {
  xdotool mousemove "$(view_x "$1")" "$(view_y "$2")" mousedown 1
  pause 0.2
  xdotool mousemove "$(view_x $((($1 + $3) / 2)))" "$(view_y $((($2 + $4) / 2)))"
  pause 0.2
  xdotool mousemove "$(view_x "$3")" "$(view_y "$4")"
  pause 0.2
  xdotool mouseup 1
  pause
}
# A file dialog: its name field has the focus; the path is typed and confirmed. The
# view is clicked afterwards to give the main window the keyboard again (no window
# manager does it here).
file_dialog() {
  wait_window "$1"
  pause
  xdotool type --delay 15 "$2"
  xdotool key Return
  pause 1.5
}
# A message box of the program (captioned "Quarvel Demo") is closed with OK: reading
# back the undo snapshot of an instrument that holds an Audio In and Out says that
# wires were deleted; the run goes on.
dismiss_message() {
  local box
  box=$(xdotool search --onlyvisible --name '^Quarvel Demo$' 2>/dev/null | head -1)
  if [ -n "$box" ]; then
    echo "ui-smoke: the program showed a message (closed with OK)"
    xdotool windowfocus --sync "$box" key Return
    pause
  fi
}
expect_file() { [ -s "$1" ] || fail "$2 did not write $1"; }

wait_window "Quarvel Demo - Untitled"
pause 1.5

# Open: File - Open, an ensemble of the library.
click_view 400 260
xdotool key alt+f
pause 0.4
xdotool key o Return # "&Open..." shares its letter with "&Overwrite Audio"
file_dialog "Open" "$QUARVEL_ROOT/Library/Ensembles/Echo.ens"
wait_window "Quarvel Demo - Echo.ens"
alive "open"

# New: File - New Ensemble (nothing changed: no question).
click_view 400 260
xdotool key alt+f
pause 0.4
xdotool key n
wait_window "Quarvel Demo - Untitled"
pause
alive "new"

# Insert: the first module of the Insert menu's first submenu, at a clicked point.
click_view 100 150
xdotool key alt+i
pause 0.4
xdotool key Down Right
pause 0.4
xdotool key Return
pause
alive "insert"

# Wire: from the new module's output (88 x 16 box at 100, 152) to Audio Out's L input.
drag_view 183 160 299 83
alive "wire"

# Save the structure as an instrument file (the dialog adds the extension).
click_view 400 260
xdotool key ctrl+e
file_dialog "Save Window As" "$scratch/work/voice"
expect_file "$scratch/work/voice.ism" "Save Window As"
alive "save window"

# Insert that instrument (the last item of the Insert menu), select it and open its
# structure window from its context menu.
click_view 296 256
xdotool key alt+i
pause 0.4
xdotool key Up Return
file_dialog "Open Instrument" "$scratch/work/voice.ism"
click_view 330 276
click_view 330 276 3
pause 0.4
xdotool key s
pause
alive "open the instrument's structure"

# Delete the instrument while its window is open (from the top window), then undo.
xdotool key ctrl+Tab
pause 0.4
xdotool key Delete
pause
click_view 400 260
alive "delete an open container"
xdotool key ctrl+z
pause 1.5
dismiss_message
click_view 400 260
alive "undo"

# Save (the ensemble is untitled: Save asks for a name).
xdotool key ctrl+s
file_dialog "Save Ensemble As" "$scratch/work/song"
expect_file "$scratch/work/song.ens" "Save Ensemble As"
alive "save"

# Exit: File - Exit; the program must end by itself with exit code 0.
click_view 400 260
xdotool key alt+f
pause 0.4
xdotool key x
status=0
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not exit"
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program exited with status $status"
if grep -qiE 'terminate called|abort|segmentation|assert|error' "$scratch/stderr"; then
  fail "the program reported a fault"
fi
echo "ui-smoke: open, new, insert, wire, save window, insert file, delete an open container, undo, save and exit passed"
