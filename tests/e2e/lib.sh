# Shared by the end-to-end tests: a real X server (Xvfb), a window manager (openbox, icewm or
# xfwm4, see start_desktop) and its tray, the real program in a directory of its own, driven by
# xdotool as a person would drive it. Source it with: source lib.sh VEDIVAD_BINARY MKDB_BINARY NAME
set -euo pipefail

E2E_PROGRAM=$1
E2E_MKDB=$2
E2E_NAME=$3
[[ ${E2E_WM:-openbox} == openbox ]] || E2E_NAME+=_$E2E_WM
E2E_ARTIFACTS=${E2E_ARTIFACTS:-$PWD/e2e-artifacts}
E2E_WORK=$(mktemp -d)
E2E_APP=$E2E_WORK/app
E2E_DB=$E2E_APP/Vedivad.mdb
E2E_PIDS=()
E2E_MOUNTS=()
APP_PID=
TWIPS=15   # twips per pixel at the server's 96 DPI

log() { printf '[%s] %s\n' "$E2E_NAME" "$*"; }

fail() {
    log "FAIL: $*"
    mkdir -p "$E2E_ARTIFACTS"
    import -window root "$E2E_ARTIFACTS/$E2E_NAME.png" 2>/dev/null && log "screenshot: $E2E_ARTIFACTS/$E2E_NAME.png"
    [[ -f $E2E_WORK/app.log ]] && { log "program output:"; cat "$E2E_WORK/app.log"; }
    exit 1
}

cleanup() {
    local pid mount
    for pid in ${APP_PID:-} "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in ${APP_PID:-} "${E2E_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    for mount in "${E2E_MOUNTS[@]}"; do
        umount -l "$mount" 2>/dev/null || true
    done
    rm -rf "$E2E_WORK"
}
trap cleanup EXIT
trap 'fail "error at line $LINENO: $BASH_COMMAND"' ERR

# wait_for DESCRIPTION COMMAND...: retries the command for up to 10 seconds (E2E_WAIT
# seconds when set).
wait_for() {
    local what=$1
    shift
    for _ in $(seq $(( ${E2E_WAIT:-10} * 10 ))); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "timed out waiting for $what"
}

# start_desktop [TRAY]: an X server, a window manager and an XEmbed tray. The window manager is
# E2E_WM: openbox (the default) or xfwm4 with trayer as the tray, or icewm with the tray of its
# own taskbar. TRAY "none" starts no XEmbed tray (a desktop whose tray speaks D-Bus only).
start_desktop() {
    free_display
    Xvfb "$DISPLAY" -nolisten tcp -noreset -screen 0 1280x800x24 -dpi 96 >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_for "the X server" xdpyinfo
    start_window_manager "${1:-xembed}"
    unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
    export QT_QPA_PLATFORM=xcb
}

# DISPLAY: a display number that no X server uses.
free_display() {
    local n=$(( (RANDOM % 400) + 200 ))
    while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
    export DISPLAY=:$n
}

# start_two_monitor_desktop: start_desktop with two monitors of 1280x1024 side by side, "left"
# and "right", on one X screen of 2560x1024 at 96 DPI. Xvfb cannot: with +xinerama it stacks its
# heads at 0,0, and it ignores xrandr --setmonitor. Xorg with its dummy driver runs without a
# display or input device, and RandR monitors split its screen.
start_two_monitor_desktop() {
    free_display
    mkdir -p "$E2E_WORK/xorg.conf.d"   # for -configdir: none of the machine's own settings
    cat >"$E2E_WORK/xorg.conf" <<'CONFIG'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "card"
    Driver "dummy"
    VideoRam 32768
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "2560x1024" 217.77 2560 2720 2992 3424 1024 1025 1028 1060 -HSync +VSync
EndSection
Section "Screen"
    Identifier "screen"
    Device "card"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 2560 1024
        Modes "2560x1024"
    EndSubSection
EndSection
CONFIG
    # On the virtual terminal it was started from (-sharevts): no switch away from a desktop.
    Xorg "$DISPLAY" -noreset -nolisten tcp -sharevts -novtswitch -dpi 96 -config "$E2E_WORK/xorg.conf" \
        -configdir "$E2E_WORK/xorg.conf.d" -logfile "$E2E_WORK/xorg.log" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_for "the X server" xdpyinfo
    local output
    output=$(xrandr | awk '/ connected/ { print $1; exit }')
    xrandr --setmonitor left 1280/339x1024/271+0+0 "$output" >/dev/null
    xrandr --setmonitor right 1280/339x1024/271+1280+0 none >/dev/null
    [[ $(xrandr --listmonitors | head -n 1) == "Monitors: 2" ]] || fail "xrandr made no two monitors: $(xrandr --listmonitors)"
    start_window_manager xembed
    unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
    export QT_QPA_PLATFORM=xcb
}

# start_trayer: trayer, an XEmbed tray of its own, at the bottom right.
start_trayer() {
    trayer --edge bottom --align right --widthtype pixel --width 160 --heighttype pixel --height 28 \
        --SetDockType true --SetPartialStrut true >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_for "the tray host" xdotool search --class trayer
}

# start_window_manager TRAY: E2E_WM on the running X server, with its tray (see start_desktop).
start_window_manager() {
    case ${E2E_WM:-openbox} in
    openbox)
        openbox >/dev/null 2>&1 &
        E2E_PIDS+=($!)
        wait_for "the window manager" sh -c "xprop -root _NET_SUPPORTED | grep -q _NET_ACTIVE_WINDOW"
        [[ $1 == none ]] || start_trayer
        ;;
    icewm)
        # Its own preferences, not the user's: the taskbar at the bottom with its tray, and none
        # of the status monitors that poll the system and redraw the taskbar.
        mkdir -p "$E2E_WORK/icewm"
        cat >"$E2E_WORK/icewm/preferences" <<PREFERENCES
