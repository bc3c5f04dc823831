#!/usr/bin/env bash
# What the real standalone window costs the machine, state by state: the built program runs on a
# virtual display of its own with a private PulseAudio (two null sinks: one plays a generated
# music-like file in a loop and is the program's input, the other takes its output), is driven
# with xdotool clicks as a person would, and for each state the process's CPU time (utime + stime
# from /proc) over a fixed span is printed as a share of one core, with the message thread's share
# and every thread's share summed by thread name (JUCE Timer, the audio device's thread, PulseAudio's
# client threads, the message thread under the program's name), so that one sees where it goes.
#   bench/editor-cpu.sh [standalone program] [seconds per state]
# With GLANZWERK_BENCH_SHOTS set to a folder, the editor is also saved there as one PNG per state.
# With GLANZWERK_BENCH_BUFFER set to a number of samples, the program's audio device is set up with
# that buffer size (ALSA "default" at 48 kHz) and the latencies PulseAudio reports are printed; with
# GLANZWERK_BENCH_STATES=silence only the silent states are measured.
# Each state also prints every thread's wakeups per second (voluntary and forced context switches).
# Needs (installed here when missing): xvfb, xdotool, pulseaudio, pulseaudio-utils,
# libasound2-plugins (the ALSA "default" device through PulseAudio), perl.
# Prints "editor_cpu_<state> <percent>" lines after the human-readable table.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
standalone="${1:-$here/../build/Glanzwerk_artefacts/Release/Standalone/Glanzwerk}"
seconds="${2:-20}"
settle=3

if [ ! -x "$standalone" ]; then
    echo "Kein Standalone-Programm unter $standalone: cmake --build build --target Glanzwerk_Standalone" >&2
    exit 1
fi

