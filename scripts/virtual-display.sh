# Sourced (not run) by the scripts that start a virtual X display. The server picks a free display
# number itself (-displayfd) and names it once it accepts connections, so reading the number is the
# wait for a ready server, and scripts started side by side never race for one number.
#
#   start_virtual_display WORK_FOLDER GEOMETRY [setsid]
#
# sets virtual_display (":N") and virtual_display_pid; stop_virtual_display ends the server again. With "setsid" the server runs in a session of
# its own, out of reach of Ctrl+C to the caller's group. Returns 1, with the server's log on stderr,
# when no display was named within 60 s (a watchdog).
virtual_display_pid=""

start_virtual_display()
{
    local work=$1 geometry=$2 number="" launcher=()
    [ "${3:-}" = setsid ] && launcher=(setsid)

    mkfifo "$work/display" || return 1
    "${launcher[@]}" Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    virtual_display_pid=$!

    read -r -t 60 number <"$work/display" || true

    if [ -z "$number" ]; then
        echo "Xvfb meldete kein Display:" >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi

    virtual_display=":$number"
}

stop_virtual_display()
{
    if [ -n "$virtual_display_pid" ]; then
        kill "$virtual_display_pid" 2>/dev/null
        wait "$virtual_display_pid" 2>/dev/null
    fi
}
