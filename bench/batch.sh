#!/usr/bin/env bash
# The batch mode's figures against a local echo service:
#   - round trip (start, connect, send "hi", first reply, exit) with -s, with 7 bytes of standard
#     input (-i), by the name localhost (-H), with -N -a (the service closes at the end of input),
#     with the C++ runtime linked shared rather than static, and against a bare C client, nc -N
#     and socat: median wall time over hyperfine runs in one run, started through sh -c alike;
#   - peak RSS of a batch run (GNU time), with a short text, with a mebibyte of text, and with
#     64 MiB of standard input (-i);
#   - CPU time of a run that ends by the 5000 ms reply time-out, and the wall time of one that
#     ends by a reply wait of 200 ms (-w 200ms).
# Needs a built tree (./dev run once, or cmake --build build) and hyperfine, nc, socat, GNU time
# and perf (Debian packages hyperfine netcat-openbsd socat time linux-perf).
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

python3 - "$work/round_trip.json" <<'PY'
import json, statistics, sys
results = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
bare = results["bare C client"]
print("Batch round trip (median wall time, each started through sh -c as a script would)")
for name, median in results.items():
    ratio = "" if name == "bare C client" else f"   {median / bare:4.2f} of the bare C client"
    print(f"  {name:22} {median * 1000:7.3f} ms{ratio}")
PY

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

# 64 MiB of standard input (-i), read to its end before connecting: held once.
head -c $((64 * 1024 * 1024)) /dev/urandom >"$work/input"
/usr/bin/time -v "$KELVARO" -h 127.0.0.1 -p "$port" -i -c n <"$work/input" 2>"$work/time.txt" \
    >/dev/null
input_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
awk -v small="$small" -v input="$input_kib" 'BEGIN {
    printf "Peak RSS with 64 MiB of standard input (-i): %.2f MiB (%.1f MiB beyond the input)\n",
        input / 1024, (input - 65536) / 1024 }'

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
