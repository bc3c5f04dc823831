#!/usr/bin/env bash
# Sets up a fresh Debian machine as far as needed, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Aufruf: scripts/run-tests.sh
Installiert fehlende Debian-Pakete, baut alle Programme, Tests und Benchmarks im Ordner build und
führt jeden Test mit CTest aus.
USAGE
}

if [ $# -gt 0 ]; then
    case $1 in -h|--help) usage; exit 0 ;; esac
    echo "Unbekanntes Argument: $1" >&2
    usage >&2
    exit 2
fi

build_dir=$(./scripts/configure.sh)
cmake --build "$build_dir" --parallel "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600