TaskBarEnableSystemTray=$([[ $1 == none ]] && echo 0 || echo 1)
TaskBarShowClock=0
TaskBarShowCPUStatus=0
TaskBarShowMEMStatus=0
TaskBarShowNetStatus=0
TaskBarShowMailboxStatus=0
TaskBarShowAPMStatus=0
PREFERENCES
        ICEWM_PRIVCFG=$E2E_WORK/icewm icewm >/dev/null 2>&1 &
        E2E_PIDS+=($!)
        wait_for "the window manager" sh -c "xprop -root _NET_SUPPORTED | grep -q _NET_ACTIVE_WINDOW"
        wait_for "the taskbar" xdotool search --name '^TaskBar$'
        [[ $1 == none ]] && return 0
        wait_for "the tray" xdotool search --name '^SystemTray$'
        ;;
    xfwm4)
        # It reads its settings over D-Bus (xfconf), from the test's own folder; start_desktop
        # drops the bus.
        export XDG_CONFIG_HOME=$E2E_WORK/config
        start_session_bus
        xfwm4 --compositor=off >/dev/null 2>&1 &
        E2E_PIDS+=($!)
        wait_for "the window manager" sh -c "xprop -root _NET_SUPPORTED | grep -q _NET_ACTIVE_WINDOW"
        [[ $1 == none ]] || start_trayer
        ;;
    *) fail "unknown window manager E2E_WM=$E2E_WM" ;;
    esac
}

# start_session_bus: a D-Bus session bus of the test's own (a test may start more than one),
# named in DBUS_SESSION_BUS_ADDRESS for what starts after it.
start_session_bus() {
    local bus
    bus=$(mktemp -u "$E2E_WORK/bus.XXXXXX")
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" --print-address=1 \
        >"$bus.address" 2>/dev/null &
    E2E_PIDS+=($!)
    wait_for "the session bus" test -s "$bus.address"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$bus.address")
    export DBUS_SESSION_BUS_ADDRESS
}

# The tests' own StatusNotifierItem tray (sni_host.py): its watcher and host on a session bus of
# their own (start_session_bus). "$SNI_HOST" items lists the icons it holds.
SNI_HOST=$(dirname "${BASH_SOURCE[0]}")/sni_host.py
start_sni_tray() {
    start_session_bus
    "$SNI_HOST" serve >"$E2E_WORK/host.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_for "the tray's watcher and host" grep -qx ready "$E2E_WORK/host.log"
}
await_tray_icon() { wait_for "the icon to register with the tray" sh -c "'$SNI_HOST' items | grep -q ."; }

# use_mutter_xwayland STAMP: DISPLAY and XAUTHORITY of the XWayland that mutter (or GNOME Shell)
# started after the file STAMP was made: the lowest of the X sockets made since, and its key in
# the runtime folder.
use_mutter_xwayland() {
    DISPLAY=:$(find /tmp/.X11-unix -name 'X*' -newer "$1" | sed 's/.*X//' | sort -n | head -n 1)
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -n 1)
    export DISPLAY XAUTHORITY
}

# A program directory of its own: the program beside an empty database.
install_program() {
    mkdir -p "$E2E_APP"
    cp "$E2E_PROGRAM" "$E2E_APP/Vedivad"
    "$E2E_MKDB" "$E2E_DB" >/dev/null
}

