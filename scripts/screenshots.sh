#!/usr/bin/env bash
# Takes the README's screenshots of the real program, on a desktop of its own (Xvfb, openbox,
# trayer) driven by the end-to-end tests' harness: the tray menu with the categories and
# their counts, notes on screen, the Add dialog and the Search dialog, into docs/screenshots/.
#
#   scripts/screenshots.sh
#
# Builds Vedivad in build/ (VEDIVAD_BUILD names another build directory).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEDIVAD_BUILD:-$root/build}
out=$root/docs/screenshots

"$root/scripts/install-deps.sh" test
[[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target vedivad vedivad-mkdb >/dev/null

E2E_ARTIFACTS=$build/e2e-artifacts
source "$root/tests/e2e/lib.sh" "$build/Vedivad" "$build/tools/vedivad-mkdb" screenshots

# The outer box of a window, its frame included: "LEFT TOP RIGHT BOTTOM".
outer_box() {
    local x y w h fl=0 fr=0 ft=0 fb=0
    read -r x y w h <<<"$(inner_geometry "$1")"
    xprop -id "$1" _NET_FRAME_EXTENTS | grep -q = && read -r fl fr ft fb <<<"$(frame_extents "$1")"
    echo $(( x - fl )) $(( y - ft )) $(( x + w + fr )) $(( y + h + fb ))
}

# shoot NAME WINDOW...: the screen, cut to the windows' outer boxes and a margin around them.
shoot() {
    local name=$1 id l t r b left=99999 top=99999 right=0 bottom=0 margin=16
    shift
    for id in "$@"; do
        read -r l t r b <<<"$(outer_box "$id")"
        (( l < left )) && left=$l
        (( t < top )) && top=$t
        (( r > right )) && right=$r
        (( b > bottom )) && bottom=$b
    done
    left=$(( left > margin ? left - margin : 0 ))
    top=$(( top > margin ? top - margin : 0 ))
    right=$(( right + margin < 1280 ? right + margin : 1280 ))
    bottom=$(( bottom + margin < 800 ? bottom + margin : 800 ))
    import -window root "$E2E_WORK/screen.png"
    convert "$E2E_WORK/screen.png" -crop "$(( right - left ))x$(( bottom - top ))+$left+$top" +repage -strip "$out/$name.png"
    log "$out/$name.png: $(( right - left )) x $(( bottom - top ))"
}

# The program's visible windows that no window manager frames: the popup menus and the icon.
popups() {
    local id
    for id in $(xdotool search --onlyvisible --class Vedivad); do
        xwininfo -id "$id" | grep -q 'Override Redirect State: yes' && echo "$id"
    done
}

start_desktop
# A plain desktop background instead of black ("display" reports failure after setting it).
convert -size 1280x800 gradient:'#5b7fa6-#2f4a66' "$E2E_WORK/background.png"
display -window root "$E2E_WORK/background.png" || true
install_program

# A small set of notes, placed side by side (twips: top, left, height, width).
work=$(add_category Work)
home=$(add_category Home)
ideas=$(add_category Ideas)
add_note "$work" "Quarterly report" "Draft due Friday.
Ask Dana for the sales figures." 1200 900 2700 4200 >/dev/null
add_note "$work" "Team meeting" "Thursday 10:00, room 4.
Bring the budget draft." 1200 5400 2700 3900 >/dev/null
add_note "$work" "Printer" "Toner for the second floor: order two." 4200 900 2400 4200 >/dev/null
add_note "$home" "Shopping" "milk, bread, lemons, coffee" 1200 900 2400 3600 >/dev/null
add_note "$home" "Plumber" "Kitchen sink: call on Monday, ask for a quote first." 1200 4800 2400 3600 >/dev/null
add_note "$ideas" "Garden" "Raised beds along the fence; tomatoes, beans, herbs by the door.
See https://example.org/raised-beds" 1200 900 2700 4500 >/dev/null

mkdir -p "$out"
start_program
dismiss_about_box

# The tray menu, its "&Vedivad" submenu open: "&Hide all", "&Search all", the categories.
open_tray_menu
xdotool key v
sleep 0.8
read -r -a menus <<<"$(popups | tr '\n' ' ')"
(( ${#menus[@]} >= 2 )) || fail "the menu and its submenu are not both open"
shoot menu "${menus[@]}" "$(xdotool search --onlyvisible --class trayer | head -n 1)"
xdotool key Escape Escape
sleep 0.3

# Notes on screen: the Work category's.
choose vedivad 2
wait_for "the Printer note" window_named "^Printer$"
sleep 0.8
xdotool mousemove 1200 700
shoot notes "$(window_named "^Quarterly report$")" "$(window_named "^Team meeting$")" "$(window_named "^Printer$")"
choose vedivad 0
wait_for "the notes to close" sh -c "! xdotool search --onlyvisible --name '^Printer$' | grep -q ."

# The Add dialog, filled in.
choose new
wait_for "the Add dialog" window_named "^Add jotlet$"
dialog=$(window_named "^Add jotlet$")
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "Call the dentist"
xdotool key Tab
xdotool type --delay 20 "Home"
xdotool key Tab
xdotool type --delay 20 "Check-up in March; ask about the morning slots."
xdotool mousemove 1200 700
sleep 0.5
shoot add "$dialog"
# The Cancel picture: 4200, 2760, 1770 x 375 twips.
click_in "$dialog" $(( (4200 + 1770 / 2) / TWIPS )) $(( (2760 + 375 / 2) / TWIPS ))
wait_for "the Add dialog to close" sh -c "! xdotool search --onlyvisible --name '^Add jotlet$' | grep -q ."

# The Search dialog, with words of a title and of a body.
choose vedivad 1
wait_for "the Search dialog" window_named "^Search jotlets$"
dialog=$(window_named "^Search jotlets$")
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "report meeting"
xdotool key Tab
xdotool type --delay 20 "budget"
xdotool mousemove 1200 700
sleep 0.5
shoot search "$dialog"
# The Cancel picture: 4170, 1260, 1770 x 375 twips.
click_in "$dialog" $(( (4170 + 1770 / 2) / TWIPS )) $(( (1260 + 375 / 2) / TWIPS ))
wait_for "the Search dialog to close" sh -c "! xdotool search --onlyvisible --name '^Search jotlets$' | grep -q ."

choose exit
log "done"
