#!/usr/bin/env bash
# Sets up a fresh Debian machine as far as needed, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$(./scripts/configure.sh)
cmake --build "$build_dir" --parallel "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600