sql() { sqlite3 -batch "$E2E_DB" "$1"; }

add_category() { sql "INSERT INTO tblCat(Name) VALUES('$1'); SELECT last_insert_rowid();"; }

# add_note CATID TITLE BODY [TOP LEFT HEIGHT WIDTH]
add_note() {
    sql "INSERT INTO tblVedivad(CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth)
         VALUES($1, '2008-03-01 12:00:00', '$2', '$3', ${4:-0}, ${5:-0}, ${6:-2000}, ${7:-2000});
         SELECT last_insert_rowid();"
}

start_program() {
    TRAY_ICON=
    (cd / && exec "$E2E_APP/Vedivad" >"$E2E_WORK/app.log" 2>&1) &
    APP_PID=$!
}

program_running() { kill -0 "$APP_PID" 2>/dev/null; }

# The one visible window of the program whose name matches the pattern.
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

# Absolute position and size of a window's inner area: "X Y W H".
inner_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
                             /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

# The frame the window manager put around a window: "LEFT RIGHT TOP BOTTOM".
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }

# Absolute position and size of a window with its frame: "X Y W H".
outer_geometry() {
    local x y w h left right top bottom
    read -r x y w h <<<"$(inner_geometry "$1")"
    read -r left right top bottom <<<"$(frame_extents "$1")"
    echo $(( x - left )) $(( y - top )) $(( w + left + right )) $(( h + top + bottom ))
}

# resize_window WINDOW W H: the window's inner area resized to W x H, as by the window manager,
# asked again while the program undoes it (it does so in the first moments after the window
# opened). No --sync: it waits for ever when the program undoes the resize.
resize_window() { wait_for "the window to take the size ${2}x$3" resized_to "$@"; }
resized_to() {
    local w h
    xdotool windowsize "$1" "$2" "$3"
    sleep 0.5
    read -r _ _ w h <<<"$(inner_geometry "$1")"
    (( w == $2 && h == $3 ))
}

# click_at X Y [BUTTON]: moves there as a person would, then clicks. (No --sync: it waits
# forever when the pointer is already there.)
click_at() {
    xdotool mousemove "$1" "$2"
    sleep 0.2
    xdotool click "${3:-1}"
}

# move_in WINDOW X Y: the pointer to inner-area pixel X,Y of the window.
move_in() {
    local geometry
    read -r -a geometry <<<"$(inner_geometry "$1")"
    xdotool mousemove $(( geometry[0] + $2 )) $(( geometry[1] + $3 ))
    sleep 0.2
}

# click_in WINDOW X Y: a click at inner-area pixel X,Y of the window.
click_in() {
    move_in "$@"
    xdotool click 1
}

# The about box: the program's visible window without a name; its OK button at
# 2700,5700 twips, 1245 x 345.
dismiss_about_box() {
    wait_for "the about box" sh -c "xdotool search --onlyvisible --class Vedivad | head -n1 | grep -q ."
    # Under QT_SCALE_FACTOR (a whole number) each pixel of the program is that many on the screen.
    local box scale=${QT_SCALE_FACTOR:-1}
    box=$(xdotool search --onlyvisible --class Vedivad | head -n 1)
    click_in "$box" $(( (2700 + 1245 / 2) * scale / TWIPS )) $(( (5700 + 345 / 2) * scale / TWIPS ))
    wait_for "the about box to close" sh -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable"
}

# The tray icons: the program's small windows embedded in the tray host.
tray_icons() {
    local id w h
    for id in $(xdotool search --class Vedivad 2>/dev/null); do
        read -r _ _ w h <<<"$(inner_geometry "$id")"
        if (( w > 0 && w <= 48 && h > 0 && h <= 48 )) && xwininfo -id "$id" | grep -q 'IsViewable'; then
            echo "$id"
        fi
    done
}

# The tray icon (the first, should there be more).
tray_icon() {
    local icons
    icons=$(tray_icons)
    [[ -n $icons ]] || return 1
    echo "${icons%%$'\n'*}"
}

# Right-click the tray icon (a pause first: two clicks within 400 ms make a double click).
open_tray_menu() {
    local geometry
    if [[ -z ${TRAY_ICON:-} ]]; then
        wait_for "the tray icon" tray_icon
        TRAY_ICON=$(tray_icon)
    fi
    read -r -a geometry <<<"$(inner_geometry "$TRAY_ICON")"
    sleep 0.5
    click_at $(( geometry[0] + geometry[2] / 2 )) $(( geometry[1] + geometry[3] / 2 )) 3
    sleep 0.5
}

