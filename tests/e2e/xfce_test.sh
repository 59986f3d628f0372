#!/usr/bin/env bash
# XFCE's own panel as the tray: its tray plugin speaks StatusNotifierItem and draws the item's
# menu itself, passing no right click on. A right-click on the icon there shows Vedivad's
# menu, by the icon; choosing from it opens a category's notes, and Exit ends the program.
source "$(dirname "$0")/lib.sh" "$1" "$2" xfce

# The panel's settings, as xfconf keeps them: one panel along the bottom holding only the tray.
panel_settings() {
    local folder=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$folder"
    cat >"$folder/xfce4-panel.xml" <<'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
SETTINGS
}

panel() { xdotool search --onlyvisible --class xfce4-panel 2>/dev/null | head -n 1 | grep .; }

# panel_menu: the menu the panel shows: a window on the screen that no window manager placed
# (override-redirect), taller than a tip and wider than xfwm4's edges, and not Vedivad's.
panel_menu() {
    local id
    for id in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
        xwininfo -id "$id" | awk '/Map State: IsViewable/ { v = 1 } /Override Redirect State: yes/ { o = 1 }
                                  /Width:/ { w = $NF } /Height:/ { h = $NF }
                                  END { exit !(v && o && w > 40 && h > 60) }' || continue
        xprop -id "$id" WM_CLASS | grep -q Vedivad && continue
        echo "$id"
        return 0
    done
    return 1
}

# icon_center: where the icon is on the panel: the middle of its yellow pixels (the panel is
# grey, and the icon alone is yellow on it).
icon_center() {
    local x y w h
    read -r x y w h <<<"$(inner_geometry "$(panel)")"
    screenshot "$E2E_WORK/screen-now.png"
    convert "$E2E_WORK/screen-now.png" -crop "${w}x$h+$x+$y" +repage txt:- |
        awk -F'[,:() ]+' -v x0="$x" -v y0="$y" '
            NR > 1 && $3 > 180 && $4 > 180 && $5 < 170 { sx += $1; sy += $2; n++ }
            END { if (n < 20) exit 1; printf "%d %d\n", x0 + sx / n, y0 + sy / n }'
}

right_click_icon() {
    local x y
    read -r x y <<<"$(icon_center)"
    xdotool mousemove "$x" "$y"
    sleep 0.3
    xdotool click 3
    wait_for "the menu by the icon" panel_menu
}

start_desktop none
start_session_bus   # the session's bus: the panel and the program meet on it
panel_settings
xfce4-panel >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_for "the panel" panel
wait_for "the panel's tray" "$(dirname "$0")/sni_host.py" items   # its watcher answers

install_program
work=$(add_category Work)
add_note "$work" "First note" "one" 1500 1500 2400 3000 >/dev/null
start_program
dismiss_about_box
wait_for "the icon on the panel" icon_center

right_click_icon
menu=$(panel_menu)
text=$(screen_text "$menu")
[[ $text =~ New.*Vedivad.*Exit ]] || fail "the menu by the icon says: $text"
read -r mx my _ _ <<<"$(inner_geometry "$menu")"
read -r ix iy <<<"$(icon_center)"
(( mx <= ix + 40 && ix - 300 <= mx && my <= iy )) || fail "the menu is at $mx,$my, far from the icon at $ix,$iy"
log "a right-click on the icon showed Vedivad's menu by it: $text"

# By keys, as in any menu: the category is the third item of "Vedivad".
xdotool key Down Down Right Down Down Return
wait_for "the category's note" window_named "^First note$"
wait_for "the menu to close" eval '! panel_menu'
log "the category chosen from it opened its note"

right_click_icon
xdotool key Down Down Down Return
program_ended || fail "Exit from the panel's menu did not end the program"
(( STATUS == 0 )) || fail "Exit ended the program with status $STATUS"
log "Exit from it ended the program"
pass
