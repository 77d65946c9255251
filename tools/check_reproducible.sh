#!/usr/bin/env bash
# Builds the Debian package twice from this tree, in two folders, with a different umask and time
# zone, without setting anything a builder would have to know about, and fails unless the two
# builds' packages (the program's and its debug symbols') are the same to the byte. The clock
# cannot enter: every time stamp is the changelog's.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

package() {
    DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" tools/debian_package.sh "$1"
}

(umask 022 && TZ=UTC package "$work/first")
# Not a folder with a space in its name: dpkg's -ffile-prefix-map, which keeps the build's folder
# out of the debug symbols, is split at a space by every build system.
(umask 002 && TZ=Pacific/Kiritimati package "$work/second/deeper")
for deb in "$work"/first/*.deb; do
    name=$(basename "$deb")
    if ! cmp "$deb" "$work/second/deeper/$name"; then
        echo "not reproducible: the two builds' $name differ" >&2
        exit 1
    fi
    echo "reproducible: $name the same to the byte in two builds ($(sha256sum <"$deb" | cut -c1-16))"
done
