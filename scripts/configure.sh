#!/usr/bin/env bash
# Installs what is missing and configures the build folder; later steps only build and run.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build_dir="${GLANZWERK_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
echo "$build_dir"
