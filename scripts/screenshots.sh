#!/usr/bin/env bash
# Renders the documentation pictures in docs/ from the program itself, offscreen.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

cmake --build "$QUARVEL_BUILD" -j2 --target quarvel-shots
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# Two samples for the sample-map pictures.
sox -n -r 44100 -b 16 -c 1 "$scratch/bass.wav" synth 0.5 sine 110
sox -n -r 44100 -b 16 -c 1 "$scratch/lead.wav" synth 0.5 square 440
# A settings store and temporary folder of its own: nothing of the user's is touched.
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch" QUARVEL_CONFIG_DIR="$scratch" \
  TMPDIR="$scratch" "$QUARVEL_BUILD/src/vornak/quarvel-shots" \
  "$QUARVEL_ROOT/Library/Ensembles/Subtractive.ens" "$QUARVEL_ROOT/docs" \
  "$scratch/bass.wav" "$scratch/lead.wav"
# The demo ensembles' panels.
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch" QUARVEL_CONFIG_DIR="$scratch" \
  TMPDIR="$scratch" "$QUARVEL_BUILD/src/vornak/quarvel-shots" --panels "$QUARVEL_ROOT/docs" \
  "$QUARVEL_ROOT"/Library/Ensembles/*.ens
echo "Wrote the pictures in docs/"
