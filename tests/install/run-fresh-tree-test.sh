#!/usr/bin/env bash
# A tree configured in a folder of its own, tests and benchmarks off: configuring it again leaves the
# patched JUCE copies untouched (so nothing recompiles), and installing it before everything is
# built stops before copying anything and names what is missing, both with nothing built and with
# the standalone alone, as the start command leaves the tree. Argument: the source folder.
set -euo pipefail
source_dir=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FEHLER: $*" >&2; exit 1; }

build="$scratch/build"
configure() {
    cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DGLANZWERK_BUILD_TESTS=OFF -DGLANZWERK_BUILD_BENCH=OFF >/dev/null
}
# Every patched or copied JUCE file with its modification time in nanoseconds.
stamps() { find "$build/patched-juce" -type f -printf '%P %T@\n' | sort; }

configure
before=$(stamps)
[ "$(wc -l <<<"$before")" -ge 3 ] || fail "zu wenige JUCE-Kopien in $build/patched-juce: $before"
configure
after=$(stamps)
[ "$before" = "$after" ] || fail "erneutes Konfigurieren schrieb JUCE-Kopien neu: $(diff <(echo "$before") <(echo "$after"))"

# Installs into a prefix of its own; must fail, name exactly what is missing and create nothing.
expect_refused_install() {
    local missing=$1 prefix="$scratch/prefix" output
    if output=$(HOME="$scratch/home" cmake --install "$build" --prefix "$prefix" 2>&1); then
        fail "Installation ohne $missing gelang"
    fi
    # CMake wraps its messages: compare with the line breaks as spaces.
    tr -s ' \n' '  ' <<<"$output" | grep -qF "Nicht gebaut: $missing." || fail "Meldung nennt nicht \"$missing\": $output"
    [ ! -e "$prefix" ] || fail "Installation ohne $missing legte an: $(find "$prefix")"
}

expect_refused_install "Glanzwerk.vst3, Glanzwerk, glanzwerk-bridge"

standalone="$build/Glanzwerk_artefacts/Release/Standalone/Glanzwerk"
mkdir -p "$(dirname "$standalone")"
printf '#!/bin/sh\n' > "$standalone"
chmod +x "$standalone"
expect_refused_install "Glanzwerk.vst3, glanzwerk-bridge"
echo ok
