#!/usr/bin/env bash
# The window under a flood, in the text view and in the hex view: a local service streams 256 MiB
# into it; prints the lateness of a 10 ms timer on the window's loop, the growth of its resident
# memory, and the time one 64 KiB block takes to show. Runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
for view in "" --hex; do
    xvfb-run -a -s "-screen 0 1280x1024x24" "${BUILD:-build}/bench/window_flood" $view
done
