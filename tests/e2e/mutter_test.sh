#!/usr/bin/env bash
# mutter alone, headless under Wayland, with the tests' own StatusNotifierItem tray: the program
# chooses XWayland, its icon registers with the tray, the notes open where they are stored
# (mutter honours an X window's place), and Hide all leaves the stored places as they were.
source "$(dirname "$0")/lib.sh" "$1" "$2" mutter

command -v mutter >/dev/null || { log "SKIP: mutter is not installed"; exit 77; }

install_program
work=$(add_category Work)
add_note "$work" "First note" "one" 1500 1500 2400 3000 >/dev/null
export XDG_RUNTIME_DIR=$E2E_WORK/runtime HOME=$E2E_WORK/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM

start_sni_tray
touch "$E2E_WORK/before-mutter"
mutter --wayland --headless --virtual-monitor 1280x800 >"$E2E_WORK/mutter.log" 2>&1 &
E2E_PIDS+=($!)
E2E_WAIT=20 wait_for "mutter" test -S "$XDG_RUNTIME_DIR/wayland-0"
E2E_WAIT=20 wait_for "XWayland's key" sh -c "ls '$XDG_RUNTIME_DIR'/.mutter-Xwaylandauth.*"
export WAYLAND_DISPLAY=wayland-0
use_mutter_xwayland "$E2E_WORK/before-mutter"
log "mutter $(mutter --version | awk '{print $2}') runs headless, XWayland at $DISPLAY"

start_program
wait_for "the about box" sh -c "xdotool search --onlyvisible --class Vedivad | grep -q ."
sleep 0.5
xdotool key Tab space   # from the about box's text to its OK
wait_for "the about box to close" sh -c "! xdotool search --onlyvisible --class Vedivad | grep -q ."
await_tray_icon
log "the icon registered with the tray: $("$SNI_HOST" items)"

stored=$(sql "SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad")
"$E2E_APP/Vedivad" --category Work || fail "--category ended with status $?"
wait_for "the note" window_named "^First note$"
note=$(window_named "^First note$")
sleep 1
read -r x y w h <<<"$(outer_geometry "$note")"
(( x == 100 && y == 100 && w == 200 && h == 160 )) || fail "the note opened at $x,$y, ${w}x$h, not at 100,100, 200x160"
"$E2E_APP/Vedivad" --hide-all || fail "--hide-all ended with status $?"
wait_for "Hide all" sh -c "! xdotool search --onlyvisible --name '^First note$' | grep -q ."
[[ $(sql "SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad") == "$stored" ]] \
    || fail "Hide all stored $(sql "SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad"), not $stored"
log "the note opened where stored and Hide all kept its place"
"$E2E_APP/Vedivad" --exit || fail "--exit ended with status $?"
program_ended || fail "--exit left the program running"
pass
