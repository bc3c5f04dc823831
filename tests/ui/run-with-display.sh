#!/usr/bin/env bash
# Runs a command under its own virtual X display. xvfb-run -a takes the first free display from
# its start number; a random start keeps test cases that CTest runs side by side from picking the
# same number at the same moment.
exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1920x1200x24 -nolisten tcp" "$@"
