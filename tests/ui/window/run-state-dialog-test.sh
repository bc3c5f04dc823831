#!/usr/bin/env bash
# The real standalone window's options menu, "Aktuellen Zustand speichern …", in a HOME without a
# documents folder: the program's own dialog opens inside the window with the name
# "Glanzwerk-Zustand.glanzwerk" in the home folder, and Return saves the state there. A screenshot
# shows the dialog.
#   run-state-dialog-test.sh <Glanzwerk standalone program> <screenshot folder>
set -euo pipefail

standalone=$1
shots=$2
watchdog_s=120

fail() { echo "FEHLER: $*" >&2; exit 1; }

[ -n "${DISPLAY:-}" ] || fail "kein X-Display (run-with-display.sh)"
for tool in xdotool scrot; do
    command -v "$tool" >/dev/null || fail "$tool fehlt: scripts/install-deps.sh installiert es"
done

scratch=$(mktemp -d)
pid=
cleanup() {
    [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

home="$scratch/home"
mkdir -p "$home"
HOME="$home" "$standalone" >/dev/null 2>&1 &
pid=$!

window=$(timeout "$watchdog_s" xdotool search --sync --onlyvisible --name '^Glanzwerk$' | head -n 1) || fail "kein Fenster"

# Polls until the condition (a command) holds; the watchdog only ends a wait that never ends.
wait_until() {
    local what=$1 deadline=$((SECONDS + watchdog_s))
    shift
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || fail "das Programm endete: $what"
        [ $SECONDS -lt $deadline ] || fail "nach ${watchdog_s} s nicht: $what"
        sleep 0.2
    done
}

# The window's title bar holds "Optionen" at (8, 6), 60 wide; its menu opens on the press and is
# a window of its own.
windows_of_program() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
before=$(windows_of_program)
menu_open() { [ "$(windows_of_program)" -gt "$before" ]; }
xdotool mousemove --sync --window "$window" 30 14 click 1
wait_until "das Menü ist offen" menu_open

# Its second entry, after the audio settings and a separator.
xdotool key --clearmodifiers Down Down Return
menu_closed() { ! menu_open; }
wait_until "das Menü ist zu" menu_closed

# The dialog lies in the middle of the window; its empty list (the home folder holds nothing to
# show) is one dark colour around the middle, which the editor under it never is at all five points.
eval "$(xdotool getwindowgeometry --shell "$window")"
pixel_is_list() {
    local file="$scratch/pixel.ppm"
    scrot -o -a "$1,$2,1,1" "$file"
    [ "$(tail -c 3 "$file" | od -An -tx1 | tr -d ' \n')" = "040c1e" ]
}
dialog_open() {
    local cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2 + 13))
    for offset in "0 0" "-200 -60" "200 -60" "-200 60" "200 60"; do
        set -- $offset
        pixel_is_list $((cx + $1)) $((cy + $2)) || return 1
    done
}
wait_until "der Dialog ist offen" dialog_open
mkdir -p "$shots"
scrot -o -a "$X,$Y,$WIDTH,$HEIGHT" "$shots/standalone-state-save-dialog.png"

# The name field has the keyboard focus and holds the suggested name: Return saves under it.
saved="$home/Glanzwerk-Zustand.glanzwerk"
xdotool key --window "$window" Return
saved_state() { [ -s "$saved" ]; }
wait_until "der Zustand liegt in $saved" saved_state

[ -z "$(find "$home" -maxdepth 1 -name Documents)" ] || fail "ein Ordner oder eine Datei »Documents« entstand"
echo "ok: gespeichert als $(basename "$saved"), $(stat -c %s "$saved") Bytes"
