#!/usr/bin/env bash
# Installs what is missing, builds, installs Vedivad for this user and starts it.
# The database beside the program is created only where none exists: a rebuild,
# a clean or a reinstall never touches the notes.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="${VEDIVAD_PREFIX:-$HOME/.local}"
appdir="$prefix/lib/vedivad"

# Vedivad runs already over these notes: no second one, and no new build over the running one.
if [[ -e "$appdir/Vedivad.mdb.lock" ]] && ! flock -n "$appdir/Vedivad.mdb.lock" true; then
  echo "Vedivad is already running: its menu opens where the pointer is. Exit it to install a new build." >&2
  exec "$appdir/Vedivad"
fi

scripts/install-deps.sh run
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVEDIVAD_BENCH=OFF \
      -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build build-release -j "$(nproc)"
cmake --install build-release

if [[ ! -e "$appdir/Vedivad.mdb" ]]; then
  "$appdir/vedivad-mkdb" "$appdir/Vedivad.mdb"
fi
# A tray program starts with the session; remove this file to stop that.
autostart="${XDG_CONFIG_HOME:-$HOME/.config}/autostart"
mkdir -p "$autostart"
cp "$prefix/share/applications/vedivad.desktop" "$autostart/vedivad.desktop"
# The command "vedivad" (vedivad --help lists what it does), for a terminal and for shortcuts.
mkdir -p "$prefix/bin"
ln -sfn "$appdir/Vedivad" "$prefix/bin/vedivad"
echo "Vedivad is installed in $appdir; your notes are in $appdir/Vedivad.mdb"
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "Add $prefix/bin to your PATH to run the command vedivad from a terminal." ;;
esac
exec "$appdir/Vedivad"
