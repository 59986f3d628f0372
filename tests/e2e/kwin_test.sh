#!/usr/bin/env bash
# KWin headless under Wayland, with the tests' own StatusNotifierItem tray: the program chooses
# XWayland, its icon registers with the tray, a note opens where it is stored and on top (KWin
# honours an X window's place and _NET_WM_STATE_ABOVE), and Hide all and Exit leave the stored
# place as it was.
source "$(dirname "$0")/lib.sh" "$1" "$2" kwin

kwin=$(command -v kwin_wayland) || { log "SKIP: kwin_wayland is not installed"; exit 77; }
# The packaged binary carries a file capability (cap_sys_resource) that a container may refuse
# to execute ("Operation not permitted", seen with KWin 5.27.5 in a container); a plain copy
# runs without it.
cp "$kwin" "$E2E_WORK/kwin_wayland"
kwin=$E2E_WORK/kwin_wayland
"$kwin" --version >/dev/null 2>&1 || { log "SKIP: kwin_wayland cannot run here"; exit 77; }

install_program
work=$(add_category Work)
add_note "$work" "First note" "Seen through XWayland" 1500 1500 2400 3000 >/dev/null
export XDG_RUNTIME_DIR=$E2E_WORK/runtime HOME=$E2E_WORK/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM

start_sni_tray
# KWin 5.27 started without its wrapper picks XWayland's display itself and hands it (and the
# key, when there is one) to the programs it starts: one of them writes them down for the test.
"$kwin" --virtual --xwayland --width 1280 --height 800 --no-lockscreen --no-global-shortcuts \
    "sh -c 'echo \"\$DISPLAY \$XAUTHORITY\" >$E2E_WORK/xwayland.tmp && mv $E2E_WORK/xwayland.tmp $E2E_WORK/xwayland'" \
    >"$E2E_WORK/kwin.log" 2>&1 &
kwin_pid=$!
E2E_PIDS+=($kwin_pid)
kwin_up() { [[ -s $E2E_WORK/xwayland ]] || ! kill -0 "$kwin_pid"; }
E2E_WAIT=20 wait_for "KWin and XWayland" kwin_up
[[ -s $E2E_WORK/xwayland ]] || { log "SKIP: kwin_wayland cannot start here:"; tail -n 5 "$E2E_WORK/kwin.log"; exit 77; }
read -r DISPLAY XAUTHORITY <"$E2E_WORK/xwayland"
export WAYLAND_DISPLAY=wayland-0 DISPLAY
if [[ -n $XAUTHORITY ]]; then export XAUTHORITY; else unset XAUTHORITY; fi
log "KWin $("$kwin" --version | awk '{print $2}') runs headless, XWayland at $DISPLAY"

start_program
wait_for "the about box" sh -c "xdotool search --onlyvisible --class Vedivad | grep -q ."
sleep 0.5
xdotool key Tab space   # from the about box's text to its OK
wait_for "the about box to close" sh -c "! xdotool search --onlyvisible --class Vedivad | grep -q ."
await_tray_icon
log "the icon registered with the tray: $("$SNI_HOST" items)"

# note_shows WINDOW TEXT: the window's own pixels read by OCR start with TEXT. Taken from the
# window, not the root: the root of a rootless XWayland holds none of the windows' pixels (OCR
# of the root's crop read nothing under KWin 5.27).
note_shows() {
    import -window "$1" "$E2E_WORK/note.png"
    convert "$E2E_WORK/note.png" -colorspace gray -resize 300% -threshold 50% "$E2E_WORK/note.png"
    [[ $(OMP_THREAD_LIMIT=1 tesseract "$E2E_WORK/note.png" - 2>/dev/null | tr '\n' ' ') == "$2"* ]]
}

stored=$(sql "SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad")
"$E2E_APP/Vedivad" --category Work || fail "--category ended with status $?"
wait_for "the note" window_named "^First note$"
note=$(window_named "^First note$")
sleep 1
read -r x y w h <<<"$(outer_geometry "$note")"
(( x == 100 && y == 100 && w == 200 && h == 160 )) || fail "the note opened at $x,$y, ${w}x$h, not at 100,100, 200x160"
wait_for "the note's body on the screen" note_shows "$note" "Seen through XWayland"
xprop -id "$note" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the note is not on top: $(xprop -id "$note" _NET_WM_STATE)"
"$E2E_APP/Vedivad" --hide-all || fail "--hide-all ended with status $?"
wait_for "Hide all" sh -c "! xdotool search --onlyvisible --name '^First note$' | grep -q ."
[[ $(sql "SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad") == "$stored" ]] \
    || fail "Hide all stored $(sql "SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad"), not $stored"
log "the note opened where stored, on top and drawn, and Hide all kept its place"
"$E2E_APP/Vedivad" --exit || fail "--exit ended with status $?"
program_ended || fail "--exit left the program running"
[[ $(sql "SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad") == "$stored" ]] \
    || fail "Exit stored $(sql "SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad"), not $stored"
pass
