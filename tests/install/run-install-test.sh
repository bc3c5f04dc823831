#!/usr/bin/env bash
# Installs the built tree as a user would (prefix = home) and as a system install (another prefix),
# then checks where the files went, that the programs can run, and that a host loads the installed
# plug-in. Arguments: the build folder and the host test program.
set -euo pipefail
build_dir=$1
host_tests=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FEHLER: $*" >&2; exit 1; }

expect_program() {
    [ -f "$1" ] && [ -x "$1" ] || fail "$1 fehlt oder ist nicht ausführbar"
}

expect_bundle() {
    [ -f "$1/Contents/x86_64-linux/Glanzwerk.so" ] || fail "$1 ist kein vollständiges VST3-Bündel"
}

# A user install: HOME is the prefix, as after a plain `cmake --install`.
user_home="$scratch/home"
mkdir -p "$user_home"
HOME="$user_home" cmake --install "$build_dir" --prefix "$user_home" >/dev/null
expect_bundle "$user_home/.vst3/Glanzwerk.vst3"
expect_program "$user_home/.local/bin/Glanzwerk"
expect_program "$user_home/.local/bin/glanzwerk-bridge"

# A system install under another prefix.
system_prefix="$scratch/usr-local"
HOME="$user_home" cmake --install "$build_dir" --prefix "$system_prefix" >/dev/null
expect_bundle "$system_prefix/lib/vst3/Glanzwerk.vst3"
expect_program "$system_prefix/bin/Glanzwerk"
expect_program "$system_prefix/bin/glanzwerk-bridge"

# A staged install, as a package build makes it: everything once under DESTDIR, nothing elsewhere.
stage="$scratch/stage"
HOME="$user_home" DESTDIR="$stage" cmake --install "$build_dir" --prefix /usr >/dev/null
expect_bundle "$stage/usr/lib/vst3/Glanzwerk.vst3"
expect_program "$stage/usr/bin/Glanzwerk"
expect_program "$stage/usr/bin/glanzwerk-bridge"
[ "$(ls -A "$stage")" = usr ] || fail "DESTDIR enthält mehr als usr: $(ls -A "$stage")"
[ ! -e "$stage$stage" ] || fail "DESTDIR doppelt vorangestellt: $stage$stage"

# Without --prefix the install goes into the home folder of whoever installs, read at install time.
# Only where the tree was configured with the default prefix; another prefix would be a real folder.
if grep -q '^GLANZWERK_HOME_INSTALL_PREFIX:INTERNAL=.' "$build_dir/CMakeCache.txt"; then
    other_home="$scratch/other-home"
    mkdir -p "$other_home"
    HOME="$other_home" cmake --install "$build_dir" >/dev/null
    expect_bundle "$other_home/.vst3/Glanzwerk.vst3"
    expect_program "$other_home/.local/bin/Glanzwerk"
    expect_program "$other_home/.local/bin/glanzwerk-bridge"
fi

# The installed bridge program runs.
version=$("$user_home/.local/bin/glanzwerk-bridge" --version)
case "$version" in
    *[0-9].[0-9]*) ;;
    *) fail "glanzwerk-bridge --version antwortet unerwartet: $version" ;;
esac

# A host finds and loads the installed plug-in, name, parameters and audio included.
HOME="$user_home" GLANZWERK_TEST_VST3_BUNDLE="$user_home/.vst3/Glanzwerk.vst3" \
    "$host_tests" --gtest_filter='HostLoading.TheHostSeesNameMakerAndEveryParameter:HostLoading.AudioPassesAtItsLevel'

