# Sourced (not run) by the tests that start the real standalone program. The caller sets
# watchdog_s; sourcing makes a scratch folder (scratch) whose HOME folders the test's programs use,
# and ends on exit whatever still runs with one of them.

fail() { echo "FEHLER: $*" >&2; exit 1; }

scratch=$(mktemp -d)
started=()
# After a failure: ends whatever still runs with one of this test's HOME folders, the start script's
# X server and program included, so that nothing outlives the test.
cleanup() {
    for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    for environ in /proc/[0-9]*/environ; do
        # A process may end between the listing and the read: its file is gone by then.
        if { tr '\0' '\n' < "$environ"; } 2>/dev/null | grep -q "^HOME=$scratch/"; then
            pid=${environ#/proc/}
            kill -KILL "${pid%/environ}" 2>/dev/null || true
        fi
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

announcements() { find "$1/.config/Brannvik Audio/Glanzwerk/Bruecke" -name '*.json' 2>/dev/null; }

# Polls for the bridge's announcement, which the program writes once its plug-in runs.
wait_for_announcement() {
    local home=$1 pid=$2 deadline=$((SECONDS + watchdog_s))
    until [ -n "$(announcements "$home")" ]; do
        kill -0 "$pid" 2>/dev/null || fail "das Programm endete vor seiner Ankündigung"
        [ $SECONDS -lt $deadline ] || fail "keine Ankündigung nach ${watchdog_s} s"
        sleep 0.1
    done
}

# Waits for the program's end and returns its status; the watchdog only stops a program that never
# ends. tail ends together with the program, so nothing outlives the wait.
wait_for_end() {
    local pid=$1
    timeout "$watchdog_s" tail --pid="$pid" -s 0.1 -f /dev/null || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid"
}

expect_closed_properly() {
    local what=$1 home=$2 status=$3
    [ "$status" -eq 0 ] || fail "$what: Exit-Status $status statt 0"
    grep -q 'name="filterState"' "$home/.config/Glanzwerk.settings" 2>/dev/null \
        || fail "$what: Einstellungen nicht gespeichert"
    [ -z "$(announcements "$home")" ] || fail "$what: Ankündigung der KI-Brücke blieb liegen"
    echo "ok: $what"
}

display_of() { tr '\0' '\n' < "/proc/$1/environ" | sed -n 's/^DISPLAY=//p'; }

# Checks that the program's window lies wholly on the given display and saves a screenshot of it.
expect_whole_window_on() {
    local display=$1 shot=$2 window X Y WIDTH HEIGHT SCREEN screen_width screen_height
    window=$(DISPLAY=$display timeout "$watchdog_s" xdotool search --sync --onlyvisible --name '^Glanzwerk$' | head -n 1) \
        || fail "kein Fenster auf dem Display $display"
    eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$window")"
    read -r screen_width screen_height < <(DISPLAY=$display xdotool getdisplaygeometry)
    if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt "$screen_width" ] || [ $((Y + HEIGHT)) -gt "$screen_height" ]; then
        fail "Fenster ${WIDTH}×${HEIGHT} bei ($X, $Y) ragt über das Display ${screen_width}×${screen_height}"
    fi
    mkdir -p "$(dirname "$shot")"
    DISPLAY=$display scrot -o "$shot"
    echo "ok: Fenster ${WIDTH}×${HEIGHT} bei ($X, $Y) ganz auf dem Display ${screen_width}×${screen_height}"
}

# Starts the start script (launcher) with the program (standalone), in a process group of its own as
# a terminal runs it, with the given HOME; without a display, or with DISPLAY set to the given one.
# Sets pid.
start_through_launcher() {
    local home=$1 display=${2:-}
    local display_setting=(-u DISPLAY)
    [ -z "$display" ] || display_setting=(DISPLAY="$display")
    mkdir -p "$home"
    # A command started with & ignores SIGINT, which a shell then cannot trap; a terminal's does not.
    env "${display_setting[@]}" HOME="$home" GLANZWERK_KI_BRUECKE=1 setsid env --default-signal=INT "$launcher" "$standalone" >/dev/null &
    pid=$!
    started+=("$pid")
}

# start_through_launcher, then waits for its program; sets pid, program (the script's only child,
# once announced) and server (that program's X server).
start_through_launcher_and_find_program() {
    start_through_launcher "$@"
    wait_for_announcement "$1" "$pid"
    program=$(pgrep -P "$pid")
    server=$(pgrep -P "$program" -x Xvfb)
    [ -n "$server" ] || fail "kein X-Server unter dem Programm $program"
}
