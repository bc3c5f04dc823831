#!/usr/bin/env bash
# Runs a command under its own virtual X display (scripts/virtual-display.sh), so test cases that
# CTest starts side by side never race for one display; the server is stopped when the command
# ends, however it ends.
set -uo pipefail

work="$(mktemp -d "${TMPDIR:-/tmp}/glanzwerk-display.XXXXXX")" || exit 1

source "$(dirname "$0")/../../scripts/virtual-display.sh"
trap 'stop_virtual_display; rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

start_virtual_display "$work" 1920x1200x24 || exit 1

DISPLAY="$virtual_display" "$@"
