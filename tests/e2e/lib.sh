# Shared by the end-to-end tests: a real X server (Xvfb), a window manager (openbox), a
# tray host (trayer), the real program in a directory of its own, driven by xdotool as a
# person would drive it. Source it with: source lib.sh VEDIVAD_BINARY MKDB_BINARY NAME
set -euo pipefail

E2E_PROGRAM=$1
E2E_MKDB=$2
E2E_NAME=$3
E2E_ARTIFACTS=${E2E_ARTIFACTS:-$PWD/e2e-artifacts}
E2E_WORK=$(mktemp -d)
E2E_APP=$E2E_WORK/app
E2E_DB=$E2E_APP/Vedivad.mdb
E2E_PIDS=()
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
    local pid
    for pid in ${APP_PID:-} "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in ${APP_PID:-} "${E2E_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$E2E_WORK"
}
trap cleanup EXIT
trap 'fail "error at line $LINENO: $BASH_COMMAND"' ERR

# wait_for DESCRIPTION COMMAND...: retries the command for up to 10 seconds.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 100); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "timed out waiting for $what"
}

start_desktop() {
    local n=$(( (RANDOM % 400) + 200 ))
    while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
    export DISPLAY=:$n
    Xvfb "$DISPLAY" -nolisten tcp -noreset -screen 0 1280x800x24 -dpi 96 >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_for "the X server" xdpyinfo
    openbox >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_for "the window manager" sh -c "xprop -root _NET_SUPPORTED | grep -q _NET_ACTIVE_WINDOW"
    trayer --edge bottom --align right --widthtype pixel --width 160 --heighttype pixel --height 28 \
        --SetDockType true --SetPartialStrut true >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_for "the tray host" xdotool search --class trayer
    unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
    export QT_QPA_PLATFORM=xcb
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
    local box
    box=$(xdotool search --onlyvisible --class Vedivad | head -n 1)
    click_in "$box" $(( (2700 + 1245 / 2) / TWIPS )) $(( (5700 + 345 / 2) / TWIPS ))
    wait_for "the about box to close" sh -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable"
}

# The tray icon: the program's small window embedded in the tray host.
tray_icon() {
    local id w h
    for id in $(xdotool search --class Vedivad 2>/dev/null); do
        read -r _ _ w h <<<"$(inner_geometry "$id")"
        if (( w > 0 && w <= 48 && h > 0 && h <= 48 )) && xwininfo -id "$id" | grep -q 'IsViewable'; then
            echo "$id"
            return 0
        fi
    done
    return 1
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

pass() { log "PASS"; exit 0; }
