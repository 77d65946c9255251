#!/usr/bin/env bash
# Every performance figure in one run, on this machine: the batch round trip against nc and
# socat (and against the build BASELINE names, when it is set), the TLS round trip against
# openssl s_client, socat and ncat, peak RSS and the CPU of a time-out run, the codec against
# Qt's converters, the time to the window on screen against a bare Qt window, the window under a 256 MiB
# flood, -I with input that has no line end against -i, a 200 MB stream against nc, and a soak of 10,000 batch runs and 10,000 window cycles. Installs what it needs from
# Debian's packages and builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install_missing.sh
install_missing cmake ninja-build g++ libbenchmark-dev qt6-base-dev libssl-dev hyperfine \
    netcat-openbsd socat ncat openssl time linux-perf xvfb xauth libx11-dev python3
[ -f build/build.ninja ] || cmake --preset default >&2
cmake --build --preset default >&2

echo "Kelvaro performance, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores," \
    "$(free -g | awk '/Mem:/ { print $2 }') GiB, Linux $(uname -r)"
echo
bench/batch.sh 2>/dev/null | grep -v -i warning | grep -v '^ *$'
echo
bench/session_line.sh
echo
bench/stream.sh
echo
build/bench/codec_bench --benchmark_min_time=0.3 --benchmark_repetitions=7 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    python3 bench/codec_table.py
echo
bench/window_start.sh
echo
bench/window_flood.sh 2>/dev/null
echo
bench/soak.sh
