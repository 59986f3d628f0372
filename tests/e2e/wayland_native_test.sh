#!/usr/bin/env bash
# The program on Qt's native Wayland platform, under mutter headless with the tests' own
# StatusNotifierItem tray: forced by the user (QT_QPA_PLATFORM=wayland), or, with E2E_WM=noxwayland,
# chosen by the program in a session without XWayland (mutter --no-x11, no DISPLAY). The program
# cannot know where its windows are, so Hide all and Exit leave every stored place and size as
# it was. Keys reach its native windows through mutter's RemoteDesktop (tests/e2e/gnome_input.py).
source "$(dirname "$0")/lib.sh" "$1" "$2" wayland_native
[[ ${E2E_WM:-} == noxwayland ]] && without_xwayland=(--no-x11) || without_xwayland=()

command -v mutter >/dev/null || { log "SKIP: mutter is not installed"; exit 77; }
compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so" >/dev/null \
    || { log "SKIP: Qt's Wayland platform (qt6-wayland) is not installed"; exit 77; }

install_program
work=$(add_category Work)
add_note "$work" "First note" "one" 1500 1500 2400 3000 >/dev/null
add_note "$work" "Second note" "two" 4500 6000 2000 2600 >/dev/null
places() { sql "SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad ORDER BY UniqueID"; }
export XDG_RUNTIME_DIR=$E2E_WORK/runtime HOME=$E2E_WORK/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY

start_sni_tray
mutter --wayland --headless --virtual-monitor 1280x800 "${without_xwayland[@]}" >"$E2E_WORK/mutter.log" 2>&1 &
E2E_PIDS+=($!)
E2E_WAIT=20 wait_for "mutter" test -S "$XDG_RUNTIME_DIR/wayland-0"
export WAYLAND_DISPLAY=wayland-0

start_remote_input

stored=$(places)
# As the user sets it: for every start, the commands' too.
(( ${#without_xwayland[@]} )) || export QT_QPA_PLATFORM=wayland
start_program
# The about box has the focus: from its text to its OK (Tab), pressed (space).
for attempt in $(seq 20); do
    sleep 0.5
    remote_input key 0xff09
    remote_input key 0x20
    "$SNI_HOST" items | grep -q . && break
done
await_tray_icon
log "on ${QT_QPA_PLATFORM:+QT_QPA_PLATFORM=}${QT_QPA_PLATFORM:-Wayland without XWayland}: the about box was answered and the icon registered"

"$E2E_APP/Vedivad" --category Work || fail "--category ended with status $?"
sleep 1
"$E2E_APP/Vedivad" --hide-all || fail "--hide-all ended with status $?"
"$E2E_APP/Vedivad" --category Work || fail "--category ended with status $?"
sleep 1
remote_input key 0x78   # an x into the note that has the focus: the windows are really there
"$E2E_APP/Vedivad" --exit || fail "--exit ended with status $?"
program_ended || fail "--exit left the program running"
(( STATUS == 0 )) || fail "--exit ended the program with status $STATUS"
[[ $(places) == "$stored" ]] || fail "places stored from positions the program cannot know: $(places | tr '\n' ' '), not $(echo "$stored" | tr '\n' ' ')"
[[ $(sql "SELECT count(*) FROM tblVedivad WHERE Body LIKE '%x%'") == 1 ]] \
    || fail "no note took the key typed into it: $(sql 'SELECT Body FROM tblVedivad' | tr '\n' ' ')"
log "Hide all and Exit left every stored place and size as it was; the note typed into was saved"
pass
