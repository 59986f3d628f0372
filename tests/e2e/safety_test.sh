#!/usr/bin/env bash
# Nothing typed is lost, whatever the user and the system do meanwhile: steady typing without a
# pause and a kill -9; typing and then New at once; the Add dialog's text and a kill -9; the
# session's end while the deletion question is open; a note whose saves fail opened again; the
# session's end while another program holds the database's lock; the database file replaced
# while the program runs.
source "$(dirname "$0")/lib.sh" "$1" "$2" safety

start_desktop
install_program
work=$(add_category Work)
draft=$(add_note "$work" "Draft" "start" 1500 1500 2400 3000)
other=$(add_note "$work" "Other" "other" 1500 5000 2400 3000)
body() { sql "SELECT Body FROM tblVedivad WHERE UniqueID = $1"; }
recovered() {
    sql "SELECT n.Title || '|' || n.Body FROM tblVedivad n JOIN tblCat c ON c.UniqueID = n.CatID
         WHERE c.Name = 'Recovered' ORDER BY n.UniqueID"
}
windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
kill_program() {
    kill -KILL "$APP_PID"
    { wait "$APP_PID"; } 2>/dev/null || true
    APP_PID=
}
# restart_with_box WHAT: starts the program again; the box it shows at its start says WHAT (a
# regular expression over the text OCR reads), and is answered.
restart_with_box() {
    start_program
    screenshot "$E2E_WORK/before.png"
    dismiss_about_box
    await_box "$E2E_WORK/before.png" "the box at the start"
    local said
    said=$(screen_text "$BOX")
    [[ $said =~ $1 ]] || fail "the box at the start says: $said"
    answer_box "$BOX"
}

# Steady typing, a key every half second, never pauses: a kill -9 at its end loses at most
# its last 2 seconds.
start_program
dismiss_about_box
open_note 2 Draft
xdotool type --delay 500 "abcdefgh"
kill_program
[[ $(body "$draft") == startabc* ]] || fail "4 seconds of steady typing and a kill -9 left the body: $(body "$draft")"
log "steady typing was stored while it went on: $(body "$draft")"

# Typing and New at once: the note is saved before the Add dialog takes over; what is typed
# into the dialog is kept 2 seconds later, and a kill -9 then loses none of it.
sql "UPDATE tblVedivad SET Body = 'start' WHERE UniqueID = $draft"
start_program
dismiss_about_box
open_note 2 Draft
xdotool type --delay 20 " new"
choose new
wait_for "the Add dialog" window_named "^Add jotlet$"
[[ $(body "$draft") == "start new" ]] || fail "with the Add dialog open the note holds: $(body "$draft")"
dialog=$(window_named "^Add jotlet$")
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "Crashed"
xdotool key Tab
xdotool type --delay 20 "Ideas"
xdotool key Tab
xdotool type --delay 20 "half a thought"
sleep 2.5
kill_program
restart_with_box 'Crashed.*new note.*Recovered'
[[ $(recovered) == "Crashed|Category: Ideas"$'\n\n'"half a thought" ]] || fail "the Add dialog's text came back as: $(recovered)"
log "typing was saved before the Add dialog; the dialog's text came back after a kill -9"

# The session ends while "Are you sure you wish to delete?" is open: the note keeps its text.
open_note 2 Draft
xdotool type --delay 20 " kept"
screenshot "$E2E_WORK/before.png"
xdotool key ctrl+a BackSpace
await_box "$E2E_WORK/before.png" "the deletion question"
kill -TERM "$APP_PID"
program_ended || fail "SIGTERM during the question did not end the program"
(( STATUS == 0 )) || fail "SIGTERM during the question ended the program with status $STATUS"
[[ $(body "$draft") == "start new kept" ]] || fail "SIGTERM during the deletion question left the body: $(body "$draft")"
log "the session's end during the deletion question kept the note's text"

# A note whose saves fail stays open; opening its category again brings that window forward
# and makes no second one, so a later save cannot put older text back.
start_program
dismiss_about_box
open_note 2 Draft
sql "CREATE TRIGGER refuse BEFORE UPDATE ON tblVedivad BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"
screenshot "$E2E_WORK/before.png"
xdotool type --delay 20 " one"
await_box "$E2E_WORK/before.png" "the box of the failed save"
unsaved_box "at a pause in typing" Draft "refused for the test"
answer_box "$BOX"
screenshot "$E2E_WORK/before.png"
choose vedivad 2
await_box "$E2E_WORK/before.png" "the box of the notes left open"
answer_box "$BOX"
(( $(windows_named '^Draft$') == 1 )) || fail "$(windows_named '^Draft$') windows of the note Draft"
sql "DROP TRIGGER refuse"
NOTE=$(window_named '^Draft$')
xdotool windowactivate --sync "$NOTE"
click_in "$NOTE" 40 20
xdotool key ctrl+End
xdotool type --delay 20 " two"
choose exit
program_ended || fail "Exit did not end the program"
[[ $(body "$draft") == "start new kept one two" ]] || fail "after the failed saves the body is: $(body "$draft")"
log "a note whose saves failed kept one window; its newest text was stored"

