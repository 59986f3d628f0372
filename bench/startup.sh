#!/usr/bin/env bash
# Start-up of the whole program beside xpad, a sticky-note program with a tray icon of its own:
# the time from start to the icon being in the tray, and the resident memory a few seconds
# later, idle. All run on one desktop (Xvfb, openbox, trayer), taking turns in each round:
# Vedivad over an empty database, xpad, the smallest Qt tray program (bench/qt_tray.cpp: the
# memory any Qt Widgets tray program starts from), the same after a box of text like Vedivad's
# about box (what any such program that draws text starts from), Vedivad over 1,000
# categories and 100,000 notes, and over 1,000 categories and 1,000,000 notes. Prints the medians of the rounds, the
# ratios to xpad and to Vedivad's own start over an empty database, and where each process's
# resident memory goes (/proc/PID/smaps, by mapping).
#
#   bench/startup.sh [ROUNDS]        (5 by default)
#
# Builds Vedivad in Release in build-bench/ (VEDIVAD_BUILD names another build directory) and
# installs what it needs, xpad too, with scripts/install-deps.sh bench. The databases of
# 100,000 and 1,000,000 notes (about 60 and 600 MB) are generated into the build directory's
# bench-data/ at the first run and used again by later ones.
#
# "In the tray" is when trayer has taken the icon's window AND the program's main thread has
# stopped working (300 ms without CPU time in /proc/PID/schedstat): the tray host takes the
# icon's window as soon as it is asked to, before the program has drawn it or can answer a
# click. Vedivad shows its about box first; the script clicks OK as soon as the box is up, and
# Vedivad's "own" time leaves out the wait between the box showing and its closing at that
# click. The moments are those the X server reported (a watching xev: the box mapped and
# unmapped, the icon's window reparented into the tray) and the last CPU time seen, read every
# 5 ms; the script's own polling for the windows (every 20 ms, a few xdotool runs) only finds
# which window is which.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
build=${VEDIVAD_BUILD:-$root/build-bench}
idle_seconds=3
quiet_us=300000

E2E_ARTIFACTS=$build/e2e-artifacts
source "$root/tests/e2e/lib.sh" "$build/Vedivad" "$build/tools/vedivad-mkdb" startup
source "$root/bench/bench_lib.sh"

OTHER_PID=
trap 'stop_process OTHER_PID; cleanup' EXIT
bench_build qt-tray
data_dir=$build/bench-data
mkdir -p "$data_dir"

# The viewable windows of a class, one "WIDTH HEIGHT" line each.
viewable_windows() {
    local id
    for id in $(xdotool search --class "$1" 2>/dev/null); do
        xwininfo -id "$id" | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} /IsViewable/ {print w, h}'
    done
}

# A program's icon in the tray: a small viewable window of its class; prints its id.
tray_icon_of() {
    local id
    for id in $(xdotool search --class "$1" 2>/dev/null); do
        if xwininfo -id "$id" | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} /IsViewable/ && w <= 48 && h <= 48 {found = 1} END {exit !found}'; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# in_tray VARIABLE CLASS SINCE: waits for the program's icon in the tray, then puts into the
# variable the moment the tray took its window (reparented it away from the root) after SINCE.
in_tray() {
    local seen icon
    poll_until seen tray_icon_of "$2"
    icon=$(tray_icon_of "$2")
    x_event_time "$1" ReparentNotify "$icon" "$3"
}

about_box() { xdotool search --onlyvisible --class Vedivad | head -n 1 | grep .; }

