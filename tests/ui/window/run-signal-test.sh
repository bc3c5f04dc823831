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

source "$(dirname "$0")/standalone-helpers.sh"

[ -n "${DISPLAY:-}" ] || fail "kein X-Display (run-with-display.sh)"
command -v xdotool >/dev/null || fail "xdotool fehlt: scripts/install-deps.sh installiert es"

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

# Waits until a process that is not this shell's child has ended (a watchdog only stops the wait).
wait_for_gone() {
    local what=$1 pid=$2
    timeout "$watchdog_s" tail --pid="$pid" -s 0.1 -f /dev/null || fail "$what läuft nach ${watchdog_s} s noch"
}

# kill -9 of the start script: the program closes as by SIGTERM, then its display ends. On the way,
# the window lies wholly on the start script's display.
home="$scratch/launcher-KILL"
start_through_launcher_and_find_program "$home"
expect_whole_window_on "$(display_of "$program")" "$shots/start-script-window.png"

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
