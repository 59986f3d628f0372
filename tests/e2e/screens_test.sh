#!/usr/bin/env bash
# Notes on a desktop of two monitors side by side, at the screen's own scale and at twice it
# (QT_SCALE_FACTOR=2): each note opens where it is stored, on either monitor; ten rounds of
# opening and hiding leave every stored place and size as they were; a note stored on no
# monitor opens inside the free part (the work area) of the nearest one.
source "$(dirname "$0")/lib.sh" "$1" "$2" screens

start_two_monitor_desktop
install_program

# monitor NAME: the monitor's place and size in screen pixels, "X Y W H" (xrandr lists it as
# "0: left 1280/339x1024/271+0+0 ...").
monitor() {
    xrandr --listmonitors | awk -v name="$1" '$2 ~ "^[+*]*" name "$" {
        split($3, g, /[x+\/]/); print g[5], g[6], g[1], g[3] }'
}
# panels: the bands of the screen that panels keep for themselves (_NET_WM_STRUT_PARTIAL of the
# managed windows), "EDGE X Y W H" a line, EDGE the side of the screen they are on.
panels() {
    local sw sh id
    read -r sw sh <<<"$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2]; exit }')"
    for id in $(xprop -root _NET_CLIENT_LIST | sed 's/.*# //; s/,//g'); do
        xprop -id "$id" _NET_WM_STRUT_PARTIAL | sed -n 's/.*= //p' | tr -d ',' |
            awk -v sw="$sw" -v sh="$sh" '{
                if ($1) print "left", 0, $5, $1, $6 - $5 + 1
                if ($2) print "right", sw - $2, $7, $2, $8 - $7 + 1
                if ($3) print "top", $9, 0, $10 - $9 + 1, $3
                if ($4) print "bottom", $11, sh - $4, $12 - $11 + 1, $4 }'
    done
}
# free_areas NAME: the monitor's free part, "X Y W H", as either of two reckonings has it: the
# monitor without the bands of the panels on it, and the monitor within the desktop's
# _NET_WORKAREA (one rectangle for all monitors, so openbox takes a panel's band off each).
free_areas() {
    work_area "$1"
    local mx my mw mh wx wy ww wh
    read -r mx my mw mh <<<"$(monitor "$1")"
    read -r wx wy ww wh _ <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')"
    local left=$(( mx > wx ? mx : wx )) top=$(( my > wy ? my : wy ))
    local right=$(( mx + mw < wx + ww ? mx + mw : wx + ww )) bottom=$(( my + mh < wy + wh ? my + mh : wy + wh ))
    echo "$left" "$top" $(( right - left )) $(( bottom - top ))
}
# work_area NAME: the part of the monitor that the panels on it leave free, "X Y W H".
work_area() {
    local left top right bottom mw mh edge x y w h
    read -r left top mw mh <<<"$(monitor "$1")"
    right=$(( left + mw )) bottom=$(( top + mh ))
    while read -r edge x y w h; do
        [[ -n $edge ]] || continue
        (( x < right && x + w > left && y < bottom && y + h > top )) || continue
        case $edge in
        left) (( x + w > left )) && left=$(( x + w )) ;;
        right) (( x < right )) && right=$x ;;
        top) (( y + h > top )) && top=$(( y + h )) ;;
        bottom) (( y < bottom )) && bottom=$y ;;
        esac
    done <<<"$(panels)"
    echo "$left" "$top" $(( right - left )) $(( bottom - top ))
}
clamp() { local v=$1; (( v < $2 )) && v=$2; (( v > $3 )) && v=$3; echo "$v"; }

# The notes, one "TITLE|MONITOR|DX|DY|RESCUE" a line: each stored with the corner of its frame
# DX,DY screen pixels from the corner of MONITOR, 3000 twips wide and 2400 high. RESCUE is "-"
# for a note that shows where it is stored, else the monitor into whose free part it is rescued
# (the one it is measured from). Under QT_SCALE_FACTOR, Qt keeps each monitor's corner where it
# is on the screen and scales from there (seen: at 2, the right monitor of 1280 pixels at
# 1280,0 is 640 pixels of the program wide at 1280,0, not at 640,0), and the program stores
# pixels of its own: so a stored place is the monitor's corner plus DX,DY divided by the scale.
NOTES='On the left|left|100|100|-
On the right|right|320|200|-
Across both|left|1200|400|-
Past the right|right|1720|1200|right
Past the left|left|-600|300|left
Above the right|right|520|-600|right
Below the panel|left|1100|1200|left'
WIDTH=3000
HEIGHT=2400

# SLACK: how far, in screen pixels, a place or a size on the screen may be from the stored one.
# Seen at a scale of 2 under openbox: its frame of 1,1,20,5 screen pixels is 1,1,10,3 pixels of
# the program (Qt rounds the margins up), so the frame's corner lands a screen pixel right of
# its place and the frame is up to one pixel of the program smaller. What is stored is checked
# exactly, at every scale.
near() { (( $1 - $2 <= SLACK && $2 - $1 <= SLACK )); }

