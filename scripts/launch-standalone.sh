#!/usr/bin/env bash
# Starts the built standalone program: launch-standalone.sh <program> [arguments]. Without a display
# it gets a virtual one. Ctrl+C, SIGTERM and SIGHUP end the program as its close button does:
# settings saved, exit status 0.
set -euo pipefail
program=$1
shift

if [ -n "${DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

# xvfb-run dies from the first signal itself, leaving the program and its X server behind, so it
# runs in a session of its own, out of reach of Ctrl+C, and this script hands the signal to the
# program alone. The program then quits the usual way and xvfb-run stops the server after it.
pid_file=$(mktemp)
trap 'rm -f "$pid_file"' EXIT
setsid xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" \
    bash -c 'echo $$ > "$0" && exec "$@"' "$pid_file" "$program" "$@" &
runner=$!

forward() {
    local pid
    pid=$(cat "$pid_file" 2>/dev/null || true)
    if [ -n "$pid" ]; then
        kill -s "$1" "$pid" 2>/dev/null || true
    else
        # The program has not started yet: nothing to save, so the whole session goes.
        kill -s "$1" -- "-$runner" 2>/dev/null || true
    fi
}
for signal in TERM INT HUP; do
    trap "forward $signal" "$signal"
done

# A trapped signal interrupts wait while the program is still closing: wait again.
while :; do
    status=0
    wait "$runner" || status=$?
    kill -0 "$runner" 2>/dev/null || break
done
exit "$status"
