# Sourced (not run) by the scripts that start a virtual X display. The server picks a free display
# number itself (-displayfd) and names it once it accepts connections, so reading the number is the
# wait for a ready server, and scripts started side by side never race for one number.
#
#   start_virtual_display WORK_FOLDER GEOMETRY [LAUNCHER ...]
#
# sets virtual_display (":N") and virtual_display_pid; stop_virtual_display ends the server again.
# The server is started through the launcher words given, if any (such as setsid, for a session of
# its own out of reach of Ctrl+C to the caller's group). Returns 1, with the server's log on stderr,
# when no display was named within 60 s (a watchdog).
#
#   exec_on_virtual_display GEOMETRY COMMAND [ARGUMENTS ...]
#
# replaces the calling shell by the command, on a virtual display that is the command's own child
# and ends when the command ends, however it ends (a parent-death signal), and never earlier.
virtual_display_pid=""

start_virtual_display()
{
    local work=$1 geometry=$2 number=""
    shift 2

    mkfifo "$work/display" || return 1
    "$@" Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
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

exec_on_virtual_display()
{
    local geometry=$1 work
    shift
    work="$(mktemp -d "${TMPDIR:-/tmp}/glanzwerk-display.XXXXXX")" || return 1

    # The parent-death signal names the thread that starts the server: this shell's only one, which
    # the exec below turns into the command's main thread.
    if ! start_virtual_display "$work" "$geometry" setpriv --pdeathsig TERM; then
        stop_virtual_display
        rm -rf "$work"
        return 1
    fi
    # The server keeps its log open; nothing else of the folder is needed once it runs.
    rm -rf "$work"

    export DISPLAY="$virtual_display"
    exec "$@"
}