# The program's popup menu on the screen: a mapped override-redirect window of its own that,
# unlike the tray icon, is not inside another window.
popup_menu() {
    local id
    for id in $(xdotool search --onlyvisible --class Vedivad 2>/dev/null); do
        if xwininfo -id "$id" | awk '/Override Redirect State: yes/ { o = 1 }
                /Absolute upper-left X/ { ax = $NF } /Absolute upper-left Y/ { ay = $NF }
                /Relative upper-left X/ { rx = $NF } /Relative upper-left Y/ { ry = $NF }
                END { exit !(o && ax == rx && ay == ry) }'; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# Choose from the popup menu by keys: "new", "exit", or "vedivad N" for item N of the
# "&Vedivad" submenu (0 "&Hide all", 1 "&Search all", 2 and up the categories).
choose() {
    open_tray_menu
    case $1 in
    new) xdotool key n ;;
    exit) xdotool key e ;;
    vedivad)
        xdotool key v
        sleep 0.3
        for _ in $(seq "$2"); do xdotool key Down; sleep 0.05; done
        xdotool key Return
        ;;
    esac
    sleep 0.5
}

# open_note ITEM TITLE: opens the notes of the "&Vedivad" submenu's item ITEM (see choose); the
# note TITLE's window in NOTE, active, the cursor at the end of its text.
open_note() {
    choose vedivad "$1"
    wait_for "the note $2" window_named "^$2\$"
    NOTE=$(window_named "^$2\$")
    xdotool windowactivate --sync "$NOTE"
    click_in "$NOTE" 40 20
    xdotool key ctrl+End
}

# program_ended: waits up to 5 seconds for the program to end; STATUS is its exit status.
program_ended() {
    for _ in $(seq 50); do program_running || break; sleep 0.1; done
    program_running && return 1
    wait "$APP_PID" && STATUS=0 || STATUS=$?
    APP_PID=
}

# The program's message box: the visible window named "Vedivad" that the window manager
# manages (the tray icon has that name too).
message_box() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Vedivad$' 2>/dev/null); do
        if xwininfo -id "$id" | grep -q 'Override Redirect State: no'; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

screenshot() { import -window root "$1"; }

# crop_of WINDOW SCREENSHOT OUT: the part of a screenshot that the window's inner area covers.
crop_of() {
    local x y w h
    read -r x y w h <<<"$(inner_geometry "$1")"
    convert "$2" -crop "${w}x$h+$x+$y" +repage "$3"
}

# box_drawn WINDOW BEFORE: the window's inner area on the screen now really shows a box: more
# than a few colours (its face, text and button), and not what the screenshot BEFORE, taken
# before the box came, showed there. A box can be mapped and named with not one pixel drawn.
box_drawn() {
    local now=$E2E_WORK/box-now.png then=$E2E_WORK/box-then.png w h differing
    screenshot "$E2E_WORK/screen-now.png"
    crop_of "$1" "$E2E_WORK/screen-now.png" "$now"
    crop_of "$1" "$2" "$then"
    read -r w h <<<"$(identify -format '%w %h' "$now")"
    (( $(identify -format %k "$now") > 3 )) || return 1
    differing=$(compare -metric AE "$now" "$then" null: 2>&1 || true)
    awk -v d="$differing" -v area=$(( w * h )) 'BEGIN { exit !(d + 0 > area / 10) }'
}

# Red pixels in the box's inner area: the critical icon.
box_red_pixels() {
    local crop=$E2E_WORK/box-red.png
    screenshot "$E2E_WORK/screen-now.png"
    crop_of "$1" "$E2E_WORK/screen-now.png" "$crop"
    convert "$crop" -format %c histogram:info:- |
        awk -F'[(,)]' '{ n = $1 + 0; r = $2 + 0; g = $3 + 0; b = $4 + 0 }
                       r > 180 && g < 90 && b < 90 { red += n } END { print red + 0 }'
}

# await_box BEFORE WHAT: waits for the program's message box to be on the screen, drawn (see
# box_drawn; BEFORE is a screenshot taken before it came); BOX is its window.
await_box() {
    wait_for "$2" message_box
    BOX=$(message_box)
    wait_for "$2 to be drawn" box_drawn "$BOX" "$1"
}

