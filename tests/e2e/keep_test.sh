#!/usr/bin/env bash
# A full disk loses no typing: "Exit" tells of the note that could not be saved and keeps its
# window; the end of the session keeps the text in the recovery file, which the next start
# puts back. Every box is checked on the screen.
source "$(dirname "$0")/lib.sh" "$1" "$2" keep

# The program and its database on a disk of their own, to fill up.
small_disk 4 || { log "SKIP: cannot mount a small disk (needs root)"; exit 77; }
start_desktop
install_program
work=$(add_category Work)
note=$(add_note "$work" "Shopping" "milk" 1500 1500 2400 3000)
body() { sql "SELECT Body FROM tblVedivad WHERE UniqueID = $note"; }
recovery=$E2E_DB.recovery

# "Exit" on a full disk: a box, the window kept with its text, the program still running.
start_program
dismiss_about_box
wait_for "the disk space kept in reserve" test -s "$E2E_DB.reserve"
open_note 2 Shopping
fill_disk
screenshot "$E2E_WORK/before.png"
xdotool type --delay 20 " and bread"
await_box "$E2E_WORK/before.png" "the box of a failed save after typing"
unsaved_box "after typing" Shopping "disk that holds the database file .* full"
answer_box "$BOX"
log "a pause in typing on a full disk told of the unsaved note"

screenshot "$E2E_WORK/before.png"
choose exit
await_box "$E2E_WORK/before.png" "the box of a failed save at Exit"
unsaved_box "at Exit" Shopping "disk that holds the database file .* full"
answer_box "$BOX"
# The program has gone on past Exit once its menu comes up again.
open_tray_menu
wait_for "the tray menu after Exit" popup_menu
xdotool key Escape
wait_for "the menu to close" eval '! popup_menu'
program_running || fail "Exit ended the program with a note unsaved"
[[ -z $(message_box) ]] || fail "a second box came at Exit"
[[ -n $(window_named "^Shopping$") ]] || fail "the unsaved note's window closed"
log "Exit on a full disk told of the note and kept its window"

free_disk
choose exit
program_ended || fail "Exit did not end the program once there was room"
(( STATUS == 0 )) || fail "Exit ended the program with status $STATUS"
[[ $(body) == "milk and bread" ]] || fail "Exit stored the body: $(body)"
log "with room again, Exit stored the kept text and ended with status 0"

# The end of the session on a full disk: the text goes to the recovery file.
start_program
dismiss_about_box
wait_for "the disk space kept in reserve" test -s "$E2E_DB.reserve"
open_note 2 Shopping
fill_disk
xdotool type --delay 20 " and eggs"
kill -TERM "$APP_PID"
program_ended || fail "SIGTERM did not end the program"
(( STATUS == 0 )) || fail "SIGTERM ended the program with status $STATUS"
[[ $(body) == "milk and bread" ]] || fail "the body was stored on a full disk: $(body)"
grep -qF '"Body": "milk and bread and eggs"' "$recovery" || fail "the recovery file holds: $(cat "$recovery" 2>&1)"
log "SIGTERM on a full disk kept the text in the recovery file"

# The next start puts it back and says so before the tray icon can be used.
free_disk
screenshot "$E2E_WORK/before.png"
start_program
dismiss_about_box
await_box "$E2E_WORK/before.png" "the box of the kept notes"
message=$(screen_text "$BOX")
[[ $message == "When Vedivad last ended, it could not save the text of these notes and kept it. It is stored now:"* \
   && $message == *'"Shopping": back in its note'* ]] || fail "the box of the kept notes says: $message"
(( $(box_red_pixels "$BOX") == 0 )) || fail "the box of the kept notes shows the critical icon"
# A right-click on the tray icon brings up no menu before the box is answered.
open_tray_menu
# Nothing shows that the program has taken the click (the box blocks it): a pause stands in.
sleep 0.5
popup_menu >/dev/null && fail "the tray menu came up before the box of the kept notes was answered"
[[ $(message_box) == "$BOX" ]] || fail "the box of the kept notes went away"
answer_box "$BOX"
[[ $(body) == "milk and bread and eggs" ]] || fail "the kept text was not put back: $(body)"
[[ -e $recovery ]] && fail "the recovery file is still there"
choose vedivad 2
wait_for "the note after the box" window_named "^Shopping$"
log "the next start stored the kept text, said so and removed the recovery file"
pass
