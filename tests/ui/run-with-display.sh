#!/usr/bin/env bash
# Runs a command under its own virtual X display. The X server picks a free display number itself
# (-displayfd) and reports it once it accepts connections, so test cases that CTest starts side by
# side never race for one number (as a number chosen beforehand can); the server is stopped when
# the command ends, however it ends.
set -uo pipefail

work="$(mktemp -d "${TMPDIR:-/tmp}/glanzwerk-display.XXXXXX")" || exit 1
xvfb_pid=""

stop_display()
{
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap stop_display EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server writes its display number into the pipe when it is ready; reading it waits for exactly
# that (or for the end of the pipe, should the server fail to start). The limit is only a watchdog.
mkfifo "$work/display" || exit 1
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!

number=""
read -r -t 60 number <"$work/display"

if [ -z "$number" ]; then
    echo "Xvfb meldete kein Display:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

DISPLAY=":$number" "$@"
