#!/usr/bin/env bash
# Typing saved as it happens and at every kind of end: a pause in typing (kill -9 after it),
# SIGINT, Exit leaving the whole database in its main file, the X server going away. One
# program per database: a second start brings up the first one's menu. A category of 300
# characters is cut to 255; a body in Latin-1 or with CR LF line ends that nobody edited is
# written back as it was.
source "$(dirname "$0")/lib.sh" "$1" "$2" typing

start_desktop
install_program
work=$(add_category Work)
draft=$(add_note "$work" "Draft" "start" 1500 1500 2400 3000)
latin=$(sql "INSERT INTO tblVedivad(CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth)
             VALUES($work, '2008-03-01 12:00:00', 'Latin', CAST(X'636166E9' AS TEXT), 1500, 5000, 2400, 3000);
             SELECT last_insert_rowid();")
lines=$(sql "INSERT INTO tblVedivad(CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth)
             VALUES($work, '2008-03-01 12:00:00', 'Lines', CAST(X'6F6E650D0A74776F' AS TEXT), 1500, 8500, 2400, 3000);
             SELECT last_insert_rowid();")
body() { sql "SELECT Body FROM tblVedivad WHERE UniqueID = $1"; }
hex_body() { sql "SELECT hex(Body) FROM tblVedivad WHERE UniqueID = $1"; }
notes_closed() { ! xdotool search --onlyvisible --name '^(Draft|Latin|Lines)$' | grep -q .; }

start_program
dismiss_about_box
wait_for "the tray icon" tray_icon

# A second start over the same database shows nothing and ends at once with status 0; the
# first brings up its menu at the pointer.
xdotool mousemove 600 400
started=$(date +%s%N)
(cd / && timeout 20 "$E2E_APP/Vedivad" >"$E2E_WORK/second.log" 2>&1) && second=0 || second=$?
elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
(( second == 0 )) || fail "the second start ended with status $second: $(cat "$E2E_WORK/second.log")"
(( elapsed < 3000 )) || fail "the second start took $elapsed ms to end"
program_running || fail "the first program ended"
wait_for "the first program's menu" popup_menu
read -r x y _ _ <<<"$(inner_geometry "$(popup_menu)")"
(( x >= 598 && x <= 602 && y >= 398 && y <= 402 )) || fail "the menu came up at $x,$y, not at the pointer (600,400)"
xdotool key Escape
wait_for "the menu to close" eval '! popup_menu'
icons=$(tray_icons | wc -l)
(( icons == 1 )) || fail "$icons tray icons after the second start"
log "a second start ended with status 0 in $elapsed ms and brought up the first one's menu"

# Bodies not edited are written back byte for byte: Latin-1 shows as "café".
open_note 2 Draft
wait_for "the Latin-1 note" window_named "^Latin$"
wait_for "the CR LF note" window_named "^Lines$"
wait_for "the Latin-1 note to show café" screen_shows "$(window_named "^Latin$")" "café"
wait_for "the CR LF note to show two lines" screen_shows "$(window_named "^Lines$")" "one two"
choose vedivad 0
wait_for "the windows to close" notes_closed
[[ $(hex_body "$latin") == 636166E9 ]] || fail "the Latin-1 body was rewritten as $(hex_body "$latin")"
[[ $(hex_body "$lines") == 6F6E650D0A74776F ]] || fail "the CR LF body was rewritten as $(hex_body "$lines")"
log "unedited Latin-1 and CR LF bodies stayed byte for byte; the Latin-1 one shows café"

# Typing is saved in the pause after it: kill -9 three seconds later loses nothing.
open_note 2 Draft
xdotool type --delay 20 " typed"
sleep 3
kill -KILL "$APP_PID"
{ wait "$APP_PID"; } 2>/dev/null || true
APP_PID=
[[ $(body "$draft") == "start typed" ]] || fail "kill -9 three seconds after typing left the body: $(body "$draft")"
log "typing was stored within 3 seconds"

# The lock of the killed program does not keep a new one from starting; SIGINT within the
# pause still saves what was typed.
start_program
dismiss_about_box
open_note 2 Draft
xdotool type --delay 20 " and sent"
kill -INT "$APP_PID"
program_ended || fail "SIGINT did not end the program"
(( STATUS == 0 )) || fail "SIGINT ended the program with status $STATUS"
[[ $(body "$draft") == "start typed and sent" ]] || fail "SIGINT left the body: $(body "$draft")"
log "after a kill -9 the program started again; SIGINT stored the typing and ended with status 0"

# A category of 300 characters typed into the Add dialog is stored as its first 255.
start_program
dismiss_about_box
long=$(printf '%030d' 0 | sed 's/0/0123456789/g')
choose new
wait_for "the Add dialog" window_named "^Add jotlet$"
dialog=$(window_named "^Add jotlet$")
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "Long"
xdotool key Tab
xdotool type --delay 8 "$long"
xdotool key Tab
xdotool type --delay 20 "body"
click_in "$dialog" $(( (1290 + 1770 / 2) / TWIPS )) $(( (2760 + 375 / 2) / TWIPS ))
wait_for "the Add dialog to close" sh -c "! xdotool search --onlyvisible --name '^Add jotlet$' | grep -q ."
category=$(sql "SELECT c.Name FROM tblCat c JOIN tblVedivad n ON n.CatID = c.UniqueID WHERE n.Title = 'Long'")
[[ $category == "${long:0:255}" ]] || fail "the long category is stored as ${#category} characters: $category"
program_running || fail "the long category ended the program"
log "a category of 300 characters was stored as its first 255"

# Exit closes the database: no frames left in the write-ahead log, the main file alone holds
# every save.
open_note 2 Draft
xdotool type --delay 20 " last"
choose exit
program_ended || fail "Exit did not end the program"
(( STATUS == 0 )) || fail "Exit ended the program with status $STATUS"
[[ ! -s $E2E_DB-wal ]] || fail "the write-ahead log still holds $(stat -c %s "$E2E_DB-wal") bytes"
mkdir "$E2E_WORK/copy"
cp "$E2E_DB" "$E2E_WORK/copy/Vedivad.mdb"
copy=$(E2E_DB=$E2E_WORK/copy/Vedivad.mdb sql "SELECT Body FROM tblVedivad WHERE UniqueID = $draft;
    SELECT length(c.Name) FROM tblCat c JOIN tblVedivad n ON n.CatID = c.UniqueID WHERE n.Title = 'Long'")
[[ $copy == "start typed and sent last"$'\n'"255" ]] || fail "a copy of the database file alone holds: $copy"
log "after Exit the database file alone holds every save"

# The X server going away (a session may end so) saves what was typed as a logout does. Last:
# the desktop is gone after it.
start_program
dismiss_about_box
open_note 2 Draft
xdotool type --delay 20 " gone"
kill -KILL "${E2E_PIDS[0]}"   # the X server
program_ended || fail "the program outlived its X server"
(( STATUS == 0 )) || fail "the X server's end ended the program with status $STATUS"
[[ $(body "$draft") == "start typed and sent last gone" ]] || fail "the X server's end left the body: $(body "$draft")"
log "when the X server went away, the typing was stored"
pass
