#!/usr/bin/env bash
# Removes Vedivad from this user's account: the program, its menu and autostart entries
# and its icons. The notes (Vedivad.mdb) stay unless --delete-notes is given.
set -euo pipefail
prefix="${VEDIVAD_PREFIX:-$HOME/.local}"
appdir="$prefix/lib/vedivad"

rm -f "$appdir/Vedivad" "$appdir/vedivad-mkdb" "$appdir/Vedivad.mdb.lock" "$appdir/Vedivad.mdb.reserve"
rm -f "$prefix/bin/vedivad" "$prefix/share/applications/vedivad.desktop" "${XDG_CONFIG_HOME:-$HOME/.config}/autostart/vedivad.desktop"
rm -f "$prefix"/share/icons/hicolor/*/apps/vedivad.png "$prefix/share/icons/hicolor/scalable/apps/vedivad.svg"
if [[ "${1:-}" == "--delete-notes" ]]; then
  rm -f "$appdir/Vedivad.mdb" "$appdir/Vedivad.mdb-wal" "$appdir/Vedivad.mdb-shm" "$appdir/Vedivad.mdb.recovery"
  rmdir "$appdir" 2>/dev/null || true
  echo "Vedivad and its notes are removed."
else
  echo "Vedivad is removed. Your notes are kept in $appdir/Vedivad.mdb"
  if [[ -e "$appdir/Vedivad.mdb.recovery" ]]; then
    echo "Text kept of notes that could not be saved: $appdir/Vedivad.mdb.recovery"
  fi
fi
