#!/usr/bin/env bash
# The batch mode's figures against a local echo service:
#   - round trip (start, connect, send "hi", first reply, exit) with -s, with 7 bytes of standard
#     input (-i), by the name localhost (-H), with -N -a (the service closes at the end of input),
#     with the C++ runtime linked shared rather than static, and against a bare C client, nc -N
#     and socat: median wall time over hyperfine runs in one run, started through sh -c alike;
#   - peak RSS of a batch run (GNU time), with a short text, with a mebibyte of text, and with
#     64 MiB of standard input (-i), from a file and through a pipe;
#   - CPU time of a run that ends by the 5000 ms reply time-out, and the wall time of one that
#     ends by a reply wait of 200 ms (-w 200ms);
#   - a TLS round trip (-t, the certificate checked by address and by name) against openssl
#     s_client, socat and ncat, each given the same CA file and checking the certificate too;
#   - a STARTTLS round trip (--starttls smtp) against openssl s_client -starttls smtp, on the
#     SMTP-like service of tools/starttls_service.py.
# With BASELINE naming another build's kelvaro (the previous main, say), the plain and the TLS
# round trips of the two are measured in turns (bench/paired.py).
# Needs a built tree (./dev run once, or cmake --build build) and hyperfine, nc, socat, ncat,
# openssl, GNU time and perf (Debian packages hyperfine netcat-openbsd socat ncat openssl time
# linux-perf).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RUNS=${RUNS:-50}
KELVARO=$BUILD/kelvaro
work=$(mktemp -d)
servers=()
trap 'kill -9 "${servers[@]}" 2>/dev/null; rm -rf "$work"' EXIT

"$BUILD/bench/echo_server" >"$work/port" &
servers+=($!) && disown
while [ ! -s "$work/port" ]; do sleep 0.05; done
port=$(cat "$work/port")

# The same program with the C++ runtime linked as a shared library, as a packager may choose.
shared=$BUILD-shared-runtime
[ -f "$shared/build.ninja" ] ||
    cmake -S . -B "$shared" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARO_STATIC_CXX_RUNTIME=OFF \
        -DKELVARO_BUILD_WINDOW=OFF -DKELVARO_BUILD_TESTS=OFF -DKELVARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$shared" --target kelvaro >/dev/null

printf 'hello\r\n' >"$work/hello"
hyperfine --warmup 5 --runs "$RUNS" --export-json "$work/round_trip.json" \
    -n "kelvaro -s" "$KELVARO -h 127.0.0.1 -p $port -s hi" \
    -n "kelvaro -i" "$KELVARO -h 127.0.0.1 -p $port -i -c n <$work/hello" \
    -n "kelvaro -H localhost" "$KELVARO -H localhost -p $port -s hi" \
    -n "kelvaro -N -a" "$KELVARO -h 127.0.0.1 -p $port -N -a -s hi" \
    -n "shared-runtime" "$shared/kelvaro -h 127.0.0.1 -p $port -s hi" \
    -n "bare C client" "$BUILD/bench/bare_client 127.0.0.1 $port hi" \
    -n "nc -N" "printf 'hi\r\n' | nc -N 127.0.0.1 $port" \
    -n socat "printf 'hi\r\n' | socat - TCP:127.0.0.1:$port" >"$work/hyperfine.txt"

# compare JSON TITLE REFERENCE: each command's median wall time, and its ratio to the reference's.
compare() {
    python3 - "$@" <<'PY'
import json, statistics, sys
path, title, reference = sys.argv[1:4]
results = {r["command"]: statistics.median(r["times"]) for r in json.load(open(path))["results"]}
print(title)
for name, median in results.items():
    ratio = "" if name == reference else f"   {median / results[reference]:4.2f} of {reference}"
    print(f"  {name:26} {median * 1000:7.3f} ms{ratio}")
PY
}
compare "$work/round_trip.json" \
    "Batch round trip (median wall time, each started through sh -c as a script would)" \
    "bare C client"

