#!/usr/bin/env bash
# Note windows on a real desktop: opening at their places, on top; resizing, typing and
# "Hide all" saving; the close box asking before deleting; the last note taking its
# category along; a double-clicked link; SIGTERM keeping what was typed.
source "$(dirname "$0")/lib.sh" "$1" "$2" notes

start_desktop
install_program
# A recording xdg-open first on PATH: the link's target is written to a file.
mkdir -p "$E2E_WORK/bin"
cat >"$E2E_WORK/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$#:\$1" >>"$E2E_WORK/opened"
SCRIPT
chmod +x "$E2E_WORK/bin/xdg-open"
export PATH="$E2E_WORK/bin:$PATH"

work=$(add_category Work)
solo=$(add_category Solo)
first=$(add_note "$work" "First note" "see https://example.org/a?b=1 now" 1500 1500 2400 3000)
second=$(add_note "$work" "Second note" "two" 3007 6011 2403 3001)
only=$(add_note "$solo" "Only note" "alone" 4500 9000 2400 3000)
geometry() { sql "SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad WHERE UniqueID = $1"; }

start_program
dismiss_about_box

# Windows open at their stored places and sizes (outer, frame included), on top.
choose vedivad 2
wait_for "the first note" window_named "^First note$"
wait_for "the second note" window_named "^Second note$"
id=$(window_named "^First note$")
sleep 0.5
read -r x y w h <<<"$(outer_geometry "$id")"
(( x == 100 && y == 100 )) || fail "the first note's frame is at $x,$y, not 100,100"
(( w == 200 && h == 160 )) || fail "the first note is ${w}x$h outside, not 200x160"
xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the note window is not on top"
log "notes open at their places, on top"

# Resizing saves the new size.
xdotool windowsize --sync "$id" 300 250
read -r fl fr ft fb <<<"$(frame_extents "$id")"
expected="$(( (250 + ft + fb) * TWIPS ))|$(( (300 + fl + fr) * TWIPS ))"
wait_for "the new size in the database" sh -c "sqlite3 '$E2E_DB' \"SELECT WindowHeight || '|' || WindowWidth FROM tblVedivad WHERE UniqueID = $first\" | grep -qx '$expected'"
log "a resize stored the new size"

# Typing, then "Hide all", stores the body.
id2=$(window_named "^Second note$")
xdotool windowactivate --sync "$id2"
click_in "$id2" 40 20
xdotool key ctrl+End
xdotool type --delay 20 " and more"
sleep 0.3
choose vedivad 0
wait_for "the windows to close" sh -c "! xdotool search --onlyvisible --name '^(First|Second) note$' | grep -q ."
[[ $(sql "SELECT Body FROM tblVedivad WHERE UniqueID = $second") == "two and more" ]] || fail "the typed body was not stored"
log "Hide all stored the typed body"

# Rounds of opening and hiding leave every stored place and size as it was.
before_first=$(geometry "$first")
before_second=$(geometry "$second")
for round in $(seq 10); do
    choose vedivad 2
    wait_for "the notes (round $round)" window_named "^Second note$"
    sleep 0.3
    choose vedivad 0
    wait_for "the windows to close (round $round)" sh -c "! xdotool search --onlyvisible --name '^(First|Second) note$' | grep -q ."
done
[[ $(geometry "$first") == "$before_first" && $(geometry "$second") == "$before_second" ]] \
    || fail "opening and hiding moved the notes: $before_first -> $(geometry "$first"), $before_second -> $(geometry "$second")"
log "ten rounds of opening and hiding changed no place or size"

# A double click on a link hands exactly that word to the desktop.
choose vedivad 2
wait_for "the first note" window_named "^First note$"
id=$(window_named "^First note$")
xdotool windowactivate --sync "$id"
sleep 0.3
# The link is the second word of the first line; double-click a few characters into it.
move_in "$id" 60 10
xdotool click --repeat 2 --delay 80 1
wait_for "the link to be opened" test -s "$E2E_WORK/opened"
[[ $(cat "$E2E_WORK/opened") == "1:https://example.org/a?b=1" ]] || fail "the desktop got: $(cat "$E2E_WORK/opened")"
log "a double-clicked link went to xdg-open as one argument"
choose vedivad 0

# The close box asks: No keeps the window, Yes deletes the note; the last note of its
# category asks about the category too.
choose vedivad 3
wait_for "the only note" window_named "^Only note$"
id=$(window_named "^Only note$")
wmctrl -i -c "$id"
wait_for "the deletion question" window_named "^Vedivad$"
sleep 0.3
xdotool key n
wait_for "the question to close" eval '! message_box'
[[ -n $(window_named "^Only note$") ]] || fail "No closed the window"
[[ $(sql "SELECT COUNT(*) FROM tblVedivad WHERE UniqueID = $only") == 1 ]] || fail "No deleted the note"
wmctrl -i -c "$id"
wait_for "the deletion question" window_named "^Vedivad$"
sleep 0.3
xdotool key y
wait_for "the category question" sh -c "[ -z \"\$(xdotool search --onlyvisible --name '^Only note$')\" ] && xdotool search --onlyvisible --name '^Vedivad$' | grep -q ."
sleep 0.3
xdotool key y
wait_for "the category to go" sh -c "[ \"\$(sqlite3 '$E2E_DB' 'SELECT COUNT(*) FROM tblCat WHERE UniqueID = $solo')\" = 0 ]"
[[ $(sql "SELECT COUNT(*) FROM tblVedivad WHERE UniqueID = $only") == 0 ]] || fail "Yes kept the note"
log "the close box asked; Yes deleted the note and its category"

# SIGTERM keeps what was typed.
choose vedivad 2
wait_for "the second note" window_named "^Second note$"
id2=$(window_named "^Second note$")
xdotool windowactivate --sync "$id2"
click_in "$id2" 40 20
xdotool key ctrl+End
xdotool type --delay 20 " kept"
sleep 0.3
kill -TERM "$APP_PID"
for _ in $(seq 50); do program_running || break; sleep 0.1; done
program_running && fail "SIGTERM did not end the program"
APP_PID=
[[ $(sql "SELECT Body FROM tblVedivad WHERE UniqueID = $second") == "two and more kept" ]] || fail "SIGTERM lost the typed text"
log "SIGTERM stored the typed text"
pass
