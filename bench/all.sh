#!/usr/bin/env bash
# Every performance figure in one run, on this machine: the batch round trip against nc and
# socat, peak RSS and the CPU of a time-out run, the codec against Qt's converters, the time to a
# visible window against PacketSender, and the window under a 256 MiB flood. Installs what it
# needs from Debian's packages and builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install_missing.sh
install_missing cmake ninja-build g++ libbenchmark-dev qt6-base-dev hyperfine netcat-openbsd socat \
    time linux-perf xvfb xauth xdotool packetsender x11-xserver-utils python3
[ -f build/build.ninja ] || cmake --preset default >&2
cmake --build --preset default >&2

echo "Kelvaro performance, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores," \
    "$(free -g | awk '/Mem:/ { print $2 }') GiB, Linux $(uname -r)"
echo
bench/batch.sh 2>/dev/null | grep -v -i warning | grep -v '^ *$'
echo
build/bench/codec_bench --benchmark_min_time=0.5 --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
rows = {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("aggregate_name") != "median": continue
    name, kind = b["run_name"].split("/")
    rows.setdefault(int(kind), {})[name] = b["real_time"] / 1000
kinds = ["ascii", "latin", "cjk", "emoji"]
print("UTF-8 codec on 64 KiB (median, microseconds; ratio below 1 is faster than Qt)")
print(f"  {\"input\":6} {\"decode\":>8} {\"Qt\":>8} {\"ratio\":>6}   {\"encode\":>8} {\"Qt\":>8} {\"ratio\":>6}")
for kind, r in sorted(rows.items()):
    print(f"  {kinds[kind]:6} {r[\"DecodeOwn\"]:8.1f} {r[\"DecodeQt\"]:8.1f} {r[\"DecodeOwn\"] / r[\"DecodeQt\"]:6.2f}"
          f"   {r[\"EncodeOwn\"]:8.1f} {r[\"EncodeQt\"]:8.1f} {r[\"EncodeOwn\"] / r[\"EncodeQt\"]:6.2f}")
'
echo
bench/window_start.sh
echo
bench/window_flood.sh 2>/dev/null
