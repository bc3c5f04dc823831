#!/usr/bin/env bash
# Builds one fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# the given folder and runs it for the given number of seconds on its seeds. The fuzz targets share
# one folder, so what they have in common compiles once; a build there waits for another under way.
# Usage: run-fuzzer.sh <build folder> [seconds] [target] [seed folder name] [longest input]
# Exits with 77 (test skipped) when clang or libFuzzer is not available.
set -euo pipefail

build_dir=$1
seconds=${2:-20}
target=${3:-glanzwerk_fuzz_bridge_request}
seeds=${4:-seeds}
max_len=${5:-8192}
source_dir="$(cd "$(dirname "$0")" && pwd)"

skip() {
    echo "Übersprungen: $1"
    exit 77
}

command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1 || skip "clang fehlt"

probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput (const unsigned char*, unsigned long) { return 0; }\n' > "$probe_dir/probe.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" >/dev/null 2>&1 \
    || skip "libFuzzer fehlt"

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # juce_core expands __DATE__ and __TIME__ (its compilation date); the fuzzer never asks for it,
    # so a cached build may keep an older date.
    export CCACHE_SLOPPINESS=time_macros
fi

mkdir -p "$build_dir"
exec 9>"$build_dir/build.lock"
flock 9
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$build_dir" --target "$target"
flock -u 9

corpus="$build_dir/corpus-$target"
mkdir -p "$corpus"
# libFuzzer reports a finding with exit code 77 unless told otherwise, which CTest would take for
# "skipped": a finding must fail the test.
"$build_dir/$target" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -error_exitcode=1 \
    -print_final_stats=1 "$corpus" "$source_dir/$seeds"
