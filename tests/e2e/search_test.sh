#!/usr/bin/env bash
# Searching from the tray menu: words of the title, a date, the title group's box, and
# exactly the matching notes opened.
source "$(dirname "$0")/lib.sh" "$1" "$2" search

start_desktop
install_program
work=$(add_category Work)
add_note "$work" "Tax return" "bank papers" 1500 1500 2400 3000 >/dev/null
add_note "$work" "Meeting notes" "loan talk" 1500 5000 2400 3000 >/dev/null
add_note "$work" "Shopping" "bank holiday" 1500 8500 2400 3000 >/dev/null
add_note "$work" "Taxi" "nothing" 4500 1500 2400 3000 >/dev/null

start_program
dismiss_about_box
choose vedivad 2
wait_for "the category's notes" window_named "^Taxi$"

choose vedivad 1
wait_for "the Search dialog" window_named "^Search jotlets$"
dialog=$(window_named "^Search jotlets$")
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "tax meeting"
xdotool key Tab
xdotool type --delay 20 "bank loan"
# Tick the last date's box (dtpEnd at 3600, 780 twips): today, after every note.
click_in "$dialog" $(( 3600 / TWIPS + 7 )) $(( (780 + 345 / 2) / TWIPS ))
click_in "$dialog" $(( (1260 + 1770 / 2) / TWIPS )) $(( (1260 + 375 / 2) / TWIPS ))
wait_for "the title group's box" window_named "^Vedivad$"
sleep 0.3
xdotool key Return
wait_for "the first match" window_named "^Tax return$"
wait_for "the second match" window_named "^Meeting notes$"
sleep 0.5
[[ -z $(window_named "^Shopping$") ]] || fail "a note without a title word opened"
[[ -z $(window_named "^Taxi$") ]] || fail "a note without a body word is open"
log "the search opened exactly the matching notes"
pass
