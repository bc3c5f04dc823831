#!/usr/bin/env bash
# The sanitizer driver (RunUnderSanitizer.cmake) with a compiler that lacks the sanitizer: it fails,
# and says so in one plain line instead of a build tool's complaint about a missing target.
#   run-sanitizer-driver-test.sh <tests source folder> <C++ compiler>
set -euo pipefail
tests_dir=$1
compiler=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FEHLER: $*" >&2; failures=$((failures + 1)); }

# The real compiler, refusing every -fsanitize option as a compiler built without the runtimes does.
lacking="$scratch/c++-ohne-sanitizer"
cat > "$lacking" <<SCRIPT
#!/bin/sh
for argument in "\$@"; do
    case \$argument in -fsanitize=*) echo "unrecognized argument: \$argument" >&2; exit 1 ;; esac
done
exec "$compiler" "\$@"
SCRIPT
chmod +x "$lacking"

# sanitizer | project folder | test program
cases=(
    "AddressSanitizer|asan|glanzwerk_asan_decoder_tests"
    "ThreadSanitizer|tsan|glanzwerk_tsan_player_tests"
)

for row in "${cases[@]}"; do
    IFS='|' read -r sanitizer folder program <<<"$row"
    driver=(cmake "-DSANITIZER=$sanitizer" "-DSOURCE_DIR=$tests_dir/$folder" "-DBINARY_DIR=$scratch/$folder"
            -DGENERATOR=Ninja "-DCXX_COMPILER=$lacking" -DLAUNCHER= "-DTEST_TARGET=$program" -DFILTER=
            -P "$tests_dir/RunUnderSanitizer.cmake")
    status=0
    output=$("${driver[@]}" 2>&1) || status=$?
    [ "$status" -ne 0 ] || fail "$sanitizer: der Treiber meldete Erfolg"
    # CMake wraps long messages: compare with the line breaks as spaces.
    flat=$(tr -s ' \n' '  ' <<<"$output")
    grep -qF "$sanitizer is not available with $lacking, so $program cannot run" <<<"$flat" \
        || fail "$sanitizer: sagt nicht, dass er fehlt: $output"
    ! grep -q "ninja" <<<"$output" || fail "$sanitizer: Meldung des Build-Werkzeugs statt einer klaren: $output"
done

[ "$failures" -eq 0 ] || exit 1
echo ok
