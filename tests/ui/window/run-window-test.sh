#!/usr/bin/env bash
# The real standalone window under a virtual display, driven as a person and an AI client would:
#   run-window-test.sh <Glanzwerk standalone program> <glanzwerk-bridge> <work folder> <screenshot folder>
# The MCP client is the official SDK pinned for the bridge program's own client test; npm installs
# it from that lock into the work folder, and again only when the lock changed.
set -euo pipefail

standalone="$1"
bridge="$2"
work="$3"
shots="$4"
here="$(cd "$(dirname "$0")" && pwd)"
client="$here/../../bridge/program/mcp-client"

for tool in xdotool scrot node npm; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool fehlt: scripts/install-deps.sh installiert es" >&2
        exit 1
    fi
done

mkdir -p "$work" "$shots"
cp "$client/package.json" "$client/package-lock.json" "$client/live-support.mjs" "$here"/*.mjs "$work/"

if [ ! -d "$work/node_modules" ] || ! cmp -s "$client/package-lock.json" "$work/.installed-lock.json"; then
    (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
    cp "$client/package-lock.json" "$work/.installed-lock.json"
fi

cd "$work"
GLANZWERK_STANDALONE="$standalone" GLANZWERK_BRIDGE_PROGRAM="$bridge" GLANZWERK_SCREENSHOTS="$shots" \
    exec "$here/../run-with-display.sh" node --test ./window.test.mjs
