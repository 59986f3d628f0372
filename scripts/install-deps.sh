#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Vedivad need.
# As root it installs what is missing; otherwise it prints the apt-get line and stops.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config qt6-base-dev libxcb1-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
  # run and end-to-end tests: an X server, a window manager, a tray host, a driver
  xvfb openbox trayer xdotool x11-utils wmctrl imagemagick sqlite3 fonts-dejavu-core tesseract-ocr
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(xpad procps)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Vedivad needs these Debian packages. Install them, then run this command again:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
