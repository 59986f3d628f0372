#!/usr/bin/env bash
# weston, a Wayland compositor whose X window manager tells no frame extents and whose X
# server (XWayland) reports every window at the same place, wherever weston shows it: the
# program cannot know where its notes are. Over ten rounds of opening the notes and Hide all,
# and Exit, no stored place or size changes and the notes show at the same place on the screen
# each time. weston runs in a window of an X server of its own (its x11 backend): its headless
# backend has no pointer, and XWayland 22 ends on XTEST's input without one (seen here). The
# screen is weston's window, at the corner of that server's screen.
source "$(dirname "$0")/lib.sh" "$1" "$2" weston

command -v weston >/dev/null || { log "SKIP: weston is not installed"; exit 77; }
command -v Xwayland >/dev/null || { log "SKIP: XWayland is not installed"; exit 77; }

install_program
work=$(add_category Work)
add_note "$work" "First note" "one" 1500 1500 2400 3000 >/dev/null
add_note "$work" "Second note" "two" 4500 9000 3000 4200 >/dev/null
export XDG_RUNTIME_DIR=$E2E_WORK/runtime HOME=$E2E_WORK/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM

free_display
SCREEN=$DISPLAY
Xvfb "$SCREEN" -nolisten tcp -noreset -screen 0 1280x800x24 -dpi 96 >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_for "the X server" xdpyinfo
# A tray, so that no box about a missing one comes up (e2e_notray covers that).
start_sni_tray
cat >"$E2E_WORK/weston.ini" <<'INI'
[shell]
animation=none
close-animation=none
startup-animation=none
INI
weston --config="$E2E_WORK/weston.ini" --backend=x11-backend.so --use-pixman --xwayland --idle-time=0 --socket=wayland-weston \
    --width=1280 --height=800 --log="$E2E_WORK/weston.log" >"$E2E_WORK/weston.out" 2>&1 &
E2E_PIDS+=($!)
wait_for "weston" test -S "$XDG_RUNTIME_DIR/wayland-weston"
wait_for "weston's XWayland" grep -q "xserver listening on display" "$E2E_WORK/weston.log"
export WAYLAND_DISPLAY=wayland-weston
DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_WORK/weston.log" | head -n 1)
export DISPLAY
log "weston $(weston --version | awk '{print $2}') in $SCREEN, XWayland at $DISPLAY"

# on_screen COMMAND...: xdotool on the server weston runs in, as a person's pointer and keys.
# weston follows the pointer's moves, not its place: it is brought to the corner first.
on_screen() { DISPLAY=$SCREEN xdotool "$@"; }
point_at() {
    on_screen mousemove 0 0
    sleep 0.2
    on_screen mousemove "$1" "$2"
    sleep 0.2
}
# The yellow inner area of each note on the screen, left to right: "X Y W H" lines. The pointer
# is moved first, out of the way: weston 10's x11 backend draws a window mapped since only once
# the pointer moves (seen here).
note_areas() {
    point_at 1270 790
    DISPLAY=$SCREEN import -window root -depth 8 "ppm:$E2E_WORK/screen.ppm"
    python3 - "$E2E_WORK/screen.ppm" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
header = data.split(b'\n', 3)
width, height = map(int, header[1].split())
pixels = header[3]
areas = []  # [x0, y0, x1, y1], one per run of yellow columns
for x in range(width):
    ys = [y for y in range(0, height, 2) if pixels[(y * width + x) * 3:(y * width + x) * 3 + 3] == b'\xff\xff\x80']
    if not ys:
        continue
    if areas and areas[-1][2] >= x - 1:
        area = areas[-1]
        area[1], area[2], area[3] = min(area[1], ys[0]), x, max(area[3], ys[-1])
    else:
        areas.append([x, ys[0], x, ys[-1]])
for x0, y0, x1, y1 in areas:
    if x1 - x0 > 50:
        print(x0, y0, x1 - x0 + 1, y1 - y0 + 1)
PY
}
notes_shown() { (( $(xdotool search --onlyvisible --name '^(First|Second) note$' 2>/dev/null | wc -l) == 2 )); }
all_geometry() { sql "SELECT Title, WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad ORDER BY UniqueID"; }
stored=$(all_geometry)

start_program
wait_for "the about box" sh -c "xdotool search --onlyvisible --class Vedivad | grep -q ."
sleep 0.5
# Its OK button (2700,5700 twips, 1245 x 345): weston shows the box where XWayland says it is.
box=$(xdotool search --onlyvisible --class Vedivad | head -n 1)
read -r x y _ _ <<<"$(inner_geometry "$box")"
point_at $(( x + (2700 + 1245 / 2) / TWIPS )) $(( y + (5700 + 345 / 2) / TWIPS ))
on_screen click 1
wait_for "the about box to close" sh -c "! xdotool search --onlyvisible --class Vedivad | grep -q ."
await_tray_icon

first_round=
for round in $(seq 10); do
    "$E2E_APP/Vedivad" --category Work || fail "--category ended with status $?"
    wait_for "the notes" notes_shown
    sleep 0.7
    areas=$(note_areas | tr '\n' ' ')
    if (( round == 1 )); then
        first_round=$areas
        read -r x1 y1 _ _ x2 y2 _ _ <<<"$areas"
        log "the notes' inner areas on the screen: $areas(stored frame corners 100,100 and 600,300)"
        # No frame is told: the notes open the frame's size off their places, but near them.
        (( x1 >= 100 && x1 < 180 && y1 >= 100 && y1 < 180 && x2 >= 600 && x2 < 680 && y2 >= 300 && y2 < 380 )) \
            || fail "the notes show at $areas, not near their places"
    fi
    [[ $areas == "$first_round" ]] || fail "round $round: the notes show at $areas, in round 1 at $first_round"
    "$E2E_APP/Vedivad" --hide-all || fail "--hide-all ended with status $?"
    wait_for "Hide all" sh -c "! xdotool search --onlyvisible --name '^(First|Second) note$' | grep -q ."
    [[ $(all_geometry) == "$stored" ]] \
        || fail "round $round: Hide all stored $(all_geometry | tr '\n' ' ') (stored: $(tr '\n' ' ' <<<"$stored"))"
done
log "ten rounds: the notes showed at the same places and Hide all kept every stored place and size"

"$E2E_APP/Vedivad" --category Work
wait_for "the notes" notes_shown
sleep 0.7
"$E2E_APP/Vedivad" --exit || fail "--exit ended with status $?"
program_ended || fail "--exit left the program running"
(( STATUS == 0 )) || fail "the program ended with status $STATUS"
[[ $(all_geometry) == "$stored" ]] || fail "Exit stored $(all_geometry | tr '\n' ' ') (stored: $(tr '\n' ' ' <<<"$stored"))"
log "Exit left every stored place and size as it was"
pass