# Every note's stored place and size: "TITLE|TOP|LEFT|HEIGHT|WIDTH" lines, in twips.
all_geometry() { sql "SELECT Title, WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad ORDER BY UniqueID"; }
stored_of() { grep "^$1|" <<<"$2"; }
notes_closed() { ! xdotool search --onlyvisible --name '^(On |Across |Past |Above |Below |Odd )' | grep -q .; }

# placements SCALE: the notes opened, checked, and opened and hidden ten times, with the
# program at QT_SCALE_FACTOR=SCALE.
placements() {
    local scale=$1 what="at scale $1" title monitor dx dy rescue mx my work
    if (( scale == 1 )); then unset QT_SCALE_FACTOR; else export QT_SCALE_FACTOR=$scale; fi
    SLACK=$(( scale > 1 ? scale : 0 ))
    sql "DELETE FROM tblVedivad; DELETE FROM tblCat;"
    work=$(add_category Work)
    while IFS='|' read -r title monitor dx dy rescue; do
        read -r mx my _ _ <<<"$(monitor "$monitor")"
        add_note "$work" "$title" "text" $(( (my + dy / scale) * TWIPS )) $(( (mx + dx / scale) * TWIPS )) $HEIGHT $WIDTH >/dev/null
    done <<<"$NOTES"
    # A place and a size that are no whole number of pixels: rounding must never creep.
    read -r mx my _ _ <<<"$(monitor right)"
    add_note "$work" "Odd twips" "text" $(( (my + 600 / scale) * TWIPS + 7 )) $(( (mx + 720 / scale) * TWIPS + 11 )) 2403 3001 >/dev/null
    local stored
    stored=$(all_geometry)

    start_program
    dismiss_about_box
    choose vedivad 2
    local w=$(( WIDTH * scale / TWIPS )) h=$(( HEIGHT * scale / TWIPS )) expected=$stored
    while IFS='|' read -r title monitor dx dy rescue; do
        wait_for "the note $title $what" window_named "^$title\$"
        local id x y ox oy ow oh
        id=$(window_named "^$title\$")
        read -r ox oy ow oh <<<"$(outer_geometry "$id")"
        near "$ow" "$w" && near "$oh" "$h" || fail "$title $what is ${ow}x$oh outside, not ${w}x$h"
        read -r mx my _ _ <<<"$(monitor "$monitor")"
        x=$(( mx + dx )) y=$(( my + dy ))
        if [[ $rescue != - ]]; then
            # Inside the monitor's free part, moved no further than that needs, by either
            # reckoning of the free part (the first when the note is in neither).
            local ax ay aw ah fx fy candidates=()
            while read -r ax ay aw ah; do
                fx=$(clamp "$x" "$ax" $(( ax + aw - w ))) fy=$(clamp "$y" "$ay" $(( ay + ah - h )))
                candidates+=("$fx $fy")
            done <<<"$(free_areas "$rescue")"
            read -r x y <<<"${candidates[0]}"
            near "$ox" "${candidates[1]% *}" && near "$oy" "${candidates[1]#* }" && read -r x y <<<"${candidates[1]}"
            # What the first hiding stores for it: that place, in the program's pixels.
            expected=$(sed "s/^$title|.*/$title|$(( (my + (y - my) / scale) * TWIPS ))|$(( (mx + (x - mx) / scale) * TWIPS ))|$HEIGHT|$WIDTH/" <<<"$expected")
        fi
        near "$ox" "$x" && near "$oy" "$y" || fail "$title $what opened at $ox,$oy, not $x,$y"
    done <<<"$NOTES"
    wait_for "the note Odd twips $what" window_named "^Odd twips\$"
    log "$what the notes opened where stored, on both monitors, and those on no monitor inside the free part of the nearest"

    # The first hiding stores the rescued notes' new places and nothing else; ten rounds of
    # opening and hiding change nothing more.
    choose vedivad 0
    wait_for "the notes to close $what" notes_closed
    local first
    first=$(all_geometry)
    while IFS='|' read -r title monitor dx dy rescue; do
        local want got
        want=$(stored_of "$title" "$expected") got=$(stored_of "$title" "$first")
        [[ $got == "$want" ]] || fail "the first hiding $what stored $got for $title, not $want"
    done <<<"$NOTES"
    [[ $(stored_of "Odd twips" "$first") == "$(stored_of "Odd twips" "$stored")" ]] \
        || fail "the first hiding $what stored $(stored_of "Odd twips" "$first"), not $(stored_of "Odd twips" "$stored")"
    for round in $(seq 2 10); do
        choose vedivad 2
        wait_for "the notes (round $round) $what" window_named "^Odd twips\$"
        choose vedivad 0
        wait_for "the notes to close (round $round) $what" notes_closed
    done
    [[ $(all_geometry) == "$first" ]] \
        || fail "ten rounds of opening and hiding $what changed: $(diff <(echo "$first") <(all_geometry) | tr '\n' ' ')"
    log "$what ten rounds of opening and hiding changed no stored place or size"

    choose exit
    program_ended || fail "the program did not end after Exit $what"
}

placements 1
placements 2
pass
