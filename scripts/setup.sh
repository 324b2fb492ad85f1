#!/usr/bin/env bash
# Installs what Quarvel needs on Debian 12 (only what is missing) and configures
# the build folder. Sourced by run.sh and test.sh.
set -euo pipefail

QUARVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QUARVEL_BUILD="${QUARVEL_BUILD:-$QUARVEL_ROOT/build}"

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libjack-jackd2-dev
  libasound2-dev jackd2 jack-capture sox xvfb xauth xdotool fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  dpkg-dev file lintian desktop-file-utils xdg-utils libfile-mimeinfo-perl
  shared-mime-info man-db)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$QUARVEL_ROOT" -B "$QUARVEL_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