needed=()
for pair in Xvfb:xvfb scrot:scrot xdotool:xdotool pulseaudio:pulseaudio pactl:pulseaudio-utils paplay:pulseaudio-utils perl:perl; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || needed+=("${pair##*:}")
done
[ -e /usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so ] || ls /usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so >/dev/null 2>&1 || needed+=(libasound2-plugins)
if [ ${#needed[@]} -gt 0 ]; then
    echo "Installiere für den Benchmark: ${needed[*]}" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${needed[@]}" >/dev/null
fi

work="$(mktemp -d /tmp/glanzwerk-cpu.XXXXXX)"
pids=()
cleanup()
{
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse"
mkdir -p "$HOME/.config" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER

# --- Audio: a private PulseAudio, the ALSA default device routed through it --------------------
cat > "$work/pulse.pa" <<'EOF'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=music rate=48000 channels=2
load-module module-null-sink sink_name=master rate=48000 channels=2
set-default-source music.monitor
set-default-sink master
EOF
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit -F "$work/pulse.pa" --log-target=file:"$work/pulse.log" &
pids+=($!)
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null

printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' > "$HOME/.asoundrc"

# The program's own settings: the live input is not muted (the standalone mutes it by default).
audio_setup=""
if [ -n "${GLANZWERK_BENCH_BUFFER:-}" ]; then
    audio_setup="  <VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\" audioInputDeviceName=\"default\" audioDeviceRate=\"48000\" audioDeviceBufferSize=\"$GLANZWERK_BENCH_BUFFER\"/></VALUE>"
fi
cat > "$HOME/.config/Glanzwerk.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
$audio_setup
</PROPERTIES>
EOF

# Ten seconds of something like music at 48 kHz: a bass line, a chord, a hi-hat's noise bursts.
perl -e '
    my ($rate, $n) = (48000, 480000); my $seed = 1;
    open my $f, ">", $ARGV[0] or die; binmode $f;
    print $f "RIFF", pack("V", 36 + 4 * $n), "WAVEfmt ", pack("VvvVVvv", 16, 1, 2, $rate, 4 * $rate, 4, 16), "data", pack("V", 4 * $n);
    my @bass = (55, 55, 73.4, 65.4); my @chord = (220, 277.2, 329.6);
    for my $i (0 .. $n - 1) {
        my $t = $i / $rate; my $beat = int($t * 2); my $in = $t * 2 - $beat;
        my $s = 0.35 * sin(6.2831853 * $bass[$beat % 4] * $t) * exp(-2 * $in);
        $s += 0.08 * sin(6.2831853 * $_ * $t) for @chord;
        $seed = ($seed * 1103515245 + 12345) % 2147483648;
        my $noise = ($seed / 1073741824 - 1) * 0.15 * exp(-30 * ($t * 4 - int($t * 4)));
        my ($l, $r) = ($s + $noise, 0.9 * $s - $noise);
        print $f pack("ss", 32000 * $l, 32000 * $r);
    }' "$work/music.wav"

music_pid=""
start_music()
{
    (while true; do paplay --device=music "$work/music.wav" 2>/dev/null || sleep 0.2; done) &
    music_pid=$!
    pids+=("$music_pid")
}

# --- Display and program ------------------------------------------------------------------------
# A display of its own (scripts/virtual-display.sh): one picked beforehand may be taken by another
# benchmark or test run on the same machine, and the program would then live on (and die with) it.
source "$(dirname "$0")/../scripts/virtual-display.sh"
start_virtual_display "$work" 1920x1200x24 || exit 1
pids+=("$virtual_display_pid")
export DISPLAY="$virtual_display"

"$standalone" >/dev/null 2>"$work/program.log" &
app=$!
pids+=("$app")

window=""
for _ in $(seq 150); do
    window="$(xdotool search --onlyvisible --name '^Glanzwerk$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "Das Fenster erschien nicht" >&2; cat "$work/program.log" >&2; exit 1; }

# The editor (1100 × 760 at scale 1) sits at the bottom of the window inside an even border.
eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(( (WIDTH - 1100) / 2 ))
originX=$(( X + border ))
originY=$(( Y + HEIGHT - border - 760 ))

click()
{
    xdotool mousemove --sync $((originX + $1)) $((originY + $2)) click 1
    sleep 0.3
    xdotool mousemove --sync $((originX + 1099)) $((originY + 759)) # away from every control: no hover
}

# Design units of the header and the chain strip (nine slots across 16 … 1084 at y 110 … 160).
slot() { click $(( 16 + ($1 * 1074) / 9 + 80 )) 135; }
analyser() { click $(( 852 + 58 * $1 + 29 )) 28; }

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "$1"; }

# One line per thread of the program: "tid ticks name" (the name may hold spaces, so it is taken
# between the first "(" and the last ")" of its stat line).
thread_ticks()
{
    perl -e 'for my $f (glob "/proc/$ARGV[0]/task/*/stat") {
                 open my $h, "<", $f or next; my $l = <$h>; close $h;
                 $l =~ /^(\d+) \((.*)\) (.*)$/s or next; my @r = split " ", $3;
                 print "$1 ", $r[11] + $r[12], " $2\n"; }' "$1"
}

# One line per thread of the program: "tid switches" (voluntary and forced context switches so far).
thread_switches()
{
    perl -e 'for my $f (glob "/proc/$ARGV[0]/task/*/status") {
                 open my $h, "<", $f or next; my ($id) = $f =~ m{task/(\d+)/}; my $n = 0;
                 while (<$h>) { $n += $1 if /^(?:non)?voluntary_ctxt_switches:\s+(\d+)/; } close $h;
                 print "$id $n\n"; }' "$1"
}

