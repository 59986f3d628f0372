#!/usr/bin/env bash
# A StatusNotifierItem tray that starts after the program, which found no notification area:
# the icon registers with it once it is there, and again when the tray starts once more.
source "$(dirname "$0")/lib.sh" "$1" "$2" sni_later

host=$(dirname "$0")/sni_host.py
start_desktop none
start_session_bus
install_program
export XDG_RUNTIME_DIR=$E2E_WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_program
dismiss_about_box
screenshot "$E2E_WORK/before-box.png"
E2E_WAIT=20 await_box "$E2E_WORK/before-box.png" "the box that tells of no notification area"
answer_box "$BOX"

# start_tray N: the tests' own tray (its watcher and host) on the session bus, its log host-N.log.
start_tray() {
    "$host" serve >"$E2E_WORK/host-$1.log" 2>&1 &
    E2E_PIDS+=($!)
    TRAY=$!
    wait_for "the tray's watcher and host" grep -qx ready "$E2E_WORK/host-$1.log"
}
start_tray 1
E2E_WAIT=5 wait_for "the icon to register with the tray started later" sh -c "'$host' items | grep -q ."
log "the icon registered with a tray started after the program: $("$host" items)"
kill "$TRAY"
wait "$TRAY" 2>/dev/null || true
start_tray 2
E2E_WAIT=5 wait_for "the icon to register with the tray started again" sh -c "'$host' items | grep -q ."
log "and again with the tray started once more"
program_running || fail "the program ended"
pass
