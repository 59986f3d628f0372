#!/usr/bin/env bash
# GNOME Shell 43 under Wayland, headless, without the AppIndicator extension: no notification
# area at all. The program (through XWayland) stays, says how to reach it, and its menu comes up
# in a window of its own when it is started again: a note is added, opened and hidden with the
# mouse, and again with the keyboard alone. With E2E_WM=appindicator, the extension's
# notification area gets the icon and draws its menu. The pointer moves and clicks through
# mutter's RemoteDesktop interface; keys go to XWayland's windows through xdotool.
source "$(dirname "$0")/lib.sh" "$1" "$2" gnome

command -v gnome-shell >/dev/null || { log "SKIP: gnome-shell is not installed"; exit 77; }

install_program
work=$(add_category Work)
add_note "$work" "Shopping" "milk" 1500 1500 2400 3000 >/dev/null
export XDG_RUNTIME_DIR=$E2E_WORK/runtime HOME=$E2E_WORK/home XDG_CURRENT_DESKTOP=GNOME
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM

# The shell dies without a system bus: one of the test's own. Then the session's bus.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$E2E_WORK/system-bus" >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_for "the system bus" test -S "$E2E_WORK/system-bus"
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$E2E_WORK/system-bus
start_session_bus
# E2E_WM=appindicator: with GNOME's AppIndicator extension, its notification area in the top bar.
if [[ ${E2E_WM:-} == appindicator ]]; then
    [[ -d /usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com ]] \
        || { log "SKIP: gnome-shell-extension-appindicator is not installed"; exit 77; }
    gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
fi
touch "$E2E_WORK/before-shell"
gnome-shell --wayland --headless --virtual-monitor 1280x800 >"$E2E_WORK/shell.log" 2>&1 &
E2E_PIDS+=($!)
E2E_WAIT=30 wait_for "GNOME Shell" grep -q "GNOME Shell started" "$E2E_WORK/shell.log"
export WAYLAND_DISPLAY=wayland-0
use_mutter_xwayland "$E2E_WORK/before-shell"
log "GNOME Shell $(gnome-shell --version | awk '{print $3}') runs headless, XWayland at $DISPLAY"

start_remote_input
# A failure's screenshot is the screen as the shell shows it: XWayland's root window holds
# none of it.
eval "lib_$(declare -f fail)"
fail() {
    mkdir -p "$E2E_ARTIFACTS"
    echo "shot $E2E_ARTIFACTS/$E2E_NAME-shell.png" >&9
    sleep 1
    lib_fail "$@"
}
# The shell starts in the overview: Escape leaves it.
sleep 1
remote_input key 0xff1b
sleep 1

# click_in WINDOW X Y: the pointer to inner-area pixel X,Y of the window, and a click.
click_in() {
    local x y
    read -r x y _ _ <<<"$(inner_geometry "$1")"
    remote_input pointer $(( x + $2 )) $(( y + $3 )) 800
    sleep 0.3
    remote_input click
}
# window_text WINDOW: what the window shows, read by OCR from its own pixels.
window_text() {
    import -window "$1" "$E2E_WORK/window.png"
    convert "$E2E_WORK/window.png" -colorspace gray -resize 300% -threshold 50% "$E2E_WORK/window.png"
    OMP_THREAD_LIMIT=1 tesseract "$E2E_WORK/window.png" - 2>/dev/null | tr '\n' ' ' | sed 's/  */ /g; s/ $//'
}
gone() { ! xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -q .; }

