#!/usr/bin/env bash
# With /proc unmounted kelvaro cannot tell where it is installed: it must then refuse to load
# the window's module rather than take one from the working directory or the library search
# path, where a planted module waits.
set -euo pipefail
kelvaro=$1
planted=$2  # a folder holding a planted kelvaro-window.so
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/require.sh"
require unshare
if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "skipped: no mount namespace can be made here" >&2
    exit 77
fi
mkdir -p "$work/lib/kelvaro" "$work/cwd"
cp "$planted/kelvaro-window.so" "$work/cwd/"
cp "$planted/kelvaro-window.so" "$work/lib/kelvaro/"
cd "$work/cwd"
status=0
DISPLAY=:65000 LD_LIBRARY_PATH=$planted unshare --mount --propagation private \
    sh -c 'umount -l /proc && exec "$0"' "$kelvaro" >"$work/out" 2>"$work/err" || status=$?
cat "$work/out" "$work/err"
[ $status -eq 5 ] || { echo "status $status, not 5" >&2; exit 1; }
grep -qx "kelvaro: cannot load the window: the program's own folder is unknown (/proc/self/exe cannot be read)" \
    "$work/err" || { echo "no clear reason on standard error" >&2; exit 1; }
echo "module path: 1 passed, 0 failed"
