#!/usr/bin/env bash
# Adding a note from the tray menu: the Add dialog, a new category, the note on screen.
source "$(dirname "$0")/lib.sh" "$1" "$2" add

start_desktop
install_program
work=$(add_category Work)
add_note "$work" "Old note" "old" 1500 1500 2400 3000 >/dev/null

start_program
dismiss_about_box

choose new
wait_for "the Add dialog" window_named "^Add jotlet$"
dialog=$(window_named "^Add jotlet$")
xdotool windowactivate --sync "$dialog"
sleep 0.3
# Focus starts in the title; then the category, then the body.
xdotool type --delay 20 "Buy milk"
xdotool key Tab
xdotool type --delay 20 "Errands"
xdotool key Tab
xdotool type --delay 20 "two litres"
# The OK picture: 1290, 2760, 1770 x 375 twips.
click_in "$dialog" $(( (1290 + 1770 / 2) / TWIPS )) $(( (2760 + 375 / 2) / TWIPS ))
wait_for "the dialog to close" sh -c "! xdotool search --onlyvisible --name '^Add jotlet$' | grep -q ."

[[ $(sql "SELECT Name FROM tblCat ORDER BY UniqueID DESC LIMIT 1") == "Errands" ]] || fail "the new category was not stored"
row=$(sql "SELECT c.Name, n.Title, n.Body, n.WindowTop, n.WindowLeft, n.WindowHeight, n.WindowWidth
           FROM tblVedivad n JOIN tblCat c ON c.UniqueID = n.CatID WHERE n.Title = 'Buy milk'")
[[ $row == "Errands|Buy milk|two litres|0|0|2000|2000" ]] || fail "the stored note is: $row"
log "the note and its new category are stored"

# The new category is the menu's second category; its note opens at the top left.
choose vedivad 3
wait_for "the new note" window_named "^Buy milk$"
id=$(window_named "^Buy milk$")
sleep 0.5
read -r x y w h <<<"$(outer_geometry "$id")"
(( x == 0 && y == 0 )) || fail "the new note opened at $x,$y"
(( w == 2000 / TWIPS || w == 2000 / TWIPS + 1 )) || fail "the new note is $w wide"
log "the new note opens at the top left, 2000 x 2000 twips"
pass
