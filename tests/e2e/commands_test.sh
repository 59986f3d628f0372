#!/usr/bin/env bash
# The command line, as a desktop's shortcuts use it: each command acts on the running program,
# a plain start brings up its menu, --exit ends it; a command starts the program when none
# runs; --help and --version answer on the terminal without a display, and without a display
# the program says so.
source "$(dirname "$0")/lib.sh" "$1" "$2" commands

start_desktop
install_program
work=$(add_category Work)
add_note "$work" "Shopping" "milk" 1500 1500 2400 3000 >/dev/null
export XDG_RUNTIME_DIR=$E2E_WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

[[ $(env -u DISPLAY "$E2E_APP/Vedivad" --version) == "Vedivad 2.2.12" ]] || fail "--version"
env -u DISPLAY "$E2E_APP/Vedivad" --help | grep -q -- "--category NAME" || fail "--help"
status=0; "$E2E_APP/Vedivad" --bogus 2>/dev/null || status=$?
(( status == 2 )) || fail "an unknown option ended with status $status"
"$E2E_APP/Vedivad" --exit || fail "--exit with no program running"
[[ ! -e $E2E_WORK/app.log ]] && ! pgrep -f "$E2E_APP/Vedivad" >/dev/null || fail "--exit started a program"
log "--help, --version and mistakes answer on the terminal; --exit starts nothing"

# No display at all (a Wayland session without XWayland too): a message, status 1, no file.
before=$(ls -A "$E2E_APP")
status=0; env -u DISPLAY WAYLAND_DISPLAY=wayland-none "$E2E_APP/Vedivad" 2>"$E2E_WORK/nodisplay.txt" || status=$?
(( status == 1 )) || fail "without a display the program ended with status $status"
grep -q "no display found" "$E2E_WORK/nodisplay.txt" || fail "without a display it said: $(cat "$E2E_WORK/nodisplay.txt")"
[[ $(ls -A "$E2E_APP") == "$before" ]] || fail "without a display files were written: $(ls -A "$E2E_APP")"
log "without a display the program says so and ends with status 1, writing nothing"

# A command with no program running starts it, then does what it asks.
(cd / && exec "$E2E_APP/Vedivad" --category work >"$E2E_WORK/app.log" 2>&1) &
APP_PID=$!
dismiss_about_box
wait_for "the note of the category named in the command" window_named "^Shopping$"
log "--category started the program and showed the category's notes"

# vedivad ARGS...: a later start hands its command over and ends at once.
vedivad() {
    local started=$SECONDS
    "$E2E_APP/Vedivad" "$@" || fail "vedivad $* ended with status $?"
    (( SECONDS - started <= 3 )) || fail "vedivad $* took $(( SECONDS - started )) s"
}

vedivad --hide-all
wait_for "Hide all" sh -c "! xdotool search --onlyvisible --name '^Shopping$' | grep -q ."
vedivad --new
wait_for "the Add dialog" window_named "^Add jotlet$"
click_in "$(window_named "^Add jotlet$")" $(( (4200 + 1770 / 2) / TWIPS )) $(( (2760 + 375 / 2) / TWIPS ))   # Cancel
wait_for "the Add dialog to close" sh -c "! xdotool search --onlyvisible --name '^Add jotlet$' | grep -q ."
vedivad --search
wait_for "the Search dialog" window_named "^Search jotlets$"
click_in "$(window_named "^Search jotlets$")" $(( (4170 + 1770 / 2) / TWIPS )) $(( (1260 + 375 / 2) / TWIPS ))   # Cancel
wait_for "the Search dialog to close" sh -c "! xdotool search --onlyvisible --name '^Search jotlets$' | grep -q ."
vedivad --category=WORK
wait_for "the category's note" window_named "^Shopping$"
vedivad
wait_for "the menu of a plain start" popup_menu
xdotool key Escape
wait_for "the menu to close" eval '! popup_menu' 
log "--hide-all, --new, --search, --category and a plain start acted on the running program"

vedivad --exit
program_ended || fail "--exit left the program running"
(( STATUS == 0 )) || fail "the program ended with status $STATUS"
[[ $(sql "SELECT count(*) FROM tblVedivad") == 1 ]] || fail "notes changed"
log "--exit ended the running program"
pass
