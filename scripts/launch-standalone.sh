#!/usr/bin/env bash
# Starts the built standalone program: launch-standalone.sh <program> [arguments]. Without a display
# it gets a virtual one. Ctrl+C, SIGTERM and SIGHUP end the program as its close button does:
# settings saved, exit status 0.
set -uo pipefail
program=$1
shift

if [ -n "${DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/glanzwerk-display.XXXXXX")" || exit 1
program_pid=""

source "$(dirname "$0")/virtual-display.sh"
trap 'stop_virtual_display; rm -rf "$work"' EXIT

# Before the program runs there is nothing to save: a signal just ends the script (and the server).
for signal in TERM INT HUP; do
    trap "exit 1" "$signal"
done

# The X server and the program each run in a session of their own, out of reach of Ctrl+C to this
# script's group: the server must outlive the program's saving, and the program hears each signal
# once, from this script.
start_virtual_display "$work" 1280x800x24 setsid || exit 1

DISPLAY="$virtual_display" setsid "$program" "$@" &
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
