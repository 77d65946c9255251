#!/usr/bin/env bash
# A stream through the local echo service: 200 MB of random bytes and 200 MB of base64 text sent
# with -i and read back with -o, against nc -N with the same input, the two in turns over a few
# runs; the median wall time of each. Batch mode moves bytes as bytes, so binary data costs what
# text does. Needs a built tree and nc (Debian package netcat-openbsd).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
BYTES=${BYTES:-200000000}
RUNS=${RUNS:-5}
source bench/echo_service.sh
head -c "$BYTES" /dev/urandom >"$work/random"
base64 -w 76 "$work/random" >"$work/text"
truncate -s "$BYTES" "$work/text"

seconds() {
    local started
    started=$(date +%s%N)
    "$@" >/dev/null
    echo "$(( $(date +%s%N) - started ))"
}

median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] / 1e9 }'; }

echo "A stream of $BYTES bytes through the echo service (median wall time of $RUNS runs in turns)"
for input in random text; do
    : >"$work/kelvaro.times"
    : >"$work/nc.times"
    for ((run = 0; run < RUNS; run++)); do
        seconds "$BUILD/kelvaro" -h 127.0.0.1 -p "$port" -i -c n -N -a -o <"$work/$input" \
            >>"$work/kelvaro.times"
        seconds nc -N 127.0.0.1 "$port" <"$work/$input" >>"$work/nc.times"
    done
    kelvaro=$(median <"$work/kelvaro.times")
    nc=$(median <"$work/nc.times")
    printf '  %-6s kelvaro -i -o %s s, nc -N %s s: %.2f of nc\n' "$input" "$kelvaro" "$nc" \
        "$(echo "$kelvaro / $nc" | bc -l)"
done
