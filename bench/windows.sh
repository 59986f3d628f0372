#!/usr/bin/env bash
# 100 note windows opened at once, beside a plain Qt program that opens the same 100
# stays-on-top tool windows with a text box each (bench/qt_windows.cpp), on one desktop
# (Xvfb, openbox, trayer), taking turns in each round. Each is timed from the key that opens
# the windows (Return on the category in Vedivad's menu; Return in the plain program's first
# window) to the 100th window viewable, and to the program gone idle after it.
# Prints the medians of the rounds and Vedivad's ratio to the plain program.
#
#   bench/windows.sh [ROUNDS]        (5 by default)
#
# Builds in Release in build-bench/ (VEDIVAD_BUILD names another build directory) and installs
# what it needs with scripts/install-deps.sh bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
build=${VEDIVAD_BUILD:-$root/build-bench}
count=100
quiet_us=300000

E2E_ARTIFACTS=$build/e2e-artifacts
source "$root/tests/e2e/lib.sh" "$build/Vedivad" "$build/tools/vedivad-mkdb" windows
source "$root/bench/bench_lib.sh"

PLAIN_PID=
trap 'stop_process PLAIN_PID; cleanup' EXIT
bench_build qt-windows

# managed_windows: how many windows the window manager manages (mapped, on the screen). One
# property of the root window: watching costs the X server next to nothing, where a search of
# every window's name would slow the very mapping it watches.
managed_windows() { xprop -root _NET_CLIENT_LIST | tr ',' '\n' | grep -c 0x || true; }
# all_shown BEFORE: the window manager manages the windows it did before and the new ones.
all_shown() { (( $(managed_windows) >= $1 + count )); }

declare -A results
record() { results["$1 $2"]+=" $3"; }

# time_opening CASE PID COMMAND...: runs the command that has the program PID open its windows
# and records, as case CASE, the time to all of them shown and to the program idle.
time_opening() {
    local case=$1 pid=$2 t0 t1 t2 before
    shift 2
    before=$(managed_windows)
    stamp t0
    "$@"
    watch_cpu "$pid"
    poll_until t1 all_shown "$before"
    t2=$t1
    settled t2
    record "$case" shown $(( (t1 - t0) / 1000 ))
    record "$case" idle $(( (t2 - t0) / 1000 ))
}

# One opening in Vedivad: the category of 100 notes chosen from the tray menu by keys.
measure_vedivad() {
    start_program
    dismiss_about_box
    open_tray_menu
    xdotool key v
    sleep 0.3
    xdotool key Down Down
    sleep 0.3
    time_opening vedivad "$APP_PID" xdotool key Return
    kill "$APP_PID"
    wait "$APP_PID" || true
    APP_PID=
}

# One opening in the plain Qt program.
measure_plain() {
    local starter
    "$build/bench/qt-windows" "$count" >"$E2E_WORK/qt-windows.log" 2>&1 &
    PLAIN_PID=$!
    wait_for "the plain program's window" window_named '^qt-windows$'
    starter=$(window_named '^qt-windows$')
    xdotool windowactivate --sync "$starter"
    sleep 0.3
    time_opening plain "$PLAIN_PID" xdotool key --window "$starter" Return
    stop_process PLAIN_PID
}

start_desktop
export DBUS_SESSION_BUS_ADDRESS=disabled:
install_program
work=$(add_category Work)
for i in $(seq 0 $(( count - 1 ))); do
    echo "INSERT INTO tblVedivad(CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth)
          VALUES($work, '2008-03-01 12:00:00', 'note $(( i + 1 ))', 'the text of note $(( i + 1 ))',
                 $(( (i / 10) * 60 * TWIPS )), $(( (i % 10) * 100 * TWIPS )), $(( 133 * TWIPS )), $(( 200 * TWIPS )));"
done | sqlite3 -batch "$E2E_DB"

# One of each first, not counted: the files come into the cache.
measure_vedivad
measure_plain
results=()
for round in $(seq "$rounds"); do
    measure_vedivad
    measure_plain
    log "round $round: Vedivad ${results["vedivad shown"]##* } ms, plain Qt ${results["plain shown"]##* } ms"
done

figure() { median "${results["$1 $2"]}"; }
echo
echo "$count stays-on-top windows with a text box each, from the key that opens them: medians of $rounds rounds."
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); Xvfb + openbox + trayer."
format='%-22s %12s %8s %14s %8s\n'
printf "$format" "" "all shown ms" "x plain" "and idle ms" "x plain"
for c in plain vedivad; do
    label=$([[ $c == plain ]] && echo "plain Qt program" || echo "Vedivad, 100 notes")
    printf "$format" "$label" "$(figure $c shown)" "$(ratio "$(figure $c shown)" "$(figure plain shown)")" \
        "$(figure $c idle)" "$(ratio "$(figure $c idle)" "$(figure plain idle)")"
done
echo "Goal: Vedivad within 1.00 x the plain Qt program."
