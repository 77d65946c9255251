#!/usr/bin/env bash
# The window under a flood, in every view (text, hex, and the transcript of each): a local service
# streams 256 MiB into it; prints the lateness of a 10 ms timer on the window's loop, the growth
# of its resident memory, and the time the view takes to show one 64 KiB block (a full 1 MiB
# transcript in the transcript views). Then bytes of every value in the text view and its
# transcript, where each control character shows as a coloured escape. Runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
for view in "" --hex --transcript "--transcript --hex" --binary "--binary --transcript"; do
    # shellcheck disable=SC2086
    xvfb-run -a -s "-screen 0 1280x1024x24" "${BUILD:-build}/bench/window_flood" $view
done
