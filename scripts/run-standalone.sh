#!/usr/bin/env bash
# Sets up a fresh Debian machine as far as needed, builds the standalone program and starts it,
# under a virtual display when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$(./scripts/configure.sh | tail -n 1)
cmake --build "$build_dir" --parallel "$(nproc)" --target Glanzwerk_Standalone

program="$build_dir/Glanzwerk_artefacts/Release/Standalone/Glanzwerk"

if [ -n "${DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

# The display script lets the server pick a free display itself and stops it with the program.
exec ./tests/ui/run-with-display.sh "$program" "$@"
