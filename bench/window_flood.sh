#!/usr/bin/env bash
# The window under a flood, in every view (text, hex, and the transcript of each): a local service
# streams 256 MiB of lines into it, then 256 MiB of one line that never ends, then one byte every
# 0.1 ms for 60 s (an entry of the transcript for each); and an echo service sends back a line of
# 400,000 bytes that the window sent. Then bytes of every value in the text view and its
# transcript, where each control character shows as a coloured escape, and 256 MiB of lines over TLS
# into the text view and its transcript. Prints the lateness of a
# 10 ms timer on the window's loop, the growth of its resident memory, how long the stream or the
# echo took, and the time the view takes to show one 64 KiB block (a full 1 MiB transcript in the
# transcript views). Runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
DRIP_SECONDS=${DRIP_SECONDS:-60}
for stream in "" --one-line "--drip $DRIP_SECONDS" --echo; do
    for view in "" --hex --transcript "--transcript --hex"; do
        # shellcheck disable=SC2086
        xvfb-run -a -s "-screen 0 1280x1024x24" "${BUILD:-build}/bench/window_flood" $stream $view
    done
done
for stream in --binary --tls; do
    for view in "" --transcript; do
        # shellcheck disable=SC2086
        xvfb-run -a -s "-screen 0 1280x1024x24" "${BUILD:-build}/bench/window_flood" $stream $view
    done
done