# The session ends while another program holds the write lock: every write together waits
# about 2 seconds, then the text goes to the recovery file; the next start stores it.
start_program
dismiss_about_box
open_note 2 Draft
xdotool type --delay 20 " locked"
NOTE=$(window_named '^Other$')
xdotool windowactivate --sync "$NOTE"
click_in "$NOTE" 40 20
xdotool key ctrl+End
xdotool type --delay 20 " too"
hold_write_lock
started=$(date +%s%N)
kill -TERM "$APP_PID"
program_ended || fail "SIGTERM under the lock did not end the program within 5 seconds"
elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
(( STATUS == 0 )) || fail "SIGTERM under the lock ended the program with status $STATUS"
[[ -s $E2E_DB.recovery ]] || fail "no recovery file after the end under the lock"
release_write_lock
restart_with_box 'Draft.*back in its note.*Other.*back in its note'
[[ $(body "$draft") == "start new kept one two locked" ]] || fail "after the lock the body of Draft is: $(body "$draft")"
[[ $(body "$other") == "other too" ]] || fail "after the lock the body of Other is: $(body "$other")"
log "the end under another program's lock took $elapsed ms; the next start stored the text"

# The database file replaced while the program runs (a restore, a sync tool): nothing more
# goes into the old file, the open text is kept beside the new one, and the new file stays
# sound. Its note under the same number is another note, which the kept text never overwrites.
open_note 2 Draft
mkdir "$E2E_WORK/restored"
"$E2E_MKDB" "$E2E_WORK/restored/Vedivad.mdb" >/dev/null
E2E_DB=$E2E_WORK/restored/Vedivad.mdb sql "INSERT INTO tblCat(Name) VALUES('Private');
    INSERT INTO tblVedivad(UniqueID, CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth)
    VALUES($draft, 1, '2011-05-06 07:08:09', 'Passwords', 'secret', 0, 0, 2000, 2000)"
mv "$E2E_WORK/restored/Vedivad.mdb" "$E2E_DB"
screenshot "$E2E_WORK/before.png"
xdotool type --delay 20 " moved"
E2E_WAIT=15 await_box "$E2E_WORK/before.png" "the box of the replaced file"
said=$(screen_text "$BOX")
[[ $said =~ replaced ]] || fail "the box of the replaced file says: $said"
answer_box "$BOX"
program_ended || fail "the program did not end after the file was replaced"
[[ $(sql "PRAGMA integrity_check") == ok ]] || fail "the new file is damaged: $(sql 'PRAGMA integrity_check')"
[[ $(body "$draft") == secret ]] || fail "the other note under the same number holds: $(body "$draft")"
restart_with_box 'Draft.*new note.*Recovered'
[[ $(body "$draft") == secret ]] || fail "the kept text went into another note: $(body "$draft")"
[[ $(recovered) == *"Draft|start new kept one two locked moved"* ]] || fail "the kept text came back as: $(recovered)"
log "the replaced file was left sound; the open text came back as a new note of Recovered"

# The session ends just after the file was replaced: nobody is there to answer a box, so none
# waits; the open text is kept beside the new file and comes back at the next start.
"$E2E_APP/Vedivad" --category Recovered || fail "--category ended with status $?"
wait_for "the recovered note" window_named '^Draft$'
NOTE=$(window_named '^Draft$')
xdotool windowactivate --sync "$NOTE"
click_in "$NOTE" 40 20
xdotool key ctrl+End
mkdir "$E2E_WORK/restored-again"
"$E2E_MKDB" "$E2E_WORK/restored-again/Vedivad.mdb" >/dev/null
mv "$E2E_WORK/restored-again/Vedivad.mdb" "$E2E_DB"
xdotool type --delay 20 " ending"
kill -TERM "$APP_PID"
program_ended || fail "the session's end with the file replaced did not end the program within 5 seconds"
(( STATUS == 0 )) || fail "the session's end with the file replaced ended the program with status $STATUS"
restart_with_box 'Draft.*new note.*Recovered'
[[ $(recovered) == *"Draft|start new kept one two locked moved ending"* ]] || fail "the kept text came back as: $(recovered)"
log "the session's end with the file replaced asked nothing; the text came back at the next start"
pass
