#!/usr/bin/env bash
# Installs what is missing and configures the build folder; later steps only build and run.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    cat <<'EOF'
Aufruf: scripts/configure.sh [-D<NAME>=<Wert> ...]
Installiert fehlende Debian-Pakete und richtet den Build-Ordner ein (build, oder der Ordner in
GLANZWERK_BUILD_DIR); gibt dessen Namen aus. -D-Einstellungen gehen an CMake weiter.
EOF
}

cmake_settings=()
for argument in "$@"; do
    case $argument in
        -h|--help) usage; exit 0 ;;
        -D?*) cmake_settings+=("$argument") ;;
        *) echo "Unbekanntes Argument: $argument" >&2; usage >&2; exit 2 ;;
    esac
done

build_dir="${GLANZWERK_BUILD_DIR:-build}"

# A build folder made for another checkout (the tree moved or was copied from another machine) holds
# paths CMake refuses to reuse; it cannot be repaired, only made anew.
if [ -f "$build_dir/CMakeCache.txt" ]; then
    made_for=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build_dir/CMakeCache.txt")
    made_in=$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$build_dir/CMakeCache.txt")
    if [ "$made_for" != "$(pwd -P)" ] || [ "$made_in" != "$(cd "$build_dir" && pwd -P)" ]; then
        echo "Der Build-Ordner $build_dir wurde für einen anderen Ort eingerichtet (Quellen: ${made_for:-unbekannt})." >&2
        echo "Er lässt sich nicht weiterverwenden: löschen (rm -rf $build_dir) und den Befehl erneut starten." >&2
        exit 1
    fi
fi

./scripts/install-deps.sh

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release ${cmake_settings[@]+"${cmake_settings[@]}"} >/dev/null
echo "$build_dir"