# generate PATH NOTES: 1,000 categories and NOTES notes with bodies of about 500 characters,
# with the sqlite3 tool in one transaction, into a database made by vedivad-mkdb; kept from
# an earlier run when it is there whole.
generate() {
    local path=$1 notes=$2
    if [[ -f $path && ! -e $path-wal ]] && [[ $(sqlite3 -batch "$path" 'SELECT count(*) FROM tblVedivad') == "$notes" ]]; then
        log "using $path"
        return 0
    fi
    log "generating 1,000 categories and $notes notes"
    rm -f "$path" "$path-wal" "$path-shm"
    "$E2E_MKDB" "$path" >/dev/null
    sqlite3 -batch "$path" <<SQL
PRAGMA cache_size=-65536;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO tblCat(Name) SELECT 'Category ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $notes),
words(text) AS (SELECT 'call the plumber about the kitchen sink before friday and ask for a written '
    || 'quote first; buy milk, bread, two lemons and coffee beans on the way home; the meeting '
    || 'with the project team moved to thursday at ten, bring the budget figures and the draft '
    || 'schedule; renew the car insurance, the letter says the end of the month; book the train '
    || 'to the coast for the long weekend, window seats if there are any left; ideas for the '
    || 'garden: raised beds along the fence, tomatoes and beans, a small herb corner near the '
    || 'door; remember the dentist on tuesday morning; send the photos from the wedding to '
    || 'the family; the library books are due next week; back up the laptop before the trip; '
    || 'read the chapter on budgets again and write down three questions for the next class; '
    || 'pay the electricity bill online and keep the receipt in the folder with the others;')
INSERT INTO tblVedivad(CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth)
SELECT 1 + abs(random()) % 1000,
       strftime('%Y-%m-%d %H:%M:%S', '2005-01-01', '+' || (abs(random()) % 315360000) || ' seconds'),
       'Note ' || i, substr(text, 1 + abs(random()) % 400, 500), 0, 0, 2000, 2000
FROM n, words;
COMMIT;
PRAGMA wal_checkpoint(TRUNCATE);
SQL
} >/dev/null

# Figures by "CASE FIGURE", each a list of one value a round.
declare -A results
record() { results["$1 $2"]+=" $3"; }

# record_process CASE PID: the CPU time the process has used (ms), VmRSS and its anonymous
# part (heap and the like, the program's own; the rest is mapped files, mostly shared
# libraries, KiB).
record_process() {
    local part kib
    record "$1" cpu "$(awk -v tick="$(getconf CLK_TCK)" '{print ($14 + $15) * 1000 / tick}' "/proc/$2/stat")"
    record "$1" rss "$(awk '/^VmRSS:/ {print $2}' "/proc/$2/status")"
    record "$1" anon "$(awk '/^RssAnon:/ {print $2}' "/proc/$2/status")"
    while read -r part kib; do
        record "$1" "map-$part" "$kib"
    done < <(memory_parts "$2")
    # Resident KiB by file, the last round's.
    awk '/^[0-9a-f]+-[0-9a-f]+ / {path = (NF >= 6) ? $6 : "[anon]"; sub(/.*\//, "", path)} /^Rss:/ {kib[path] += $2}
         END {for (p in kib) if (kib[p] > 0) print p, kib[p]}' "/proc/$2/smaps" >"$E2E_WORK/files-$1"
}

