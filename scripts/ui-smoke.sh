#!/usr/bin/env bash
# Drives the real desktop program under a private X server (Xvfb) with xdotool, as a
# user would: open an ensemble, play a note on the computer keyboard (heard on a
# private JACK server and recorded by jack_capture), start a new ensemble, insert a
# module, draw a wire, save the structure as an instrument and insert it, open its
# structure window, delete the instrument while its window is open, undo, save, exit.
# Fails when the program crashes, aborts, prints an error, stays silent, leaves a file
# unwritten or does not exit cleanly.
#
# Usage: scripts/ui-smoke.sh [PROGRAM]   (default: the build's quarvel)
# The program runs on its own settings, home, temporary and runtime folders; the X
# server, the JACK server (dummy backend), the recorder and the program are started
# here and stopped by their process ids.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

program="${1:-$QUARVEL_BUILD/src/vornak/quarvel}"
[ -x "$program" ] || cmake --build "$QUARVEL_BUILD" -j2 --target quarvel

scratch="$(mktemp -d)"
xvfb_pid=""
jackd_pid=""
capture_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$capture_pid" ] && kill "$capture_pid" 2>/dev/null || true
  [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null || true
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

mkdir -m 700 "$scratch/config" "$scratch/tmp" "$scratch/runtime" "$scratch/work" \
  "$scratch/home" "$scratch/xdg-config" "$scratch/xdg-data"
export QUARVEL_CONFIG_DIR="$scratch/config" TMPDIR="$scratch/tmp" \
  XDG_RUNTIME_DIR="$scratch/runtime" HOME="$scratch/home" \
  XDG_CONFIG_HOME="$scratch/xdg-config" XDG_DATA_HOME="$scratch/xdg-data"

# A JACK server of this run alone, on the dummy backend; the program and the recorder
# find it by its name.
export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="ui-smoke-$$"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 256 \
  >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
timeout 15 jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start"

# A known place for the main window and no toolbars: the structure view's origin is
# then at a fixed screen point. The program plays through the JACK port.
printf '%s\n' MainX=0 MainY=0 MainW=1000 MainH=700 ShowEnsembleBox=0 ShowInstrumentBox=0 \
  ReloadLastEns=0 UndoEnabled=1 AudioPort=AudioWerk >"$scratch/config/Vornak 2.0 Demo.conf"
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
# The program's message box (captioned "Quarvel Demo"), if one is shown.
message_box() { xdotool search --onlyvisible --name '^Quarvel Demo$' 2>/dev/null | head -1; }
# A message the step must show, closed with OK.
expect_message() {
  timeout 10 xdotool search --sync --onlyvisible --name '^Quarvel Demo$' >/dev/null ||
    fail "$1 showed no message"
  xdotool windowfocus --sync "$(message_box)" key Return
  pause
}
no_message() { [ -z "$(message_box)" ] || fail "$1 showed a message"; }
# The peak level of a recording (0 to 1) in a stretch of it.
peak() { sox "$1" -n trim "$2" "$3" stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }'; }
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

# Play: Y (A4) held for a second on the computer keyboard, recorded from the
# program's first output; silent before the key, sounding after it.
timeout 10 jack_lsp 2>/dev/null | grep -qx 'quarvel:out_1' ||
  fail "the program is not on the JACK server"
click_view 400 260
jack_capture --daemon -d 3 -p quarvel:out_1 "$scratch/note.wav" >"$scratch/capture.log" 2>&1 &
capture_pid=$!
pause 0.8
xdotool keydown y
pause 1
xdotool keyup y
wait "$capture_pid" || fail "jack_capture failed: $(cat "$scratch/capture.log")"
capture_pid=""
[ -s "$scratch/note.wav" ] || fail "nothing was recorded"
before=$(peak "$scratch/note.wav" 0 0.5)
during=$(peak "$scratch/note.wav" 0.9 1)
awk -v b="$before" -v d="$during" 'BEGIN { exit !(b < 0.001 && d > 0.02) }' ||
  fail "the note was not heard (peak $before before the key, $during while held)"
echo "ui-smoke: the note was recorded (peak $before before the key, $during while held)"
alive "play"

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

# Insert that instrument (Open..., the last item of the Insert menu's last submenu,
# Instruments), select it and open its structure window from its context menu.
click_view 296 256
xdotool key alt+i
pause 0.4
xdotool key Up Right
pause 0.4
xdotool key Up Return
file_dialog "Open Instrument" "$scratch/work/voice.ism"
# Saved from the top structure, the file holds the Audio In and Out, which an
# inserted instrument cannot keep: the program says so.
expect_message "inserting an instrument that holds an Audio In and Out"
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
no_message "undo"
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
echo "ui-smoke: open, play, new, insert, wire, save window, insert file, delete an open container, undo, save and exit passed"
