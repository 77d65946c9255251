#!/usr/bin/env bash
# Builds the Debian package twice from this tree, in two folders, with a different umask and time
# zone, without setting anything a builder would have to know about, and fails unless the two
# packages are the same to the byte. The clock cannot enter: every time stamp is the last commit's.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

package() {
    local folder=$1
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARO_BUILD_TESTS=OFF \
        -DKELVARO_BUILD_BENCH=OFF >"$work/log" 2>&1 &&
        cmake --build "$folder" >>"$work/log" 2>&1 &&
        (cd "$folder" && cpack -G DEB >>"$work/log" 2>&1) ||
        { cat "$work/log" >&2; return 1; }
    echo "$folder"/kelvaro_*.deb
}

first=$(umask 022 && TZ=UTC package "$work/first")
second=$(umask 002 && TZ=Pacific/Kiritimati package "$work/second folder")
if cmp "$first" "$second"; then
    echo "reproducible: two builds of the package are the same to the byte ($(sha256sum <"$first" | cut -c1-16))"
else
    echo "not reproducible: the two packages differ" >&2
    exit 1
fi
