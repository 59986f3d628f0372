# Shared by the desktop benchmarks (startup.sh, windows.sh), sourced after tests/e2e/lib.sh:
# time stamps and pauses that start no process, waiting for a state, for a process to go idle,
# and the medians and ratios they print.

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

# settled VARIABLE PID: waits until the process's main thread has had no CPU time for
# quiet_us, then puts into the variable the last moment it was seen working (or the moment
# the watch began, if it did not work at all).
settled() {
    local -n last=$1
    local pid=$2 ran seen=-1 now start
    stamp start
    last=$start
    while :; do
        read -r ran _ <"/proc/$pid/schedstat" || fail "the process $pid ended"
        stamp now
        if [[ $ran != "$seen" ]]; then
            seen=$ran
            last=$now
        elif (( now - last >= quiet_us )); then
            return 0
        fi
        (( now - start < 60000000 )) || fail "the process $pid never went idle"
        pause 0.005
    done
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
