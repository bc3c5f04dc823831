#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the real standalone program as its close button does: the plug-in
# state saved into the settings file, the AI bridge's announcement removed, exit status 0. Each case
# starts the program with a HOME of its own, once straight on the display this script runs under,
# and once through the start script without a display, where Ctrl+C reaches its whole process group.
# Through the start script, too: the whole window lies on its virtual display (a screenshot shows
# it), kill -9 of the script ends the program the same way, and the display ends with the program
# however that ends.
#   run-signal-test.sh <Glanzwerk standalone program> <launch-standalone.sh> <screenshot folder>
set -euo pipefail

standalone=$1
launcher=$2
shots=$3
watchdog_s=120

fail() { echo "FEHLER: $*" >&2; exit 1; }

[ -n "${DISPLAY:-}" ] || fail "kein X-Display (run-with-display.sh)"
command -v xdotool >/dev/null || fail "xdotool fehlt: scripts/install-deps.sh installiert es"

scratch=$(mktemp -d)
started=()
# After a failure: ends whatever still runs with one of this test's HOME folders, the start script's
# X server and program included, so that nothing outlives the test.
cleanup() {
    for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    for environ in /proc/[0-9]*/environ; do
        if tr '\0' '\n' < "$environ" 2>/dev/null | grep -q "^HOME=$scratch/"; then
            pid=${environ#/proc/}
            kill -KILL "${pid%/environ}" 2>/dev/null || true
        fi
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

announcements() { find "$1/.config/Brannvik Audio/Glanzwerk/Bruecke" -name '*.json' 2>/dev/null; }

# Polls for the bridge's announcement, which the program writes once its plug-in runs.
wait_for_announcement() {
    local home=$1 pid=$2 deadline=$((SECONDS + watchdog_s))
    until [ -n "$(announcements "$home")" ]; do
        kill -0 "$pid" 2>/dev/null || fail "das Programm endete vor seiner Ankündigung"
        [ $SECONDS -lt $deadline ] || fail "keine Ankündigung nach ${watchdog_s} s"
        sleep 0.1
    done
}

# Waits for the program's end and returns its status; the watchdog only stops a program that never
# ends. tail ends together with the program, so nothing outlives the wait.
wait_for_end() {
    local pid=$1
    timeout "$watchdog_s" tail --pid="$pid" -s 0.1 -f /dev/null || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid"
}

expect_closed_properly() {
    local what=$1 home=$2 status=$3
    [ "$status" -eq 0 ] || fail "$what: Exit-Status $status statt 0"
    grep -q 'name="filterState"' "$home/.config/Glanzwerk.settings" 2>/dev/null \
        || fail "$what: Einstellungen nicht gespeichert"
    [ -z "$(announcements "$home")" ] || fail "$what: Ankündigung der KI-Brücke blieb liegen"
    echo "ok: $what"
}

# The program itself, on this display, gets each signal; started with & it ignores SIGINT from the
# start, and under nohup SIGHUP as well: both end it all the same.
for case in TERM INT HUP nohup-HUP; do
    signal=${case#nohup-}
    starter=()
    [ "$case" = "$signal" ] || starter=(nohup)
    home="$scratch/direct-$case"
    mkdir -p "$home"
    HOME="$home" GLANZWERK_KI_BRUECKE=1 "${starter[@]}" "$standalone" >/dev/null &
    pid=$!
    started+=("$pid")
    wait_for_announcement "$home" "$pid"
    timeout "$watchdog_s" xdotool search --sync --onlyvisible --name '^Glanzwerk$' >/dev/null \
        || fail "SIG$signal: kein Fenster"
    kill -s "$signal" "$pid"
    status=0
    wait_for_end "$pid" || status=$?
    expect_closed_properly "SIG$signal an das Programm${starter:+ unter nohup}" "$home" "$status"
done

# Starts the start script without a display, in a process group of its own as a terminal runs it,
# with the given HOME; sets pid.
start_through_launcher() {
    local home=$1
    mkdir -p "$home"
    # A command started with & ignores SIGINT, which a shell then cannot trap; a terminal's does not.
    env -u DISPLAY HOME="$home" GLANZWERK_KI_BRUECKE=1 setsid env --default-signal=INT "$launcher" "$standalone" >/dev/null &
    pid=$!
    started+=("$pid")
}

# Ctrl+C goes to the whole group, SIGTERM and SIGHUP to the script alone.
for signal in INT TERM HUP; do
    home="$scratch/launcher-$signal"
    start_through_launcher "$home"
    wait_for_announcement "$home" "$pid"
    if [ "$signal" = INT ]; then
        kill -s INT -- "-$pid"
    else
        kill -s "$signal" "$pid"
    fi
    status=0
    wait_for_end "$pid" || status=$?
    expect_closed_properly "SIG$signal an das Startskript" "$home" "$status"
done

# Starts the start script with the given HOME and waits for its program; sets pid, program (the
# script's only child, once announced) and server (that program's X server).
start_through_launcher_and_find_program() {
    local home=$1
    start_through_launcher "$home"
    wait_for_announcement "$home" "$pid"
    program=$(pgrep -P "$pid")
    server=$(pgrep -P "$program" -x Xvfb)
    [ -n "$server" ] || fail "kein X-Server unter dem Programm $program"
}
display_of() { tr '\0' '\n' < "/proc/$1/environ" | sed -n 's/^DISPLAY=//p'; }

# Waits until a process that is not this shell's child has ended (a watchdog only stops the wait).
wait_for_gone() {
    local what=$1 pid=$2
    timeout "$watchdog_s" tail --pid="$pid" -s 0.1 -f /dev/null || fail "$what läuft nach ${watchdog_s} s noch"
}

# kill -9 of the start script: the program closes as by SIGTERM, then its display ends. On the way,
# the window lies wholly on the start script's display.
home="$scratch/launcher-KILL"
start_through_launcher_and_find_program "$home"
display=$(display_of "$program")
window=$(DISPLAY=$display timeout "$watchdog_s" xdotool search --sync --onlyvisible --name '^Glanzwerk$' | head -n 1) \
    || fail "kein Fenster auf dem Display des Startskripts"
eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$window")"
read -r screen_width screen_height < <(DISPLAY=$display xdotool getdisplaygeometry)
if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt "$screen_width" ] || [ $((Y + HEIGHT)) -gt "$screen_height" ]; then
    fail "Fenster ${WIDTH}×${HEIGHT} bei ($X, $Y) ragt über das Display ${screen_width}×${screen_height}"
fi
mkdir -p "$shots"
DISPLAY=$display scrot -o "$shots/start-script-window.png"
echo "ok: Fenster ${WIDTH}×${HEIGHT} bei ($X, $Y) ganz auf dem Display ${screen_width}×${screen_height}"

kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
wait_for_gone "das Programm nach kill -9 des Startskripts" "$program"
# The program is not this shell's child: its status shows only in what it left behind.
expect_closed_properly "kill -9 an das Startskript" "$home" 0
wait_for_gone "der X-Server nach dem Programm" "$server"
echo "ok: X-Server endete mit dem Programm"

# kill -9 of the program: the start script ends, and so does the display.
home="$scratch/launcher-program-KILL"
start_through_launcher_and_find_program "$home"
kill -KILL "$program"
status=0
wait_for_end "$pid" || status=$?
[ "$status" -eq 137 ] || fail "Startskript nach kill -9 des Programms: Status $status statt 137"
wait_for_gone "der X-Server nach kill -9 des Programms" "$server"
echo "ok: kill -9 an das Programm beendet Startskript und X-Server"
