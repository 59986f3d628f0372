#!/usr/bin/env bash
# Another program holding the database's write lock past the busy timeout: a resize tells of
# the note in a box on the screen and the program goes on; once the lock is gone, a resize
# stores the new size.
source "$(dirname "$0")/lib.sh" "$1" "$2" lock

start_desktop
install_program
work=$(add_category Work)
note=$(add_note "$work" "Shopping" "milk" 1500 1500 2400 3000)
size() { sql "SELECT WindowHeight || '|' || WindowWidth FROM tblVedivad WHERE UniqueID = $note"; }

start_program
dismiss_about_box
open_note 2 Shopping

hold_write_lock
before_size=$(size)

screenshot "$E2E_WORK/before.png"
resize_window "$NOTE" 320 260
E2E_WAIT=20 await_box "$E2E_WORK/before.png" "the box of a failed save at a resize"
unsaved_box "at a resize" Shopping "locked by another program"
answer_box "$BOX"
program_running || fail "the failed save ended the program"
[[ $(size) == "$before_size" ]] || fail "a size was stored under another program's lock"
log "a resize under a long write lock told of the note; the program goes on"

release_write_lock
resize_window "$NOTE" 300 250
read -r fl fr ft fb <<<"$(frame_extents "$NOTE")"
expected="$(( (250 + ft + fb) * TWIPS ))|$(( (300 + fl + fr) * TWIPS ))"
wait_for "the new size in the database" eval '[[ $(size) == "$expected" ]]'
program_running || fail "the program ended"
log "with the lock gone, a resize stored the new size"
pass
