#!/usr/bin/env bash
# Installs the Debian packages that one use of Vedivad's sources needs:
#   scripts/install-deps.sh run     build and run the program (scripts/run.sh)
#   scripts/install-deps.sh test    build and run every test (scripts/test.sh)
#   scripts/install-deps.sh fuzz    the fuzz targets (fuzz/run.sh)
#   scripts/install-deps.sh bench   the benchmarks (bench/, bench/startup.sh)
# As root it installs what is missing; otherwise it prints the apt-get line and stops.
set -euo pipefail

build=(cmake ninja-build g++ pkg-config qt6-base-dev libsqlite3-dev mdbtools-dev)
run=("${build[@]}" libxcb1-dev)
# clang-format: the layout check (scripts/check-format.sh)
tests=(libgtest-dev libgmock-dev clang-format)
# The whole program on a desktop of its own: an X server, a window manager, a tray host, a
# driver, and the sqlite3 tool to look into the database.
desktop=(xvfb openbox trayer xdotool x11-utils wmctrl imagemagick sqlite3 fonts-dejavu-core)
# Access files the tests write are read back by mdbtools' mdb-export and by the npm package
# mdb-reader (installed by the tests with npm), besides Vedivad.
jet=(mdbtools python3)
command -v npm >/dev/null || jet+=(nodejs npm)
# What only the end-to-end tests use besides: reading text off the screen (tesseract), more
# window managers (icewm, xfwm4), trays on D-Bus (a session bus; one of the tests' own, in
# Python with Gio; XFCE's panel), and two monitors side by side (Xorg's dummy driver, xrandr).
# And Wayland compositors started headless, the program on their XWayland: sway with its bar,
# mutter alone, GNOME Shell with and without its AppIndicator extension, KWin (breeze: its title bars),
# weston (no frame extents told).
e2e=(tesseract-ocr icewm xfwm4 xfconf xfce4-panel dbus-daemon python3-gi xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
     sway xwayland mutter gnome-shell gnome-shell-extension-appindicator kwin-wayland breeze qt6-wayland weston)

case "${1:-}" in
  run) packages=("${run[@]}") ;;
  # the sanitizers' runtime for the second run of the tests
  test) packages=("${run[@]}" "${tests[@]}" "${desktop[@]}" "${jet[@]}" "${e2e[@]}" libasan8 libubsan1) ;;
  # clang with libFuzzer and its sanitizers
  fuzz) packages=("${build[@]}" clang libclang-rt-14-dev) ;;
  # notes_bench uses the tests' fixtures; startup.sh compares with xpad on the desktop
  bench) packages=("${run[@]}" "${tests[@]}" libbenchmark-dev "${desktop[@]}" xpad procps) ;;
  *)
    echo "usage: $0 run|test|fuzz|bench" >&2
    exit 64
    ;;
esac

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
