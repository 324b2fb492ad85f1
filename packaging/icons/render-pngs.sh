#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from quarvel.svg (needs rsvg-convert,
# Debian package librsvg2-bin). The PNGs are committed, so a build does not need it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" quarvel.svg -o "quarvel-$size.png"
done