# screen_text WINDOW: the text that the window's inner area shows on the screen, read by OCR, on
# one line; what comes before the first letter or digit (an icon) left out.
screen_text() {
    local crop=$E2E_WORK/box-text.png
    screenshot "$E2E_WORK/screen-now.png"
    crop_of "$1" "$E2E_WORK/screen-now.png" "$crop"
    convert "$crop" -colorspace gray -resize 300% -threshold 50% "$crop"
    OMP_THREAD_LIMIT=1 tesseract "$crop" - 2>/dev/null | tr '\n' ' ' \
        | sed 's/“/"/g; s/”/"/g; s/  */ /g; s/^[^[:alnum:]]*//; s/ $//'
}

# screen_shows WINDOW TEXT: the window shows exactly that text (see screen_text).
screen_shows() { [[ $(screen_text "$1") == "$2" ]]; }

# unsaved_box WHEN TITLE REASON: the box BOX on the screen tells of the one note TITLE that could
# not be saved and why (REASON, a regular expression over words of it), with the critical icon
# (which OCR may read as a sign or two before the text). OCR misreads short words: seen in CI,
# "is" read as "ts" and as "Is"; so REASON is best made of longer words.
unsaved_box() {
    local message matched=
    # Read again, for up to 3 seconds, while the text does not match: the box may still be
    # drawing its text.
    for _ in $(seq 10); do
        message=$(screen_text "$BOX")
        if [[ $message =~ ^(.{1,3}\ )?This\ note\ could\ not\ be\ saved:\ \"$2\":\ .*$3 ]]; then
            matched=1
            break
        fi
        sleep 0.3
    done
    [[ -n $matched ]] || fail "$1: the box says: $message"
    (( $(box_red_pixels "$BOX") > 100 )) || fail "$1: the box shows no critical icon"
}

# answer_box WINDOW: presses the default button (OK) and waits for the box to go.
answer_box() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    xdotool key Return
    wait_for "the box to close" sh -c "! xwininfo -id $1 2>/dev/null | grep -q IsViewable"
}

# small_disk EXTRA_MIB: the program's directory on a disk of its own (a tmpfs, so only root
# can have it), with room for the program and EXTRA_MIB more. Fails when it cannot be mounted.
small_disk() {
    local size
    mkdir -p "$E2E_APP"
    size=$(( $(stat -c %s "$E2E_PROGRAM") / 1048576 + $1 ))
    mount -t tmpfs -o "size=${size}m,mode=0755" tmpfs "$E2E_APP" 2>/dev/null || return 1
    E2E_MOUNTS+=("$E2E_APP")
}

# Fills the program's disk to the last byte; free_disk makes room again.
fill_disk() {
    dd if=/dev/zero of="$E2E_APP/filler" bs=64k >/dev/null 2>&1 || true
    (( $(df --output=avail "$E2E_APP" | tail -n 1) == 0 )) || fail "the disk did not fill up"
}
free_disk() { rm -f "$E2E_APP/filler"; }

# hold_write_lock: another program (the sqlite3 tool) holds the database's write lock (BEGIN
# IMMEDIATE) until release_write_lock.
hold_write_lock() {
    mkfifo "$E2E_WORK/locker"
    sqlite3 "$E2E_DB" <"$E2E_WORK/locker" >/dev/null 2>&1 &
    LOCKER=$!
    E2E_PIDS+=("$LOCKER")
    exec 7>"$E2E_WORK/locker"
    echo "BEGIN IMMEDIATE;" >&7
    wait_for "the write lock" sh -c "! sqlite3 '$E2E_DB' 'BEGIN IMMEDIATE; ROLLBACK;'"
}
release_write_lock() {
    exec 7>&-
    wait "$LOCKER" || true
    rm -f "$E2E_WORK/locker"
}

# start_remote_input: the pointer and the keys of a RemoteDesktop session of mutter's (and a
# GNOME Shell's screenshots), through tests/e2e/gnome_input.py; remote_input COMMAND sends it
# one command and waits for its answer. For native Wayland windows, which xdotool cannot reach.
start_remote_input() {
    mkfifo "$E2E_WORK/input"
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/gnome_input.py" <"$E2E_WORK/input" >"$E2E_WORK/input.log" 2>&1 &
    E2E_PIDS+=($!)
    exec 9>"$E2E_WORK/input"
    wait_for "mutter's RemoteDesktop session" grep -qx ready "$E2E_WORK/input.log"
}
remote_input() {
    local answers
    answers=$(grep -c '^ok$' "$E2E_WORK/input.log" || true)
    echo "$*" >&9
    wait_for "the input $*" eval "(( \$(grep -c '^ok\$' '$E2E_WORK/input.log') > answers ))"
}

pass() { log "PASS"; exit 0; }
