#!/usr/bin/env bash
# Without a display that answers, the real standalone program says so in German, naming the display
# and what to do instead, and ends with status 1 before it writes anything (no settings file): once
# without DISPLAY, once with DISPLAY naming a display no server serves. Its start script, given such
# a DISPLAY, shows the whole window on a virtual display of its own (a screenshot shows it), and the
# program closes there as usual.
#   run-display-test.sh <Glanzwerk standalone program> <launch-standalone.sh> <screenshot folder>
set -euo pipefail

standalone=$1
launcher=$2
shots=$3
watchdog_s=120

source "$(dirname "$0")/standalone-helpers.sh"

for tool in xdotool xdpyinfo scrot; do
    command -v "$tool" >/dev/null || fail "$tool fehlt: scripts/install-deps.sh installiert es"
done

# A display no server serves: neither its socket nor its lock file is there. Virtual displays take
# the lowest free numbers, far below these.
dead=""
for number in $(seq 90 400); do
    if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
        dead=":$number"
        break
    fi
done
[ -n "$dead" ] || fail "keine freie Displaynummer"
! DISPLAY=$dead xdpyinfo >/dev/null 2>&1 || fail "$dead antwortet doch"

# name | DISPLAY ("" for none) | what the message says
cases=(
    "ohne DISPLAY||DISPLAY ist nicht gesetzt"
    "DISPLAY=$dead ohne Server|$dead|Glanzwerk kann die Anzeige »$dead« (DISPLAY) nicht öffnen"
)
index=0
for case in "${cases[@]}"; do
    IFS='|' read -r what display expected <<<"$case"
    index=$((index + 1))
    home="$scratch/refused-$index"
    mkdir -p "$home"
    display_setting=(-u DISPLAY)
    [ -z "$display" ] || display_setting=(DISPLAY="$display")
    status=0
    env "${display_setting[@]}" HOME="$home" timeout "$watchdog_s" "$standalone" >"$home.out" 2>"$home.err" || status=$?
    [ "$status" -eq 1 ] || fail "$what: Exit-Status $status statt 1: $(cat "$home.err")"
    grep -qF "$expected" "$home.err" || fail "$what: Meldung ohne »$expected«: $(cat "$home.err")"
    grep -qF "xvfb-run Glanzwerk" "$home.err" || fail "$what: Meldung sagt nicht, was zu tun ist: $(cat "$home.err")"
    [ ! -e "$home/.config/Glanzwerk.settings" ] || fail "$what: Einstellungen geschrieben"
    echo "ok: $what: Status 1, $(cat "$home.err")"
done

# The start script with that DISPLAY: the program runs on the script's own display.
home="$scratch/launcher-dead-display"
start_through_launcher_and_find_program "$home" "$dead"
own=$(display_of "$program")
[ -n "$own" ] && [ "$own" != "$dead" ] || fail "das Programm läuft auf »$own« statt auf einer eigenen Anzeige"
expect_whole_window_on "$own" "$shots/start-script-unreachable-display.png"
kill -s TERM "$pid"
status=0
wait_for_end "$pid" || status=$?
expect_closed_properly "Startskript mit DISPLAY=$dead" "$home" "$status"
