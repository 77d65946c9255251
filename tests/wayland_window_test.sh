#!/usr/bin/env bash
# On a headless Wayland compositor (weston) started here: the window is exposed on Qt's wayland
# platform and closes cleanly, and the real program starts there without a word on standard error.
set -euo pipefail
source "$(dirname "$0")/require.sh"
require weston
kelvaro=$1
exposed_check=$2
work=$(mktemp -d)
chmod 700 "$work"
weston_pid=
kelvaro_pid=
trap 'kill $kelvaro_pid $weston_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
socket=kelvaro-test-$$
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
    [ -S "$work/$socket" ] && break
    sleep 0.05
done
[ -S "$work/$socket" ] || { echo "weston did not start:" >&2; cat "$work/weston.log" >&2; exit 1; }
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
unset DISPLAY
# Under the sanitizers each allocation's stack is taken whole, so that what a system library
# keeps (Mesa's EGL, where a GL driver is installed) is known by it and suppressed
# (tests/lsan.supp); the quick unwinder stops at a driver that has been unloaded.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

status=0
timeout 30 "$exposed_check" || status=$?
if [ $status -ne 0 ]; then
    echo "the window check on wayland ended with status $status (124: it hung); weston said:" >&2
    cat "$work/weston.log" >&2
    exit 1
fi

"$kelvaro" 2>"$work/stderr" &
kelvaro_pid=$!
sleep 2
kill -0 $kelvaro_pid || { echo "kelvaro ended on its own:" >&2; cat "$work/stderr" >&2; exit 1; }
[ ! -s "$work/stderr" ] || { echo "kelvaro said:" >&2; cat "$work/stderr" >&2; exit 1; }
echo "wayland window: 2 passed, 0 failed"
