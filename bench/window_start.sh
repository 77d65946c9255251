#!/usr/bin/env bash
# Time from start to the window on screen, side by side with a bare Qt 6 window that has the same
# controls in the same places (bench/bare_window.cpp): the medians over RUNS starts of each, taken
# in turns, of the time until the X server maps the window (bench/first_map, told by the server,
# no polling), under Xvfb with no window manager. Both run in a network namespace of their own
# with only loopback, so that nothing they do at start can reach another host. Needs root
# (unshare), a built tree (build/ or BUILD), xvfb and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"; fi
BUILD=${BUILD:-build}
RUNS=${RUNS:-11}

# The milliseconds from the start of a command to the mapping of its window with the given name.
start_time() {
    local name=$1
    shift
    unshare --net "$BUILD/bench/first_map" "$name" "$@"
}

own=()
bare=()
start_time "Kelvaro Interface" "$BUILD/kelvaro" >/dev/null  # warms the file cache
start_time "Bare Qt Window" "$BUILD/bench/bare_window" >/dev/null
for _ in $(seq "$RUNS"); do
    own+=("$(start_time "Kelvaro Interface" "$BUILD/kelvaro")")
    bare+=("$(start_time "Bare Qt Window" "$BUILD/bench/bare_window")")
done
python3 - "${own[*]}" "${bare[*]}" "$RUNS" <<'PY'
import statistics, sys
own, bare = ([float(t) for t in times.split()] for times in sys.argv[1:3])
print(f"Window on screen (median of {sys.argv[3]} starts each, in turns, no window manager)")
print(f"  kelvaro          {statistics.median(own):6.1f} ms")
print(f"  bare Qt window   {statistics.median(bare):6.1f} ms")
print(f"  kelvaro / bare   {statistics.median(own) / statistics.median(bare):6.2f}")
PY
