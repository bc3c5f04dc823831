#!/usr/bin/env bash
# Runs the MCP client tests against the built bridge program.
#   run-client-tests.sh <path of glanzwerk-bridge> <work folder in the build tree> [<live instance program>]
# With a live instance program, the client drives a real plug-in instance (live-instance.mjs)
# instead of the fake one.
# The client package is installed with `npm ci` from the committed lock into the work folder, and
# again only when the lock changed, so repeated runs stay quick and offline.
set -euo pipefail

program="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"

mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$here"/*.mjs "$work/"

if [ ! -d "$work/node_modules" ] || ! cmp -s "$here/package-lock.json" "$work/.installed-lock.json"; then
    (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
    cp "$here/package-lock.json" "$work/.installed-lock.json"
fi

cd "$work"
if [ $# -ge 3 ]; then
    GLANZWERK_BRIDGE_PROGRAM="$program" GLANZWERK_LIVE_INSTANCE="$3" exec node --test ./live-instance.mjs
fi
GLANZWERK_BRIDGE_PROGRAM="$program" exec node --test ./*.test.mjs
