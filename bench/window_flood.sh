#!/usr/bin/env bash
# The window under a flood: a local service streams 256 MiB into it; prints the lateness of a
# 10 ms timer on the window's loop and the growth of its resident memory. Runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
exec xvfb-run -a -s "-screen 0 1280x1024x24" "${BUILD:-build}/bench/window_flood"
