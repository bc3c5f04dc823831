#!/usr/bin/env bash
# Sets up a fresh Debian machine as far as needed, builds the standalone program and starts it,
# under a virtual display when there is no display (scripts/launch-standalone.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$(./scripts/configure.sh)
cmake --build "$build_dir" --parallel "$(nproc)" --target Glanzwerk_Standalone

program="$build_dir/Glanzwerk_artefacts/Release/Standalone/Glanzwerk"

exec ./scripts/launch-standalone.sh "$program" "$@"
