#!/usr/bin/env bash
# Starts the built standalone program: launch-standalone.sh <program> [arguments]. Without a display,
# or with one that cannot be opened (a stale DISPLAY in tmux or an old ssh session), it gets a
# virtual one of its own. Ctrl+C, SIGTERM and SIGHUP end the program as its close button does:
# settings saved, exit status 0. However this script ends, kill -9 included, the program ends with
# it the same way, and the virtual display ends with the program, however that ends.
set -uo pipefail
program=$1
shift

if [ -n "${DISPLAY:-}" ]; then
    # Without xdpyinfo (x11-utils) the display is taken as it is.
    if ! command -v xdpyinfo >/dev/null 2>&1 || xdpyinfo >/dev/null 2>&1; then
        exec "$program" "$@"
    fi
    echo "Die Anzeige »$DISPLAY« (DISPLAY) antwortet nicht: Glanzwerk startet auf einer eigenen virtuellen Anzeige." >&2
fi

# Large enough for the window with its title bar (1108 × 824) on the most common screen size.
geometry=1920x1080x24

# The program runs in a session of its own, out of reach of Ctrl+C to this script's group: it hears
# each signal once, from this script. Its parent-death signal is the same SIGTERM should this script
# end without passing one on. The same process first starts the X server as its own child (scripts/
# virtual-display.sh), so the server outlives the program's saving and never the program.
setsid setpriv --pdeathsig TERM \
    bash -c 'source "$1"; shift; exec_on_virtual_display "$@"' \
    launch "$(dirname "$0")/virtual-display.sh" "$geometry" "$program" "$@" &
program_pid=$!

for signal in TERM INT HUP; do
    trap "kill -s $signal $program_pid 2>/dev/null" "$signal"
done

# A trapped signal interrupts wait while the program is still closing: wait again.
while :; do
    status=0
    wait "$program_pid" || status=$?
    kill -0 "$program_pid" 2>/dev/null || break
done
exit "$status"