# The threads' wakeups per second over one span, summed by name (names from a thread_ticks file),
# most first, those under one per second left out.
wakeup_split()
{
    perl -e 'my ($before, $after, $names, $span) = @ARGV; my (%w0, %name, %rate);
             open my $n, "<", $names or die; while (<$n>) { chomp; my ($id, $t, $nm) = split / /, $_, 3; $name{$id} = $nm; } close $n;
             open my $b, "<", $before or die; while (<$b>) { my ($id, $w) = split; $w0{$id} = $w; } close $b;
             open my $a, "<", $after or die;
             while (<$a>) { my ($id, $w) = split; $rate{$name{$id} // "?"} += ($w - ($w0{$id} // 0)) / $span; }
             my @n = grep { $rate{$_} >= 1 } sort { $rate{$b} <=> $rate{$a} } keys %rate;
             print join(", ", map { sprintf "%s %.0f", $_, $rate{$_} } @n), "\n";' "$1" "$2" "$3" "$4"
}

# The threads' shares over one span, named and summed by name, dearest first, those under 0.1 % left out.
thread_split()
{
    perl -e 'my ($before, $after, $span, $hz) = @ARGV; my (%t0, %share);
             open my $b, "<", $before or die; while (<$b>) { chomp; my ($id, $t) = split / /, $_, 3; $t0{$id} = $t; } close $b;
             open my $a, "<", $after or die;
             while (<$a>) { chomp; my ($id, $t, $n) = split / /, $_, 3; $share{$n} += 100 * ($t - ($t0{$id} // 0)) / $hz / $span; }
             my @n = grep { $share{$_} >= 0.1 } sort { $share{$b} <=> $share{$a} } keys %share;
             print join(", ", map { sprintf "%s %.1f", $_, $share{$_} } @n), "\n";' "$1" "$2" "$3" "$ticks"
}

results=()
measure()
{
    local name="$1" label="$2"
    sleep "$settle"
    local p0 m0 t0 p1 m1 t1
    thread_ticks "$app" > "$work/threads0"
    thread_switches "$app" > "$work/switches0"
    p0=$(cpu_ticks "/proc/$app/stat"); m0=$(cpu_ticks "/proc/$app/task/$app/stat"); t0=$(date +%s.%N)
    sleep "$seconds"
    p1=$(cpu_ticks "/proc/$app/stat"); m1=$(cpu_ticks "/proc/$app/task/$app/stat"); t1=$(date +%s.%N)
    thread_ticks "$app" > "$work/threads1"
    thread_switches "$app" > "$work/switches1"
    local share message
    share=$(awk -v a="$p0" -v b="$p1" -v s="$t0" -v e="$t1" -v hz="$ticks" 'BEGIN { printf "%.1f", 100 * (b - a) / hz / (e - s) }')
    message=$(awk -v a="$m0" -v b="$m1" -v s="$t0" -v e="$t1" -v hz="$ticks" 'BEGIN { printf "%.1f", 100 * (b - a) / hz / (e - s) }')
    printf '%-40s %6s %%   (message thread %s %%)\n' "$label" "$share" "$message"
    local span
    span=$(awk -v s="$t0" -v e="$t1" 'BEGIN { print e - s }')
    printf '%-40s threads: %s\n' "" "$(thread_split "$work/threads0" "$work/threads1" "$span")"
    printf '%-40s wakeups/s: %s\n' "" "$(wakeup_split "$work/switches0" "$work/switches1" "$work/threads1" "$span")"
    results+=("editor_cpu_$name $share")

    if [ -n "${GLANZWERK_BENCH_SHOTS:-}" ]; then
        mkdir -p "$GLANZWERK_BENCH_SHOTS"
        scrot -o -a "$originX,$originY,1100,760" "$GLANZWERK_BENCH_SHOTS/$name.png"
    fi
}

echo "CPU share of one core over ${seconds} s per state (utime + stime of the Glanzwerk process):"
sleep 2
slot 0
measure silence_eq "silence, EQ panel"
analyser 0
measure silence_analyser_off "silence, analyser Aus"
analyser 3

if [ -n "${GLANZWERK_BENCH_BUFFER:-}" ]; then
    echo "PulseAudio's latencies for the program (asked: $GLANZWERK_BENCH_BUFFER samples):"
    { pactl list sink-inputs; pactl list source-outputs; } 2>/dev/null | grep -E "^(Sink Input|Source Output)|Latency" | sed 's/^\s*/    /'
fi

if [ "${GLANZWERK_BENCH_STATES:-}" = silence ]; then
    echo
    printf '%s\n' "${results[@]}"
    exit 0
fi

start_music
sleep 1
if ! pactl list short source-outputs | grep -q .; then
    echo "Achtung: das Programm nimmt nichts auf (kein Eingang über PulseAudio)" >&2
fi

names=(eq match balance dynamics bass impact excite image maximizer)
measure music_eq "music, EQ panel"
analyser 0
measure music_analyser_off "music, analyser Aus, EQ panel"
analyser 3
for i in 1 2 3 4 5 6 7 8; do
    slot "$i"
    measure "music_${names[$i]}" "music, panel ${names[$i]}"
done

slot 0
click 664 28 # "Mastering-Assistent"
measure music_assistant_overlay "music, assistant overlay over EQ"
click 772 646 # its close button
click 664 62  # "KI-Brücke"
measure music_bridge_overlay "music, bridge overlay over EQ"
click 884 696 # its close button
click 664 90  # "Referenz-Player"
measure music_reference_overlay "music, reference overlay over EQ"

echo
printf '%s\n' "${results[@]}"
