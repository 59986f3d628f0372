# Shared by the desktop benchmarks (startup.sh, windows.sh), sourced after tests/e2e/lib.sh:
# their build, time stamps and pauses that start no process, waiting for a state, for a
# process to go idle and for what the X server reports, and the medians and ratios they print.

# bench_build TARGET...: installs what the desktop benchmarks need (scripts/install-deps.sh
# bench) and builds Vedivad, vedivad-mkdb and the targets in Release in $build.
bench_build() {
    "$root/scripts/install-deps.sh" bench
    [[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target vedivad vedivad-mkdb "$@" >/dev/null
}

# Microseconds since the epoch into the variable named $1, and a pause of $1 seconds: both
# without starting a process, so that watching costs the machine little.
stamp() { printf -v "$1" '%s' "${EPOCHREALTIME/./}"; }
mkfifo "$E2E_WORK/never"
exec {never_fd}<>"$E2E_WORK/never"
pause() { read -r -t "$1" -u "$never_fd" _ || true; }

# poll_until VARIABLE COMMAND...: runs the command every 20 ms until it succeeds (60 s at
# most), then stamps the variable.
poll_until() {
    local var=$1
    shift
    for _ in $(seq 3000); do
        if "$@" >/dev/null 2>&1; then
            stamp "$var"
            return 0
        fi
        pause 0.02
    done
    fail "timed out waiting for: $*"
}

# watch_cpu PID: from now on, in the background, notes the last moment the process's main
# thread was seen working (its CPU time in /proc/PID/schedstat, read every 5 ms; the watch's
# first reading counts as working), for settled.
watch_cpu() {
    CPU_WATCH_FILE=$E2E_WORK/last-work
    : >"$CPU_WATCH_FILE"
    (
        ran= seen=-1 now=
        while read -r ran _ <"/proc/$1/schedstat"; do
            if [[ $ran != "$seen" ]]; then
                seen=$ran
                stamp now
                echo "$now" >"$CPU_WATCH_FILE"
            fi
            pause 0.005
        done 2>/dev/null
    ) &
    CPU_WATCH_PID=$!
}

# settled VARIABLE: waits until the watched process has had no CPU time for quiet_us, ends the
# watch, and makes the variable (a moment) the last moment the process was seen working if
# that is later.
settled() {
    local -n moment=$1
    local last= now start
    stamp start
    while :; do
        read -r last <"$CPU_WATCH_FILE" || true
        stamp now
        [[ -n $last ]] && (( now - last >= quiet_us )) && break
        (( now - start < 60000000 )) || fail "the process never went idle"
        pause 0.005
    done
    stop_process CPU_WATCH_PID
    (( last <= moment )) || moment=$last
}

# watch_x_events: from now on, in the background, notes each window mapped, unmapped or
# reparented as a child of the root window (a top-level window shown or hidden, or one leaving
# the root for the tray), with the moment the X server reported it, for x_event_time.
watch_x_events() {
    X_EVENTS=$E2E_WORK/x-events
    : >"$X_EVENTS"
    stdbuf -oL xev -root -event substructure 2>/dev/null | {
        kind= when= line=
        while read -r line; do
            case $line in
            MapNotify* | UnmapNotify* | ReparentNotify*)
                kind=${line%% *}
                stamp when
                ;;
            event*)
                # The event's second line names the window: "event 0x..., window 0x..., ..."
                if [[ -n $kind && $line =~ window\ (0x[0-9a-f]+) ]]; then
                    echo "$when $kind $((BASH_REMATCH[1]))"
                fi
                kind=
                ;;
            esac
        done >>"$X_EVENTS"
    } &
    E2E_PIDS+=($!)
}

# x_event_time VARIABLE KIND WINDOW SINCE: the moment of the first KIND event (MapNotify,
# UnmapNotify or ReparentNotify) at or after the moment SINCE, of the window WINDOW (its decimal id; - for
# any window), into the variable. The event comes before the state the caller saw; its line
# is waited for up to a second.
x_event_time() {
    local -n moment=$1
    local found
    for _ in $(seq 100); do
        found=$(awk -v kind="$2" -v window="$3" -v since="$4" \
            '$1 >= since && $2 == kind && (window == "-" || $3 == window) {print $1; exit}' "$X_EVENTS")
        if [[ -n $found ]]; then
            moment=$found
            return 0
        fi
        pause 0.01
    done
    fail "no $2 event of window $3 since $4 was seen; the last ones: $(tail -n 4 "$X_EVENTS" | tr '\n' ';')"
}

# stop_process VARIABLE: ends the process whose pid the variable holds, if any, and empties it.
stop_process() {
    local -n pid=$1
    [[ -n $pid ]] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}

median() { printf '%s\n' $1 | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
