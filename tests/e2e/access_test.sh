#!/usr/bin/env bash
# An Access (Jet 4) Vedivad.mdb, written by the tests' own writer (tests/jet): the program asks
# whether to convert it. No ends the program and leaves the file byte for byte as it was; Yes
# brings its categories and notes over, and they open from the menu at their places.
# Arguments: the program, vedivad-mkdb, the Jet 4 fixture.
source "$(dirname "$0")/lib.sh" "$1" "$2" access
fixture=$3

start_desktop
mkdir -p "$E2E_APP"
cp "$E2E_PROGRAM" "$E2E_APP/Vedivad"
cp "$E2E_MKDB" "$E2E_APP/vedivad-mkdb"
cp "$fixture" "$E2E_DB"

# the_question: the box that asks, on the screen and drawn, in BOX.
the_question() {
    screenshot "$E2E_WORK/before-box.png"
    start_program
    dismiss_about_box
    await_box "$E2E_WORK/before-box.png" "the question whether to convert"
    [[ $(screen_text "$BOX") == *"is an Access database. Convert it"* ]] || fail "the question says: $(screen_text "$BOX")"
    xdotool windowactivate --sync "$BOX" >/dev/null 2>&1 || true
}

the_question
xdotool key n
program_ended || fail "No did not end the program"
(( STATUS == 0 )) || fail "No ended the program with status $STATUS"
cmp -s "$E2E_DB" "$fixture" || fail "after No the Access file changed"
[[ ! -e $E2E_DB.access && ! -e $E2E_DB-wal ]] || fail "after No files were written: $(ls "$E2E_APP")"
log "No ended the program and left the Access file as it was"

the_question
xdotool key y
wait_for "the report of the conversion" sh -c "[ \"\$(sqlite3 '$E2E_DB' 'SELECT count(*) FROM tblVedivad' 2>/dev/null)\" = 4 ]"
await_box "$E2E_WORK/before-box.png" "the report of the conversion"
[[ $(screen_text "$BOX") == *"categories and 4 notes came over"* ]] || fail "the report says: $(screen_text "$BOX")"
answer_box "$BOX"
cmp -s "$E2E_DB.access" "$fixture" || fail "the Access file was not kept unchanged as Vedivad.mdb.access"
[[ $(sql "SELECT Name FROM tblCat ORDER BY UniqueID") == $'Work\nÜnïcödé 日本語 ä €\nEmpty category' ]] \
    || fail "the categories came over as: $(sql "SELECT Name FROM tblCat")"
log "Yes converted the file and said what came over"

# The first category ("Work") holds "Plan ä" (top 120, left 240, 2100 x 3300 twips) and "No body".
choose vedivad 2
wait_for "the note Plan" window_named "^Plan"
wait_for "the note No body" window_named "^No body$"
id=$(window_named "^Plan")
sleep 0.5
read -r x y w h <<<"$(outer_geometry "$id")"
(( x == 240 / TWIPS && y == 120 / TWIPS )) || fail "the note's frame is at $x,$y, not $(( 240 / TWIPS )),$(( 120 / TWIPS ))"
(( w == 3300 / TWIPS && h == 2100 / TWIPS )) || fail "the note is ${w}x$h outside, not $(( 3300 / TWIPS ))x$(( 2100 / TWIPS ))"
# "No body" (at -300,-15) lies over its top: brought to the front first.
xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
sleep 0.3
[[ $(screen_text "$id") == "Short body second line" ]] || fail "the note shows: $(screen_text "$id")"
log "the notes of the converted file open from the menu at their places"

choose exit
program_ended || fail "Exit did not end the program"
pass
