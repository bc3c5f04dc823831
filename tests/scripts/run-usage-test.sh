#!/usr/bin/env bash
# The three scripts a newcomer starts and the bridge program answer --help (and -h) with their usage
# on standard output and status 0, and refuse an unknown argument with status 2 and the usage on
# standard error. The scripts run from a copy whose install step only leaves a mark, so a script
# that went on instead of answering shows by that mark (and by a status other than the table's).
# A build folder made for another place is refused with what to do.
#   run-usage-test.sh <source folder> <glanzwerk-bridge>
set -euo pipefail
source_dir=$1
bridge=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FEHLER: $*" >&2; failures=$((failures + 1)); }

mkdir "$scratch/scripts"
cp "$source_dir"/scripts/{configure,run-tests,run-standalone}.sh "$scratch/scripts/"
printf '#!/bin/sh\ntouch "%s/installed"\nexit 1\n' "$scratch" > "$scratch/scripts/install-deps.sh"
chmod +x "$scratch/scripts/"*.sh

# command | argument | status | stream holding the usage (the other stays empty)
cases=(
    "scripts/configure.sh|--help|0|out"
    "scripts/configure.sh|-h|0|out"
    "scripts/configure.sh|--bogus|2|err"
    "scripts/run-tests.sh|--help|0|out"
    "scripts/run-tests.sh|-h|0|out"
    "scripts/run-tests.sh|--bogus|2|err"
    "scripts/run-standalone.sh|--help|0|out"
    "scripts/run-standalone.sh|-h|0|out"
    "scripts/run-standalone.sh|--bogus|2|err"
    "bridge|--help|0|out"
    "bridge|-h|0|out"
    "bridge|--bogus|2|err"
)

for row in "${cases[@]}"; do
    IFS='|' read -r command argument expected stream <<<"$row"
    if [ "$command" = bridge ]; then program=$bridge; else program="$scratch/$command"; fi
    status=0
    (cd "$scratch" && "$program" "$argument" >"$scratch/out" 2>"$scratch/err") </dev/null || status=$?
    what="$command $argument"
    [ "$status" -eq "$expected" ] || fail "$what: Status $status statt $expected"
    other=out
    [ "$stream" = out ] && other=err
    grep -q '^Aufruf: ' "$scratch/$stream" || fail "$what: keine Aufrufzeile auf std$stream: $(cat "$scratch/$stream")"
    [ ! -s "$scratch/$other" ] || fail "$what: unerwartet auf std$other: $(cat "$scratch/$other")"
    [ ! -e "$scratch/installed" ] || fail "$what: lief weiter bis zur Installation"
    rm -f "$scratch/installed"
done

# A build folder configured for another checkout: refused before anything is installed, saying what to do.
mkdir "$scratch/build"
printf 'CMAKE_CACHEFILE_DIR:INTERNAL=/anderswo/build\nCMAKE_HOME_DIRECTORY:INTERNAL=/anderswo\n' > "$scratch/build/CMakeCache.txt"
status=0
(cd "$scratch" && scripts/configure.sh >"$scratch/out" 2>"$scratch/err") || status=$?
[ "$status" -eq 1 ] || fail "fremder Build-Ordner: Status $status statt 1"
grep -qF "rm -rf build" "$scratch/err" || fail "fremder Build-Ordner: sagt nicht, was zu tun ist: $(cat "$scratch/err")"
[ ! -e "$scratch/installed" ] || fail "fremder Build-Ordner: lief weiter bis zur Installation"

[ "$failures" -eq 0 ] || exit 1
echo ok