if [ -n "${BASELINE:-}" ]; then
    echo "Plain round trip against $BASELINE (run in turns, median wall time)"
    bench/paired.py $((RUNS * 4)) kelvaro "$KELVARO -h 127.0.0.1 -p $port -s hi" \
        baseline "$BASELINE -h 127.0.0.1 -p $port -s hi"
fi

# TLS: a CA and a certificate for localhost and 127.0.0.1 made by openssl, served by an echo
# service that answers once and closes, so that the clients which read until the end end with
# the reply as kelvaro does. Every client checks the certificate against the same CA file.
if [ -x "$BUILD/bench/tls_echo_server" ]; then
    (
        cd "$work"
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 \
            -keyout ca.key -out ca.pem -subj "/CN=Bench CA" \
            -addext keyUsage=critical,keyCertSign,cRLSign
        openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout key.pem \
            -out leaf.csr -subj /CN=localhost
        printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >leaf.ext
        openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
            -extfile leaf.ext -out cert.pem
    ) 2>/dev/null
    "$BUILD/bench/tls_echo_server" "$work/cert.pem" "$work/key.pem" >"$work/tls_port" &
    servers+=($!) && disown
    while [ ! -s "$work/tls_port" ]; do sleep 0.05; done
    tls_port=$(cat "$work/tls_port")
    ca=$work/ca.pem
    hyperfine --warmup 5 --runs "$RUNS" --export-json "$work/tls.json" \
        -n "kelvaro -t" "$KELVARO -t -h 127.0.0.1 -p $tls_port -f $ca -s hi" \
        -n "kelvaro -t -H localhost" "$KELVARO -t -H localhost -p $tls_port -f $ca -s hi" \
        -n "bare TLS client" "$BUILD/bench/bare_tls_client 127.0.0.1 $tls_port $ca hi" \
        -n "openssl s_client" "printf 'hi\r\n' | openssl s_client -quiet -CAfile $ca \
            -verify_return_error -verify_ip 127.0.0.1 -connect 127.0.0.1:$tls_port 2>/dev/null" \
        -n "socat OPENSSL" "printf 'hi\r\n' | socat - OPENSSL:127.0.0.1:$tls_port,cafile=$ca" \
        -n "ncat --ssl-verify" \
        "printf 'hi\r\n' | ncat --ssl-verify --ssl-trustfile $ca localhost $tls_port" \
        >"$work/hyperfine_tls.txt"
    compare "$work/tls.json" "TLS round trip (median wall time; ncat checks names only)" \
        "kelvaro -t"
    echo "TLS round trip against the bare TLS client, both started directly (in turns, median)"
    bench/paired.py $((RUNS * 4)) kelvaro "$KELVARO -t -h 127.0.0.1 -p $tls_port -f $ca -s hi" \
        bare "$BUILD/bench/bare_tls_client 127.0.0.1 $tls_port $ca hi"
    if [ -n "${BASELINE:-}" ]; then
        echo "TLS round trip against $BASELINE (run in turns, median wall time)"
        bench/paired.py $((RUNS * 4)) kelvaro "$KELVARO -t -h 127.0.0.1 -p $tls_port -f $ca -s hi" \
            baseline "$BASELINE -t -h 127.0.0.1 -p $tls_port -f $ca -s hi"
    fi
    # STARTTLS: the SMTP-like service of tools/, with the same certificate; each client speaks
    # the opening, then TLS, sends QUIT and has 221 back.
    smtp_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    python3 tools/starttls_service.py "$smtp_port" "$work/cert.pem" "$work/key.pem" &
    servers+=($!) && disown
    until python3 -c "import socket; socket.create_connection(('127.0.0.1', $smtp_port)).close()" \
        2>/dev/null; do sleep 0.05; done
    hyperfine --warmup 5 --runs "$RUNS" --export-json "$work/starttls.json" \
        -n "kelvaro --starttls smtp" \
        "$KELVARO -t --starttls smtp -h 127.0.0.1 -p $smtp_port -f $ca -s QUIT" \
        -n "openssl s_client -starttls" "printf 'QUIT\r\n' | openssl s_client -starttls smtp \
            -quiet -CAfile $ca -verify_return_error -verify_ip 127.0.0.1 \
            -connect 127.0.0.1:$smtp_port 2>/dev/null" >"$work/hyperfine_starttls.txt"
    compare "$work/starttls.json" "STARTTLS smtp round trip (median wall time)" \
        "kelvaro --starttls smtp"
