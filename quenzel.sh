#!/usr/bin/env bash
# Set-up for a Debian 12 machine: installs what is missing, builds, then
#   ./quenzel.sh run    starts the program
#   ./quenzel.sh test   runs every test (exit status non-zero when one fails)
#   ./quenzel.sh checked   the checked builds with the sanitizers (tools/checked_builds.sh)
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-run}

packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libgtest-dev
          fonts-liberation fonts-ipafont-gothic fontconfig
          xvfb xdotool openbox x11-utils x11-apps imagemagick
          libasan8 libubsan1 libtsan2)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

[ "$mode" = checked ] && exec tools/checked_builds.sh

build=${QUENZEL_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"

case "$mode" in
  run)  exec "$build/quenzel" ;;
  test) cd "$build" && ctest --output-on-failure -j"$(nproc)" ;;
  *)    echo "usage: $0 run|test|checked" >&2; exit 2 ;;
esac
