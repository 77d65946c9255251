#!/usr/bin/env bash
# A soak: 10,000 batch runs against a local echo service, then 10,000 connect, send, reply,
# disconnect cycles in one window (offscreen), in the latest-block view and again in the
# transcript view. Prints runs per second and failures (every part must have none), and the
# window's open descriptors and resident memory at the start, after 1,000 cycles and at the end,
# which must stay flat (in the transcript view, once the record has filled its bound, about 3,000
# cycles in). Needs a built tree.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RUNS=${RUNS:-10000}
work=$(mktemp -d)
server=
trap 'kill -9 $server 2>/dev/null; rm -rf "$work"' EXIT

"$BUILD/bench/echo_server" >"$work/port" &
server=$! && disown
while [ ! -s "$work/port" ]; do sleep 0.05; done
port=$(cat "$work/port")

failures=0
start=$(date +%s.%N)
for ((i = 1; i <= RUNS; i++)); do
    "$BUILD/kelvaro" -h 127.0.0.1 -p "$port" -s "run $i" || failures=$((failures + 1))
done
end=$(date +%s.%N)
echo "Batch soak: $RUNS runs against a local echo service"
awk -v runs="$RUNS" -v s="$start" -v e="$end" -v f="$failures" \
    'BEGIN { printf "  %.0f runs per second, %d failures\n", runs / (e - s), f }'

"$BUILD/bench/window_soak" "$RUNS" 2>/dev/null
"$BUILD/bench/window_soak" "$RUNS" --transcript 2>/dev/null