fi

peak_kib() {
    /usr/bin/time -v "$KELVARO" -h 127.0.0.1 -p "$port" -s "$@" 2>"$work/time.txt" >/dev/null
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
}
small=$(peak_kib hi)
# A mebibyte of text, as sixteen words: the system takes at most 128 KiB in one argument.
word=$(head -c 65535 /dev/zero | tr '\0' x)
mebibyte=()
for _ in $(seq 16); do mebibyte+=("$word"); done
large=$(peak_kib "${mebibyte[@]}")
awk -v small="$small" -v large="$large" 'BEGIN {
    printf "Peak RSS of a batch run: %.2f MiB; with a 1 MiB text %.2f MiB (%.1f MiB more)\n",
        small / 1024, large / 1024, (large - small) / 1024 }'

# 64 MiB of standard input (-i), sent as it is read, from a file and through a pipe, to a service
# that reads it all (-N -a: the echo comes back as the input goes out): held a bounded part at a
# time.
head -c $((64 * 1024 * 1024)) /dev/urandom >"$work/input"
input_peak() {
    /usr/bin/time -v sh -c "$1" 2>"$work/time.txt" >/dev/null
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
}
from_file=$(input_peak "$KELVARO -h 127.0.0.1 -p $port -i -c n -N -a <$work/input")
from_pipe=$(input_peak "cat $work/input | $KELVARO -h 127.0.0.1 -p $port -i -c n -N -a")
awk -v file="$from_file" -v pipe="$from_pipe" 'BEGIN {
    printf "Peak RSS with 64 MiB of standard input (-i): %.2f MiB from a file, %.2f MiB through a pipe\n",
        file / 1024, pipe / 1024 }'

# A service that never answers: the run ends by its time-out.
"$BUILD/bench/echo_server" >"$work/silent_port" &
silent=$!
servers+=($!) && disown
while [ ! -s "$work/silent_port" ]; do sleep 0.05; done
kill -STOP $silent  # connections still complete in the kernel's backlog; nothing is echoed
# perf counts the task's CPU clock exactly; rusage here comes in whole scheduler ticks.
perf stat -x, -e task-clock -o "$work/cpu.csv" \
    "$KELVARO" -h 127.0.0.1 -p "$(cat "$work/silent_port")" -s hi || status=$?
awk -F, -v status="${status:-0}" '/task-clock/ {
    printf "Time-out run: %.2f ms CPU (task clock), exit status %s\n", $1, status }' "$work/cpu.csv"
# The same with a reply wait of 200 ms (-w): the wall time of the whole run.
silent_port=$(cat "$work/silent_port")
hyperfine --runs 10 -i --export-json "$work/short_wait.json" \
    "$KELVARO -h 127.0.0.1 -p $silent_port -s hi -w 200ms" >/dev/null
"$KELVARO" -h 127.0.0.1 -p "$silent_port" -s hi -w 200ms || short_status=$?
python3 - "$work/short_wait.json" "${short_status:-0}" <<'PY'
import json, statistics, sys
times = json.load(open(sys.argv[1]))["results"][0]["times"]
print(f"Time-out run with -w 200ms: {statistics.median(times) * 1000:.1f} ms wall time (median of "
      f"{len(times)}), exit status {sys.argv[2]}")
PY
kill -CONT $silent
