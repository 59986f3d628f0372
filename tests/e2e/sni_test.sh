#!/usr/bin/env bash
# A desktop whose tray speaks StatusNotifierItem over D-Bus, with no XEmbed tray: the icon
# registers with the tray's watcher, titled "Vedivad", with that tip and a picture; the tray's
# ContextMenu call opens the menu where the tray asks; Activate, SecondaryActivate and
# scrolling open nothing; the menu is exported with the item too; the menu works; Exit takes
# the icon away.
source "$(dirname "$0")/lib.sh" "$1" "$2" sni

sni() { "$SNI_HOST" "$@"; }

start_desktop none
start_sni_tray

install_program
work=$(add_category Work)
add_note "$work" "First note" "one" 1500 1500 2400 3000 >/dev/null
start_program
dismiss_about_box

await_tray_icon
[[ $(sni items | wc -l) == 1 ]] || fail "more than one item registered: $(sni items | tr '\n' ' ')"
ITEM=$(sni items)
props=$(sni props "$ITEM")
prop() { sed -n "s/^$1=//p" <<<"$props"; }
[[ $(prop Title) == Vedivad ]] || fail "the item's title is '$(prop Title)'"
[[ $(prop ToolTipTitle) == Vedivad ]] || fail "the item's tip is '$(prop ToolTipTitle)'"
# Our picture: pixmaps, each showing pixels (or a named icon, which a tray looks up itself).
if [[ -z $(prop IconName) ]]; then
    [[ -n $(prop IconPixmap) ]] || fail "the item has neither an icon name nor a pixmap"
    for shown in $(prop IconPixelsShown); do
        (( shown > 0 )) || fail "a pixmap of the icon is blank: $(prop IconPixmap) showing $(prop IconPixelsShown)"
    done
fi
[[ -z $(tray_icons) ]] || fail "an XEmbed icon is on the screen besides the item"
log "the icon registered as $ITEM: title and tip Vedivad, pixmaps $(prop IconPixmap)"

# pointer_at X Y: the pointer moved there, as the tray's user has it when clicking the icon.
pointer_at() {
    xdotool mousemove "$1" "$2"
    wait_for "the pointer at $1,$2" sh -c "xdotool getmouselocation | grep -q '^x:$1 y:$2 '"
}
menu_closed() { ! popup_menu; }

# X's own record of the windows mapped on the screen and of where they were placed: xev on the
# root window. Queried now, the screen would show where a window ended, not where it had been.
xev -root -event substructure >"$E2E_WORK/xev.log" 2>&1 &
E2E_PIDS+=($!)
# x_events FROM: the windows mapped and placed since line FROM of the record: "map WINDOW" and
# "place WINDOW X Y" lines, the windows in xev's hexadecimal.
x_events() {
    tail -n +"$1" "$E2E_WORK/xev.log" | awk '
        /^MapNotify/ { kind = "map"; next }
        /^ConfigureNotify/ { kind = "place"; next }
        kind && match($0, /window 0x[0-9a-f]+/) {
            id = substr($0, RSTART + 7, RLENGTH - 7)
            if (kind == "map") print "map", id
            else if (match($0, /\([-0-9]+,[-0-9]+\)/)) {
                split(substr($0, RSTART + 1, RLENGTH - 2), at, ",")
                print "place", id, at[1], at[2]
            }
            kind = ""
        }'
}
hex() { printf '0x%x' "$1"; }
mapped() { x_events "$1" | grep -qx "map $(hex "$2")"; }

# The tray asks for the menu at a place on the screen (swaybar asks by its icon, wherever the
# pointer last was over an X window): the menu's corner is that place, not the pointer's. Qt's
# StatusNotifierItem adaptor drops the coordinates; the program reads them from the call.
pointer_at 100 700
for place in "400 300" "900 500"; do
    read -r x y <<<"$place"
    sni call "$ITEM" ContextMenu "$x" "$y"
    wait_for "the menu at $x,$y" popup_menu
    menu=$(popup_menu)
    read -r mx my _ _ <<<"$(inner_geometry "$menu")"
    (( mx == x && my == y )) || fail "ContextMenu at $x,$y opened the menu at $mx,$my"
    # xev has been listening at least since this menu came.
    wait_for "X's record of the menu" mapped 1 "$menu"
    xdotool key Escape
    wait_for "the menu to close" menu_closed
done
log "ContextMenu opened the menu where the tray asked, twice, not at the pointer"

