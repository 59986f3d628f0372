#!/usr/bin/env bash
# sway, a Wayland compositor that places and tiles windows itself, headless, with the program
# through XWayland and swaybar as the tray: sway puts every floating window in the middle of
# the screen; asked over its IPC, it moves the notes to their places, and neither Hide all nor
# Exit stores what sway reports of them (its frame unknown) over the notes' own. sway refuses to run as root: it,
# and the program, run as the user nobody. The commands drive the program, so no pointer is needed.
source "$(dirname "$0")/lib.sh" "$1" "$2" sway

command -v sway >/dev/null || { log "SKIP: sway is not installed"; exit 77; }
(( $(id -u) == 0 )) || { log "SKIP: the test runs sway as the user nobody, which needs root"; exit 77; }

chmod 755 "$E2E_WORK"
install_program
work=$(add_category Work)
add_note "$work" "First note" "one" 1500 1500 2400 3000 >/dev/null
add_note "$work" "Second note" "two" 4500 9000 3000 4200 >/dev/null
chown -R nobody:nogroup "$E2E_APP"
runtime=$E2E_WORK/runtime
mkdir -m 700 "$runtime"
chown nobody:nogroup "$runtime"

# "${as_user[@]}" COMMAND...: a command as nobody, in the session (DISPLAY as set by then).
as_user_now() {
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$E2E_WORK" XDG_RUNTIME_DIR="$runtime"
             DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus" WAYLAND_DISPLAY=wayland-1 DISPLAY="$DISPLAY"
             SWAYSOCK="$runtime/sway.sock")
}

DISPLAY=
as_user_now
"${as_user[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus" >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_for "the session bus" test -S "$runtime/bus"
cat >"$E2E_WORK/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 1280x800
xwayland force
bar {
    position bottom
    tray_output *
    status_command sleep 1000000
}
CONFIG
"${as_user[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$E2E_WORK/sway.config" >"$E2E_WORK/sway.log" 2>&1 &
E2E_PIDS+=($!)
wait_for "sway" test -S "$runtime/wayland-1"
wait_for "sway's socket, named by SWAYSOCK" test -S "$runtime/sway.sock"
# XWayland's display: the X socket that nobody owns.
wait_for "XWayland" sh -c "find /tmp/.X11-unix -user nobody -name 'X*' | grep -q ."
DISPLAY=:$(find /tmp/.X11-unix -user nobody -name 'X*' -newer "$E2E_WORK/sway.config" | head -n 1 | sed 's/.*X//')
[[ $DISPLAY != : ]] || fail "no XWayland display found"
as_user_now
log "sway $(sway --version | awk '{print $3}') runs headless, XWayland at $DISPLAY"

# vedivad ARGS...: the program as nobody, in the session.
vedivad() { "${as_user[@]}" "$E2E_APP/Vedivad" "$@"; }
# Every note's stored place and size: "TITLE|TOP|LEFT|HEIGHT|WIDTH" lines.
all_geometry() { sql "SELECT Title, WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad ORDER BY UniqueID"; }
# The rectangle sway gives the window named TITLE, its title bar included: "X Y W H".
sway_rect() {
    "${as_user[@]}" swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == sys.argv[1]:
        r, title = node["rect"], node["deco_rect"]["height"]
        print(r["x"], r["y"] - title, r["width"], r["height"] + title); sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin)); sys.exit(1)' "$1"
}
stored=$(all_geometry)

"${as_user[@]}" "$E2E_APP/Vedivad" >"$E2E_WORK/app.log" 2>&1 &
APP_PID=$!
# xdotool as nobody too: XWayland lets only its own user in.
shown() { "${as_user[@]}" xdotool search --onlyvisible "$@" 2>/dev/null | grep -q .; }
wait_for "the about box" shown --class Vedivad
sleep 0.5
# Its OK button (2700,5700 twips, 1245 x 345), clicked: XWayland takes a pointer of XTEST's,
# not its keys (the headless seat has no keyboard to focus with).
box=$("${as_user[@]}" xdotool search --onlyvisible --class Vedivad | head -n 1)
"${as_user[@]}" xdotool mousemove --window "$box" $(( (2700 + 1245 / 2) / TWIPS )) $(( (5700 + 345 / 2) / TWIPS )) click 1
wait_for "the about box to close" eval '! shown --class Vedivad' 

for round in 1 2; do
    vedivad --category Work || fail "--category ended with status $?"
    wait_for "the first note in sway's tree" sway_rect "First note"
    wait_for "the second note in sway's tree" sway_rect "Second note"
    sleep 1
    first=$(sway_rect "First note")
    second=$(sway_rect "Second note")
    log "round $round: sway shows the notes at $first and $second"
    # Stored at 100,100 (3000 x 2400 twips: 200 x 160 pixels with the frame) and 600,300.
    [[ $first == "100 100 "* && $second == "600 300 "* ]] || fail "the notes are not at their places 100,100 and 600,300"
    if (( round == 1 )); then
        vedivad --hide-all
        wait_for "Hide all" eval "! shown --name '^(First|Second) note$'"
        sleep 0.5
        [[ $(all_geometry) == "$stored" ]] || fail "Hide all stored sway's places: $(all_geometry | tr '\n' ' ') (stored: $(tr '\n' ' ' <<<"$stored"))"
        log "Hide all left every stored place and size as it was"
    fi
done

vedivad --exit
program_ended || fail "--exit left the program running"
(( STATUS == 0 )) || fail "the program ended with status $STATUS"
[[ $(all_geometry) == "$stored" ]] || fail "Exit stored sway's places: $(all_geometry | tr '\n' ' ') (stored: $(tr '\n' ' ' <<<"$stored"))"
log "Exit left every stored place and size as it was"
pass