# memory_parts PID: the resident KiB of the process by kind of mapping, one "KIND KIB" line
# each: Qt's libraries, Qt's plugins, other shared libraries, the program's own file, its heap
# and other anonymous memory, the database file mapped by SQLite and its shared index (-shm),
# fonts and their caches, the rest.
memory_parts() {
    awk '
        /^[0-9a-f]+-[0-9a-f]+ / {
            path = (NF >= 6) ? $6 : ""
            if (path ~ /\/plugins\//) kind = "qtplugins"
            else if (path ~ /libQt6/) kind = "qtlibs"
            else if (path ~ /\.so/) kind = "libs"
            else if (path ~ /Vedivad\.mdb/) kind = "db"
            else if (path ~ /font|\.ttf$|\.otf$|\.pcf/) kind = "fonts"
            else if (path == "" || path ~ /^\[(heap|stack|anon)/) kind = "anon"
            else if (path ~ /\/(Vedivad|qt-tray|xpad)$/) kind = "program"
            else kind = "other"
            next
        }
        /^Rss:/ { kib[kind] += $2 }
        END {
            n = split("qtlibs qtplugins libs program anon db fonts other", kinds, " ")
            for (i = 1; i <= n; i++) print kinds[i], kib[kinds[i]] + 0
        }' "/proc/$1/smaps"
}

# One start of Vedivad over a copy of the database $2, recorded as case $1.
measure_vedivad() {
    local t0 t1 t2 t3 t4 box
    rm -f "$E2E_DB" "$E2E_DB-wal" "$E2E_DB-shm"
    cp "$2" "$E2E_DB"
    sync
    stamp t0
    start_program
    poll_until t1 about_box
    box=$(about_box)
    # The first window mapped since the start is the about box (its window manager's frame).
    x_event_time t1 MapNotify - "$t0"
    # The about box's OK button: 2700, 5700 twips, 1245 x 345.
    watch_cpu "$APP_PID"
    xdotool mousemove --window "$box" $(( (2700 + 1245 / 2) / TWIPS )) $(( (5700 + 345 / 2) / TWIPS )) click 1
    # The click's moment is the box's closing: xdotool returns tens of milliseconds later.
    x_event_time t2 UnmapNotify - "$t1"
    in_tray t3 Vedivad "$t2"
    t4=$t3
    settled t4
    sleep "$idle_seconds"
    program_running || fail "Vedivad ended while idle"
    record "$1" box $(( (t1 - t0) / 1000 ))
    record "$1" after-icon $(( (t3 - t2) / 1000 ))
    record "$1" after-idle $(( (t4 - t2) / 1000 ))
    record "$1" icon $(( (t1 - t0 + t3 - t2) / 1000 ))
    record "$1" idle $(( (t1 - t0 + t4 - t2) / 1000 ))
    record_process "$1" "$APP_PID"
    kill "$APP_PID"
    wait "$APP_PID" || true
    APP_PID=
    # The copy goes now, not at the next start: the file system's work of deleting 600 MB
    # would slow whichever program starts next.
    rm -f "$E2E_DB" "$E2E_DB-wal" "$E2E_DB-shm"
    sync
}

# One start of xpad in a fresh home with a prepared configuration (no new pad, no first-run
# help window, the tray icon on), recorded as case $1.
measure_xpad() {
    local home=$E2E_WORK/xpad-home
    rm -rf "$home"
    mkdir -p "$home/.config/xpad"
    printf '%s\n' 'tray_enabled 1' 'autostart_new_pad 0' 'autostart_display_pads 2' \
        'autostart_wait_systray 1' >"$home/.config/xpad/default-style"
    measure_other "$1" xpad env HOME="$home" XDG_CONFIG_HOME="$home/.config" xpad --no-new
}

# measure_other CASE CLASS COMMAND...: one start of a program other than Vedivad that shows
# only its tray icon (its windows of class CLASS), recorded as case CASE.
measure_other() {
    local t0 t3 t4 case=$1 class=$2
    shift 2
    sync
    stamp t0
    (cd / && exec "$@" >"$E2E_WORK/$class.log" 2>&1) &
    OTHER_PID=$!
    watch_cpu "$OTHER_PID"
    in_tray t3 "$class" "$t0"
    t4=$t3
    settled t4
    sleep "$idle_seconds"
    kill -0 "$OTHER_PID" 2>/dev/null || fail "$class ended while idle"
    viewable_windows "$class" | awk '$1 > 48 {exit 1}' || fail "$class showed a window besides its icon"
    record "$case" icon $(( (t3 - t0) / 1000 ))
    record "$case" idle $(( (t4 - t0) / 1000 ))
    record_process "$case" "$OTHER_PID"
    stop_process OTHER_PID
}

figure() { median "${results["$1 $2"]}"; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

start_desktop
watch_x_events
# No session bus for any program: all use the XEmbed tray protocol that trayer speaks, and
# none tries to start a bus of its own.
export DBUS_SESSION_BUS_ADDRESS=disabled:
install_program
cp "$E2E_DB" "$E2E_WORK/empty.mdb"
generate "$data_dir/notes-100000.mdb" 100000
generate "$data_dir/notes-1000000.mdb" 1000000

# A start of each first, not counted: the first GTK program on a display also loads the GL
# libraries to choose its visuals and leaves the choice on the root window for the next
# ones, as on a desktop where other programs have run; and the files come into the cache.
cases="empty xpad qt-tray qt-box large huge"
measure_vedivad warm-up "$data_dir/notes-100000.mdb"
measure_xpad warm-up
for round in $(seq "$rounds"); do
    measure_vedivad empty "$E2E_WORK/empty.mdb"
    measure_xpad xpad
    measure_other qt-tray qt-tray "$build/bench/qt-tray"
    measure_other qt-box qt-tray "$build/bench/qt-tray" --about
    measure_vedivad large "$data_dir/notes-100000.mdb"
    measure_vedivad huge "$data_dir/notes-1000000.mdb"
    log "round $round:" $(for c in $cases; do
        printf '%s %s ms %s KiB; ' "$c" "${results["$c idle"]##* }" "${results["$c rss"]##* }"; done)
done

label() {
    case $1 in
    empty) echo "Vedivad, empty" ;;
    xpad) echo "xpad (no pads)" ;;
    qt-tray) echo "Qt tray, minimal" ;;
    qt-box) echo "Qt tray after a box" ;;
    large) echo "Vedivad, 1,000 / 100,000" ;;
    huge) echo "Vedivad, 1,000 / 1,000,000" ;;
    esac
}
format='%-26s %6s %7s %7s %7s %6s %7s %6s %7s %6s %7s %6s %8s %6s\n'
echo
echo "Start to icon in the tray, and the process ${idle_seconds} s later: medians of $rounds rounds."
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); Xvfb + openbox + trayer; databases $(( $(stat -c %s "$data_dir/notes-100000.mdb") / 1048576 )) and $(( $(stat -c %s "$data_dir/notes-1000000.mdb") / 1048576 )) MiB."
echo "Vedivad's own time: start to about box, plus OK clicked (the box closing) to the icon in the tray (icon) and to the program idle (idle)."
printf "$format" "" "to box" "OK>icon" "OK>idle" "icon ms" "x xpad" "idle ms" "x xpad" "x empty" "CPU ms" "RSS MiB" "x xpad" "anon MiB" "x xpad"
for c in xpad qt-tray qt-box empty large huge; do
    if [[ $c == xpad || $c == qt-* ]]; then box=- after_icon=- after_idle=- idle_empty=-; else
        box=$(figure $c box) after_icon=$(figure $c after-icon) after_idle=$(figure $c after-idle)
        idle_empty=$(ratio "$(figure $c idle)" "$(figure empty idle)")
    fi
    printf "$format" "$(label $c)" "$box" "$after_icon" "$after_idle" \
        "$(figure $c icon)" "$(ratio "$(figure $c icon)" "$(figure xpad icon)")" \
        "$(figure $c idle)" "$(ratio "$(figure $c idle)" "$(figure xpad idle)")" "$idle_empty" \
        "$(figure $c cpu)" "$(mib "$(figure $c rss)")" "$(ratio "$(figure $c rss)" "$(figure xpad rss)")" \
        "$(mib "$(figure $c anon)")" "$(ratio "$(figure $c anon)" "$(figure xpad anon)")"
