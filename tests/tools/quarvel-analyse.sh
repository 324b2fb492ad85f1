#!/usr/bin/env bash
# End-to-end check of quarvel-analyse on hand-made files: a WAV file with an 18-byte
# "fmt " chunk and an unknown chunk after the data keeps both, byte for byte, after
# --write, and sox reads the same samples back.
# usage: quarvel-analyse.sh PATH/TO/quarvel-analyse
set -u
tool=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-analyse.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Little-endian integers as raw bytes.
le32() { printf "$(printf '\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
le16() { printf "$(printf '\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)))"; }

# Half a second (49 marks one period apart, two more in the last period, which the
# search sees only in part) of a 100 Hz tone at 44100 Hz: one period of 441 frames made by sox and
# repeated exactly, so that every period holds the same values (no dither: the same
# values on every run).
raw="-r 44100 -b 16 -c 1 -e signed -t raw"
sox -R -r 44100 -n -D $raw "$work/period.raw" synth 441s sine 100 vol 0.8 || exit 1
sox $raw "$work/period.raw" $raw "$work/tone.raw" repeat 49 || exit 1
data=$(stat -c %s "$work/tone.raw")
{
    printf 'RIFF'; le32 $((4 + 8 + 18 + 8 + data + 8 + 5 + 1)); printf 'WAVE'
    printf 'fmt '; le32 18; le16 1; le16 1; le32 44100; le32 88200; le16 2; le16 16; le16 0
    printf 'data'; le32 "$data"; cat "$work/tone.raw"
    printf 'zzzz'; le32 5; printf 'extra\0'
} > "$work/tone18.wav"
cp "$work/tone18.wav" "$work/original.wav"
size=$(stat -c %s "$work/original.wav")

out=$("$tool" "$work/tone18.wav") || fail "reading exits $?"
[ "$out" = "$work/tone18.wav: 22050 frames, 51 marks, median mark spacing 441 frames" ] ||
    fail "reading printed: $out"
cmp -s "$work/tone18.wav" "$work/original.wav" || fail "reading changed the file"

out=$("$tool" --write "$work/tone18.wav") || fail "--write exits $?"
case $out in *"median mark spacing 441 frames (analysis written)") ;; *) fail "--write printed: $out" ;; esac
cmp -s <(tail -c +9 "$work/original.wav") <(head -c "$size" "$work/tone18.wav" | tail -c +9) ||
    fail "an earlier chunk changed"
[ "$(head -c 4 "$work/tone18.wav")" = RIFF ] || fail "the RIFF header changed"
[ "$(tail -c +$((size + 1)) "$work/tone18.wav" | head -c 4)" = Anal ] ||
    fail "no analysis chunk after the old end"
cmp -s <(sox "$work/original.wav" -t raw -) <(sox "$work/tone18.wav" -t raw -) ||
    fail "sox reads other samples"
cp "$work/tone18.wav" "$work/written.wav"
out=$("$tool" --write "$work/tone18.wav") || fail "second --write exits $?"
case $out in *"(analysis written)") fail "analysed twice: $out" ;; esac
cmp -s "$work/tone18.wav" "$work/written.wav" || fail "second --write changed the file"

# A folder: the good file printed, the broken one reported, exit 1 at the end.
mkdir -p "$work/lib/sub"
cp "$work/original.wav" "$work/lib/sub/a.wav"
printf 'RIFF\1\2' > "$work/lib/broken.wav"
"$tool" "$work/lib" > "$work/out.txt" 2> "$work/err.txt"
[ $? -eq 1 ] || fail "a folder with a broken file exits 0"
grep -q "^$work/lib/sub/a.wav: 22050 frames" "$work/out.txt" || fail "folder walk missed a.wav"
grep -q "broken.wav" "$work/err.txt" || fail "the broken file is not reported"

"$tool" --help | grep -q '^usage: quarvel-analyse' || fail "--help"
"$tool" > /dev/null 2>&1
[ $? -eq 2 ] || fail "no path should exit 2"
"$tool" --bogus x > /dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown option should exit 2"

[ $failures -eq 0 ] && echo "quarvel-analyse: all checks passed"
exit $((failures > 0))
