#!/usr/bin/env bash
# A desktop without a notification area: the program stays, says once how to reach it, and
# starting it again brings up its menu in a window of its own, used with the keyboard and with
# the mouse; a tray started later gets the icon, and gets it again after it went away.
source "$(dirname "$0")/lib.sh" "$1" "$2" notray

start_desktop none
install_program
work=$(add_category Work)
add_note "$work" "Shopping" "milk" 1500 1500 2400 3000 >/dev/null
export XDG_RUNTIME_DIR=$E2E_WORK/runtime XDG_CURRENT_DESKTOP=GNOME
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_program
dismiss_about_box
screenshot "$E2E_WORK/before-box.png"
E2E_WAIT=20 await_box "$E2E_WORK/before-box.png" "the box that tells of no notification area"
text=$(screen_text "$BOX")
# (OCR reads the capital I of AppIndicator as a small one, and the package's name breaks a line.)
for words in "no notification area" "vedivad keeps running" "vedivad --menu" "appindicator extension" "extension-appindicator"; do
    [[ ${text,,} == *"$words"* ]] || fail "the box does not say \"$words\": $text"
done
answer_box "$BOX"
sleep 1
program_running || fail "the program ended without a notification area"
log "without a notification area the program stays and tells how to reach it"

# menu_window: the window that holds the menu (the program's managed window named Vedivad).
menu_window() { message_box; }
# The menu's lines: New, Hide all, Search all, Work (1), Exit.
ROWS=5
# click_row N: a click on line N (from 0) of the menu window.
click_row() {
    local w h
    read -r _ _ w h <<<"$(inner_geometry "$MENU")"
    click_in "$MENU" $(( w / 2 )) $(( h * (2 * $1 + 1) / (2 * ROWS) ))
}
open_menu_window() {
    "$E2E_APP/Vedivad" "$@" || fail "a second start ended with status $?"
    wait_for "the menu's window" menu_window
    MENU=$(menu_window)
}
menu_closed() { ! menu_window; }

# By the keyboard alone: a plain start, the category's line, Enter.
open_menu_window
sleep 0.5
# (OCR does not read the selected line, New, white on the selection's colour.)
[[ $(screen_text "$MENU") == *"Hide all Search all Work (1) Exit" ]] || fail "the menu's window shows: $(screen_text "$MENU")"
xdotool key Down Down Down Return
wait_for "the menu's window to close" menu_closed
wait_for "the note chosen by keys" window_named "^Shopping$"
log "the menu's window, opened by starting the program again, opened a category by keys"

# By the mouse: Hide all, then New.
open_menu_window --menu
click_row 1
wait_for "Hide all chosen by the mouse" sh -c "! xdotool search --onlyvisible --name '^Shopping$' | grep -q ."
open_menu_window --menu
click_row 0
wait_for "the Add dialog" window_named "^Add jotlet$"
click_in "$(window_named "^Add jotlet$")" $(( (4200 + 1770 / 2) / TWIPS )) $(( (2760 + 375 / 2) / TWIPS ))   # Cancel
wait_for "the Add dialog to close" sh -c "! xdotool search --onlyvisible --name '^Add jotlet$' | grep -q ."
open_menu_window --menu
xdotool key Escape
wait_for "Escape to close the menu's window" menu_closed
log "Hide all and New chosen with the mouse; Escape closes the window"

# A tray that starts later gets the icon; one that starts again after it went away too.
start_trayer
trayer_pid=${E2E_PIDS[-1]}
wait_for "the icon in the tray started later" tray_icon
open_tray_menu
wait_for "the menu by the icon" popup_menu
xdotool key Escape
wait_for "the menu to close" eval '! popup_menu'
kill "$trayer_pid"
wait "$trayer_pid" 2>/dev/null || true
wait_for "the tray to go" sh -c "! xdotool search --class trayer | grep -q ."
start_trayer
wait_for "the icon in the tray started again" tray_icon
TRAY_ICON=
open_tray_menu
wait_for "the menu by the icon in the new tray" popup_menu
xdotool key Escape
log "the icon appeared in a tray started later, and again after the tray restarted"

"$E2E_APP/Vedivad" --exit || fail "--exit ended with status $?"
program_ended || fail "--exit left the program running"
(( STATUS == 0 )) || fail "the program ended with status $STATUS"
pass