done
echo
echo "Where the resident memory goes (MiB, medians; heap: heap and other anonymous memory; db: the database file and its index mapped by SQLite):"
parts="qtlibs qtplugins libs program anon db fonts other"
format='%-26s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n'
printf "$format" "" "Qt libs" "plugins" "libs" "program" "heap" "db" "fonts" "other" "RSS"
for c in xpad qt-tray qt-box empty large huge; do
    printf "$format" "$(label $c)" $(for part in $parts; do mib "$(figure $c "map-$part")"; echo; done) "$(mib "$(figure $c rss)")"
done
echo
# differences CASE VEDIVAD_CASE: the files whose resident part differs most between the two.
differences() {
    echo "The files whose resident part differs most between $(label "$2") and $(label "$1") (KiB, last round):"
    join -a1 -a2 -e0 -o 0,1.2,2.2 <(sort "$E2E_WORK/files-$1") <(sort "$E2E_WORK/files-$2") |
        awk '{d = $3 - $2; print (d < 0 ? -d : d), $0}' | sort -rn | head -n 15 |
        awk '{printf "  %-60s %8s %8s %+8d\n", $2, $3, $4, $4 - $3}'
    echo "  (file, $1, Vedivad, difference; [anon] is the heap and other anonymous memory)"
}
differences qt-tray large
differences qt-box empty
echo "Goals: time to the tray under 0.50 x xpad's and 1.20 x Vedivad's own empty start; resident memory (RSS) under 0.80 x xpad's when empty, 1.00 x at 100,000 notes."