remote_input shot "$E2E_WORK/before-program.png"
# with_extension: the icon in the extension's notification area, and its menu, exported with
# it, drawn by the shell at a right click.
with_extension() {
    local items area
    E2E_WAIT=15 wait_for "the icon to register with the extension" eval \
        'gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems | grep -q StatusNotifierItem'
    sleep 2
    window_named '^Vedivad$' && fail "a box came though the extension gives a notification area"
    # The icon: what the right of the top bar shows now and did not before the program started
    # (the clock in the middle may have changed).
    remote_input shot "$E2E_WORK/with-icon.png"
    area=$(compare -metric AE "$E2E_WORK/before-program.png" "$E2E_WORK/with-icon.png" -compose src "$E2E_WORK/changed.png" 2>/dev/null; \
           convert "$E2E_WORK/changed.png" -crop 480x32+800+0 +repage -fill black -fuzz 10% -opaque white -trim -format '%w %h %X %Y' info: 2>/dev/null || true)
    log "the top bar changed at: $area"
    read -r w h x y <<<"$area"
    (( w > 4 && w <= 64 && h > 4 )) || fail "no icon drawn in the top bar (changed: $area)"
    remote_input pointer $(( 800 + ${x#+} + w / 2 )) $(( ${y#+} + h / 2 )) 800
    sleep 0.3
    remote_input click right
    sleep 1
    remote_input shot "$E2E_WORK/menu.png"
    # Below the right of the top bar, light text on the shell's dark menu.
    convert "$E2E_WORK/menu.png" -crop 480x300+800+32 +repage -colorspace gray -negate -resize 200% -threshold 50% "$E2E_WORK/menu-ocr.png"
    text=$(OMP_THREAD_LIMIT=1 tesseract "$E2E_WORK/menu-ocr.png" - 2>/dev/null | tr '\n' ' ')
    [[ $text == *New* && $text == *Exit* ]] || fail "the extension's menu of the icon shows: $text"
    log "the icon is in the extension's notification area; its menu opens on a right click"
    "$E2E_APP/Vedivad" --exit || fail "--exit ended with status $?"
    program_ended || fail "--exit left the program running"
    pass
}

start_program
wait_for "the about box" sh -c "xdotool search --onlyvisible --class Vedivad | grep -q ."
box=$(xdotool search --onlyvisible --class Vedivad | head -n 1)
sleep 0.5
click_in "$box" $(( (2700 + 1245 / 2) / TWIPS )) $(( (5700 + 345 / 2) / TWIPS ))
# Seen with GNOME Shell 43: the first click on the about box, the first window, only made it
# active; a second one pressed its OK.
sleep 1
xwininfo -id "$box" | grep -q IsViewable && remote_input click
wait_for "the about box to close, clicked" eval "! xwininfo -id $box | grep -q IsViewable"

if [[ ${E2E_WM:-} == appindicator ]]; then
    with_extension
    exit
fi

E2E_WAIT=20 wait_for "the box that tells of no notification area" window_named '^Vedivad$'
BOX=$(window_named '^Vedivad$')
sleep 1
text=$(window_text "$BOX")
for words in "no notification area" "vedivad keeps running" "vedivad --menu" "appindicator extension"; do
    [[ ${text,,} == *"$words"* ]] || fail "the box does not say \"$words\": $text"
done
xdotool key Return
wait_for "the box to close" gone '^Vedivad$'
program_running || fail "the program ended without a notification area"
log "without a notification area the program stays and tells how to reach it"

# menu: the program started again, its menu's window in MENU, active.
ROWS=5   # New, Hide all, Search all, Work (1), Exit
menu() {
    "$E2E_APP/Vedivad" || fail "a second start ended with status $?"
    wait_for "the menu's window" window_named '^Vedivad$'
    MENU=$(window_named '^Vedivad$')
    sleep 0.5
}
click_row() {
    local w h
    read -r _ _ w h <<<"$(inner_geometry "$MENU")"
    click_in "$MENU" $(( w / 2 )) $(( h * (2 * $1 + 1) / (2 * ROWS) ))
}

# With the mouse: New, the note typed, OK; its category; Hide all.
menu
click_row 0
wait_for "the Add dialog" window_named "^Add jotlet$"
dialog=$(window_named "^Add jotlet$")
sleep 0.5
click_in "$dialog" 100 20
xdotool type --delay 30 "Call Ann"
xdotool key Tab
xdotool type --delay 30 "Work"
xdotool key Tab
xdotool type --delay 30 "at five"
click_in "$dialog" $(( (1290 + 1770 / 2) / TWIPS )) $(( (2760 + 375 / 2) / TWIPS ))   # OK
wait_for "the Add dialog to close" gone "^Add jotlet$"
wait_for "the new note in the database" eval '[[ $(sql "SELECT Body FROM tblVedivad WHERE Title = '"'Call Ann'"'") == "at five" ]]'
menu
click_row 3
wait_for "the category's notes, opened with the mouse" window_named "^Call Ann$"
menu
click_row 1
wait_for "Hide all, chosen with the mouse" gone "^(Shopping|Call Ann)$"
log "with the mouse: a note added, its category opened and hidden"

# With the keyboard alone: New (the first line), the note typed, Tab to the OK picture, Enter.
menu
xdotool key Return
wait_for "the Add dialog, by keys" window_named "^Add jotlet$"
sleep 0.5
xdotool type --delay 30 "Pay rent"
xdotool key Tab
xdotool type --delay 30 "Work"
xdotool key Tab
xdotool type --delay 30 "monthly"
xdotool key Tab Return
wait_for "the Add dialog to close, by keys" gone "^Add jotlet$"
wait_for "the note added by keys in the database" eval '[[ $(sql "SELECT Body FROM tblVedivad WHERE Title = '"'Pay rent'"'") == "monthly" ]]'
menu
xdotool key Down Down Down Return
wait_for "the category's notes, opened by keys" window_named "^Pay rent$"
menu
xdotool key Down Return
wait_for "Hide all, chosen by keys" gone "^(Shopping|Call Ann|Pay rent)$"
menu
xdotool key Escape
wait_for "Escape to close the menu's window" gone '^Vedivad$'
log "with the keyboard alone: a note added, its category opened and hidden"

"$E2E_APP/Vedivad" --exit || fail "--exit ended with status $?"
program_ended || fail "--exit left the program running"
(( STATUS == 0 )) || fail "the program ended with status $STATUS"
pass
