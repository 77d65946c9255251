#!/usr/bin/env bash
# A stream through the local echo service: 200 MB of random bytes and 200 MB of base64 text sent
# with -i and read back with -o, against nc -N with the same input, the two in turns over a few
# runs; the median wall time of each. Batch mode moves bytes as bytes, so binary data costs what
# text does. Then the same over TLS, through socat's TLS echo service, against socat's own TLS
# client with the same CA file. Needs a built tree, nc (Debian package netcat-openbsd), socat and
# openssl.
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

# in_turns LABEL PEER_NAME INPUT KELVARO_COMMAND... -- PEER_COMMAND...: both fed INPUT, in turns.
in_turns() {
    local label=$1 peer=$2 input=$3
    shift 3
    local ours=() theirs=()
    while [ "$1" != -- ]; do ours+=("$1"); shift; done
    shift
    theirs=("$@")
    : >"$work/kelvaro.times"
    : >"$work/peer.times"
    for ((run = 0; run < RUNS; run++)); do
        seconds "${ours[@]}" <"$work/$input" >>"$work/kelvaro.times"
        seconds "${theirs[@]}" <"$work/$input" >>"$work/peer.times"
    done
    local kelvaro peer_time
    kelvaro=$(median <"$work/kelvaro.times")
    peer_time=$(median <"$work/peer.times")
    printf '  %-12s kelvaro %s s, %s %s s: %.2f of %s\n' "$label" "$kelvaro" "$peer" "$peer_time" \
        "$(echo "$kelvaro / $peer_time" | bc -l)" "$peer"
}

echo "A stream of $BYTES bytes through the echo service (median wall time of $RUNS runs in turns)"
for input in random text; do
    in_turns "$input" "nc -N" "$input" "$BUILD/kelvaro" -h 127.0.0.1 -p "$port" -i -c n -N -a -o \
        -- nc -N 127.0.0.1 "$port"
done

# TLS: socat's echo service, the same certificate for both clients to check.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=localhost \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
tls_port=$((port + 1))
socat OPENSSL-LISTEN:"$tls_port",bind=127.0.0.1,reuseaddr,fork,cert="$work/cert.pem",key="$work/key.pem",verify=0 \
    SYSTEM:cat 2>/dev/null &
tls_service=$!
disown $tls_service
trap 'kill -9 $echo_service $tls_service 2>/dev/null; rm -rf "$work"' EXIT
while ! socat -u OPEN:/dev/null OPENSSL:127.0.0.1:"$tls_port",cafile="$work/cert.pem" 2>/dev/null; do
    sleep 0.05
done
for input in random text; do
    in_turns "TLS $input" "socat OPENSSL" "$input" \
        "$BUILD/kelvaro" -t -f "$work/cert.pem" -h 127.0.0.1 -p "$tls_port" -i -c n -N -a -o \
        -- socat -t 60 - OPENSSL:127.0.0.1:"$tls_port",cafile="$work/cert.pem"
done
