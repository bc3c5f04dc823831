#!/usr/bin/env bash
# Sets up a fresh Debian machine as far as needed, builds the standalone program and starts it,
# under a virtual display of its own when there is no display or DISPLAY names one that does not
# answer (scripts/launch-standalone.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Aufruf: scripts/run-standalone.sh
Installiert fehlende Debian-Pakete, baut das Programm Glanzwerk im Ordner build und startet es;
ohne Bildschirm oder wenn DISPLAY nicht antwortet auf einem eigenen virtuellen (Xvfb).
Beenden: Fenster schließen, Strg+C oder kill.
USAGE
}

if [ $# -gt 0 ]; then
    case $1 in -h|--help) usage; exit 0 ;; esac
    echo "Unbekanntes Argument: $1" >&2
    usage >&2
    exit 2
fi

build_dir=$(./scripts/configure.sh)
cmake --build "$build_dir" --parallel "$(nproc)" --target Glanzwerk_Standalone

program="$build_dir/Glanzwerk_artefacts/Release/Standalone/Glanzwerk"

exec ./scripts/launch-standalone.sh "$program"