# Activate, SecondaryActivate and scrolling open nothing. The program handles the tray's calls
# in the order they come, so once the menu of a ContextMenu sent after them is on the screen,
# they have all been handled. In X's record from the first of them on, that menu is then the
# only window mapped, and it was never placed anywhere but at the pointer's new place (Qt
# moves a menu that is open already, and reuses its window).
windows() { { xdotool search --onlyvisible --class Vedivad 2>/dev/null || true; } | sort; }
before=$(windows)
pointer_at 300 200
from=$(( $(wc -l <"$E2E_WORK/xev.log") + 1 ))
for call in "Activate 300 200" "SecondaryActivate 300 200" "Scroll 120 vertical" "Scroll -120 horizontal"; do
    # shellcheck disable=SC2086 # the method and its arguments
    sni call "$ITEM" $call || fail "the item refused $call"
done
pointer_at 600 400
sni call "$ITEM" ContextMenu 600 400
wait_for "the menu" popup_menu
menu=$(popup_menu)
wait_for "X's record of the menu" mapped "$from" "$menu"
new=$(comm -13 <(echo "$before") <(windows))
[[ $new == "$menu" ]] || fail "Activate, SecondaryActivate or Scroll opened a window: new windows $(echo $new), the menu $menu"
[[ $(x_events "$from" | grep '^map ') == "map $(hex "$menu")" ]] \
    || fail "windows were mapped besides the menu: $(x_events "$from" | tr '\n' ' ')"
elsewhere=$(x_events "$from" | awk -v id="$(hex "$menu")" '$1 == "place" && $2 == id && ($3 != 600 || $4 != 400)')
[[ -z $elsewhere ]] || fail "the menu was open elsewhere before the ContextMenu call: $(echo $elsewhere)"
xdotool key Escape
wait_for "the menu to close" menu_closed
log "Activate, SecondaryActivate and Scroll opened nothing"

# A tray that shows the item's menu itself (XFCE's panel, which passes no right click on)
# finds the program's menu exported with the item, the categories' counts in it, and a choice
# from it runs as one from the program's own menu. While a modal window is open, a choice from
# it runs nothing: a second "New" brings no second Add dialog.
wait_for "the item's menu" sh -c "'$SNI_HOST' menu '$ITEM' | grep -q 'Work (1)'"
exported=$(sni menu "$ITEM")
expected=$'_New\n_Vedivad\n  _Hide all\n  _Search all\n  Work (1)\n_Exit'
[[ $(sed -E 's/^( *)[0-9]+ /\1/' <<<"$exported") == "$expected" ]] || fail "the item's menu: $exported"
menu_item() { sed -nE "s/^ *([0-9]+) $1\$/\1/p" <<<"$exported"; }
sni click "$ITEM" "$(menu_item 'Work \(1\)')"
wait_for "the category's note" window_named "^First note$"
sni click "$ITEM" "$(menu_item '_Hide all')"
wait_for "the note to close" eval '[[ -z $(window_named "^First note$") ]]'
sni click "$ITEM" "$(menu_item _New)"
wait_for "the Add dialog" window_named "^Add jotlet$"
sni click "$ITEM" "$(menu_item _New)"
sni click "$ITEM" "$(menu_item _Exit)"
sleep 0.5
(( $(xdotool search --onlyvisible --name "^Add jotlet$" | wc -l) == 1 )) || fail "a second Add dialog came"
program_running || fail "Exit ran while the Add dialog was open"
click_in "$(window_named "^Add jotlet$")" $(( (4200 + 1770 / 2) / TWIPS )) $(( (2760 + 375 / 2) / TWIPS ))   # Cancel
wait_for "the Add dialog to close" eval '[[ -z $(window_named "^Add jotlet$") ]]'
log "the item's exported menu opened the category and hid it; with a dialog open it ran nothing"

# The menu works as the right-click's does: lib.sh's choose opens it through the tray's call.
open_tray_menu() {
    pointer_at 500 300
    sni call "$ITEM" ContextMenu 500 300
    wait_for "the menu" popup_menu
}
choose vedivad 2
wait_for "the category's note" window_named "^First note$"
log "the category chosen from the menu opened its note"

choose exit
program_ended || fail "the program did not end after Exit"
(( STATUS == 0 )) || fail "Exit ended the program with status $STATUS"
wait_for "the item to go from the tray" sh -c "! '$SNI_HOST' items | grep -q ."
grep -qx "unregistered $ITEM" "$E2E_WORK/host.log" || fail "the tray was not told that the item went"
log "Exit ended the program and took the icon from the tray"
pass
