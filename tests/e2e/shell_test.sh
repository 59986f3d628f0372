#!/usr/bin/env bash
# Start-up, the about box, the tray icon and its menu, a note resized as it opens, and "&Exit",
# on a real desktop.
source "$(dirname "$0")/lib.sh" "$1" "$2" shell

start_desktop
install_program
work=$(add_category Work)
add_category Home >/dev/null
first_id=$(add_note "$work" "First note" "one" 1500 1500 2400 3000)
second_id=$(add_note "$work" "Second note" "two" 3000 6000 2400 3000)
# A note's stored place and size: "TOP|LEFT|HEIGHT|WIDTH" in twips.
geometry() { sql "SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad WHERE UniqueID = $1"; }
geometry_is() { [[ $(geometry "$1") == "$2" ]]; }

start_program
wait_for "the about box" sh -c "xdotool search --onlyvisible --class Vedivad | grep -q ."
box=$(xdotool search --onlyvisible --class Vedivad | head -n 1)
tray_icon >/dev/null 2>&1 && fail "the tray icon came before the about box was closed"
xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the about box is not on top"
read -r x y w h <<<"$(inner_geometry "$box")"
(( ${x} + w / 2 - 640 <= 2 && 640 - x - w / 2 <= 2 )) || fail "the about box is not centred across ($x $w)"
(( w == 6720 / TWIPS && h == 6135 / TWIPS )) || fail "the about box's inner area is ${w}x${h}"
# Its caption is empty: so are the names the window manager would show in its title bar.
[[ $(xprop -id "$box" -notype _NET_WM_NAME WM_NAME) == $'_NET_WM_NAME = \nWM_NAME = ' ]] \
    || fail "the about box is named: $(xprop -id "$box" _NET_WM_NAME WM_NAME | tr '\n' ' ')"
dismiss_about_box
wait_for "the tray icon" tray_icon
log "the tray icon is in the tray"
visible=$(xdotool search --onlyvisible --class Vedivad | grep -v "^$(tray_icon)\$" || true)
[[ -z $visible ]] || fail "a window of the program is visible after start-up"

choose vedivad 2
wait_for "the first note" window_named "^First note$"
first=$(window_named "^First note$")
# Resized at once, while the window manager may still be placing the other note.
xdotool windowsize "$first" 300 250
wait_for "the second note" window_named "^Second note$"
xprop -id "$first" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the note window is not on top"
log "choosing Work opened its two notes, on top"

# A resize in the moment after the opening is the user's: kept, and stored.
read -r fl fr ft fb <<<"$(frame_extents "$first")"
resized="1500|1500|$(( (250 + ft + fb) * TWIPS ))|$(( (300 + fl + fr) * TWIPS ))"
wait_for "the resize to be stored" geometry_is "$first_id" "$resized"
read -r _ _ w h <<<"$(inner_geometry "$first")"
(( w == 300 && h == 250 )) || fail "the resize made at once was undone: the note is ${w}x$h"
log "a resize at once after the opening is kept and stored"

choose exit
for _ in $(seq 50); do program_running || break; sleep 0.1; done
program_running && fail "the program did not end after Exit"
wait "$APP_PID" && status=0 || status=$?
APP_PID=
(( status == 0 )) || fail "Exit ended the program with status $status"
tray_icon >/dev/null 2>&1 && fail "the tray icon is still there after Exit"
log "Exit removed the icon and ended with status 0"
# What the window manager did placing the notes is not stored; the user's resize is.
geometry_is "$second_id" "3000|6000|2400|3000" || fail "the untouched note was stored as $(geometry "$second_id")"
geometry_is "$first_id" "$resized" || fail "the resized note was stored as $(geometry "$first_id")"

# Without its database: the about box, then the engine's message, then the end.
rm "$E2E_DB"
start_program
dismiss_about_box
wait_for "the error message" window_named "^Vedivad$"
sleep 0.3
xdotool key Return
for _ in $(seq 50); do program_running || break; sleep 0.1; done
program_running && fail "the program went on without its database"
[[ -e $E2E_DB ]] && fail "the program created a database"
log "a missing database is reported and ends the program"
pass
