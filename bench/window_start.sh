#!/usr/bin/env bash
# Time from start to a visible window, under Xvfb: the median over RUNS starts of the time until
# xdotool, polling every 5 ms, sees a visible window with the caption. Compared with PacketSender
# (Debian packages packetsender and x11-xserver-utils, which it needs to start).
# Both run in a network namespace of their own that has only a loopback interface, so that
# nothing they do at start can reach any other host. Needs root (unshare), a built tree, xvfb,
# xdotool and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"; fi
BUILD=${BUILD:-build}
RUNS=${RUNS:-15}

# Prints the milliseconds from the start of the command to its first visible window whose name
# matches the pattern.
start_time() {
    local pattern=$1
    shift
    local started ended pid
    started=$(date +%s%N)
    unshare --net "$@" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1; do sleep 0.005; done
    ended=$(date +%s%N)
    pkill -P $pid 2>/dev/null || true
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    echo $(((ended - started) / 1000000))
}

median_of_runs() {
    local times=()
    start_time "$@" >/dev/null  # warms the file cache
    for _ in $(seq "$RUNS"); do times+=("$(start_time "$@")"); done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

own=$(median_of_runs "^Kelvaro Interface$" "$BUILD/kelvaro")
echo "Window up (median of $RUNS starts)"
echo "  kelvaro      $own ms"
if command -v packetsender >/dev/null; then
    peer=$(median_of_runs "Packet Sender" packetsender)
    python3 -c "print(f'  PacketSender {$peer} ms   kelvaro/PacketSender = {$own / $peer:.2f}')"
else
    echo "  (install packetsender and x11-xserver-utils to compare)"
fi
