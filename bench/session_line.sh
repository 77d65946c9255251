#!/usr/bin/env bash
# -I with input that has no line end, against -i with the same input: 400 MB of one byte repeated,
# through a pipe, to the local echo service, both ending with -N; peak RSS and CPU time of each
# (GNU time), side by side in one run. -I's line bound keeps it within a few MiB of -i.
# Needs a built tree and GNU time (Debian package time).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
BYTES=${BYTES:-400000000}
source bench/echo_service.sh

measure() {
    head -c "$BYTES" /dev/zero | tr '\0' x |
        /usr/bin/time -f '%M %U %S' -o "$work/time" \
            "$BUILD/kelvaro" -h 127.0.0.1 -p "$port" -c n -N "$@" >/dev/null
    read -r kib user system <"$work/time"
    printf '  kelvaro %-6s peak RSS %6.1f MiB, CPU %5.2f s\n' "$1" "$(echo "$kib / 1024" | bc -l)" \
        "$(echo "$user + $system" | bc -l)"
}

echo "$BYTES bytes without a line end, through a pipe"
for run in 1 2 3; do
    measure -i -a
    measure -I
done
