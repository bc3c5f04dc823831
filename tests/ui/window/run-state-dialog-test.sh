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

# A failure leaves a picture of the screen beside the test's others.
fail() {
    echo "FEHLER: $*" >&2
    mkdir -p "$shots" && scrot -o "$shots/standalone-state-save-failure.png" 2>/dev/null || true
    exit 1
}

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
HOME="$home" GLANZWERK_KI_BRUECKE=1 "$standalone" >/dev/null 2>&1 &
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

# The plug-in runs once the AI bridge has announced it: by then the window answers clicks.
announced() { [ -n "$(find "$home/.config/Brannvik Audio/Glanzwerk/Bruecke" -name '*.json' 2>/dev/null)" ]; }
wait_until "die KI-Brücke hat das Programm angekündigt" announced

# The window's title bar holds "Optionen" at (8, 6), 60 wide; its menu opens on the press and is
# a window of its own.
menu_window() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$window" | head -n 1; }
menu_open() { [ -n "$(menu_window)" ]; }
xdotool mousemove --sync --window "$window" 30 14 click 1
wait_until "das Menü ist offen" menu_open

# Its second entry, after the audio settings and a separator: four entries and two separators, so
# its middle lies at 40 % of the menu's height. A fresh menu ignores clicks for a moment, so the
# click is repeated for as long as the menu stays open.
eval "$(xdotool getwindowgeometry --shell "$(menu_window)")"
xdotool mousemove --sync $((X + WIDTH / 3)) $((Y + HEIGHT * 40 / 100))
chose_entry() {
    menu_open || return 0
    xdotool click 1
    ! menu_open
}
wait_until "das Menü ist zu" chose_entry

# The dialog lies in the middle of the window; its empty list (the home folder holds nothing to
# show) is one dark colour around the middle, which the editor under it never is at all five points.
eval "$(xdotool getwindowgeometry --shell "$window")"
list_colour=040c1e
# Prints the indices of the pixels of a screen line (x,y,width,height with width or height 1) that
# have the list's colour.
list_pixels_on() {
    local file="$scratch/line.ppm" count
    scrot -o -a "$1" "$file"
    count=$(( $(echo "$1" | cut -d, -f3) * $(echo "$1" | cut -d, -f4) ))
    tail -c $((count * 3)) "$file" | od -An -v -tx1 | tr -s ' \n' '\n' | grep -v '^$' | paste -d '' - - - \
        | grep -n "^$list_colour\$" | cut -d: -f1
}
dialog_open() {
    local cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
    for offset in "0 0" "-200 -60" "200 -60" "-200 60" "200 60"; do
        set -- $offset
        [ -n "$(list_pixels_on "$((cx + $1)),$((cy + $2)),1,1")" ] || return 1
    done
}
wait_until "der Dialog ist offen" dialog_open
mkdir -p "$shots"
scrot -o -a "$X,$Y,$WIDTH,$HEIGHT" "$shots/standalone-state-save-dialog.png"

# "Speichern" sits 74 pixels below the list and 173 left of its right edge (the dialog's layout): a
# click saves under the suggested name. The list's edges end the run of its colour from the middle.
run_from_start() { awk '$1 != NR { exit } { last = $1 } END { print last + 0 }'; }
list_right=$((X + WIDTH / 2 + $(list_pixels_on "$((X + WIDTH / 2)),$((Y + HEIGHT / 2)),$((WIDTH / 2)),1" | run_from_start) - 1))
list_bottom=$((Y + HEIGHT / 2 + $(list_pixels_on "$((X + WIDTH / 2)),$((Y + HEIGHT / 2)),1,$((HEIGHT / 2))" | run_from_start) - 1))
xdotool mousemove --sync $((list_right - 173)) $((list_bottom + 74))
saved="$home/Glanzwerk-Zustand.glanzwerk"
# On a busy machine a click on the freshly opened window may come to nothing, as on the menu above:
# it is repeated for as long as the dialog stays open. A click that took closes the dialog at once
# (the state is written afterwards, on a worker), so no click ever lands on the editor beneath.
saved_state() {
    [ -s "$saved" ] && return 0
    if dialog_open; then xdotool click 1; fi
    return 1
}
wait_until "der Zustand liegt in $saved" saved_state

[ -z "$(find "$home" -maxdepth 1 -name Documents)" ] || fail "ein Ordner oder eine Datei »Documents« entstand"
echo "ok: gespeichert als $(basename "$saved"), $(stat -c %s "$saved") Bytes"
