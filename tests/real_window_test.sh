#!/usr/bin/env bash
# Under a real X server (xvfb-run): the window appears with its caption and closing it ends the
# program, also when it was started without standard descriptors; a misplaced word shows the
# usage box as well as the text on standard error, and closing the box ends the run with the
# usage status, unless it was started from a terminal or with standard error to a file or a pipe,
# which get the text alone. With a display that is not there, or one that nobody can see, the
# usage status and text stand alone; a display that refuses the program is named as the cause.
# Then, under a window manager
# (openbox), the window as first shown is exactly what a 1-pixel resize and back gives: the
# layout follows the framed outer size from the start.
set -euo pipefail
source "$(dirname "$0")/require.sh"
require xvfb-run xdotool xprop xwd openbox script
# Its own X server, once the tools are known to be there. Without -noreset the server starts
# afresh each time its last client leaves, and a program that connects meanwhile is refused: the
# steps below run one client after another, and about one run in three failed so on a busy machine.
[ -n "${KELVARO_UNDER_XVFB:-}" ] ||
    exec env KELVARO_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
# On a loaded machine the server may not answer yet when xvfb-run hands over: wait until it does
# (10 s at most), so that the program is not the first to find out.
for _ in $(seq 200); do
    xprop -root >/dev/null 2>&1 && break
    sleep 0.05
done
kelvaro=$1
close_window=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

visible_window() {
    for _ in $(seq 400); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    echo "no visible window named '$1'" >&2
    return 1
}

"$kelvaro" &
pid=$!
"$close_window" "$(visible_window "Kelvaro Interface")"
wait $pid || { echo "closing the window ended the program with status $?" >&2; exit 1; }

# Started with its standard descriptors closed, as some launchers start programs: the display's
# connection never takes their numbers, where the toolkit's warnings would go into it.
"$kelvaro" >&- 2>&- </dev/null &
pid=$!
"$close_window" "$(visible_window "Kelvaro Interface")"
wait $pid || { echo "without standard descriptors, the window ended with status $?" >&2; exit 1; }

# Standard error that nobody reads as text, as a desktop launcher leaves it: the box shows.
"$kelvaro" foo bar 2>/dev/null </dev/null &
pid=$!
"$close_window" "$(visible_window Kelvaro)"
status=0
wait $pid || status=$?
[ $status -eq 2 ] || { echo "the usage box ended the program with status $status" >&2; exit 1; }
usage_text='Usage Kelvaro -h RemoteHostIP -p RemoteHostPort -c Y|N {Send CrLF} -s StringToSend
kelvaro: "foo" belongs to no option; only the text of -s goes on over several words
kelvaro --help lists every option'
# Runs kelvaro with a limit, so that a box nobody can see fails the test instead of hanging it.
expect_run() {
    local want_status=$1 want_stderr=$2
    shift 2
    local status=0
    timeout 20 env "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
    if [ $status -ne "$want_status" ] || [ "$(cat "$work/stderr")" != "$want_stderr" ] ||
        [ -s "$work/stdout" ]; then
        echo "$*: status $status (want $want_status), standard error:" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
}
# Standard error to a file or a pipe, as from cron, nohup or a script: the text is read there, and
# no box holds the run up.
expect_run 2 "$usage_text" "$kelvaro" foo bar
status=0
piped=$(timeout 20 "$kelvaro" foo bar 2>&1 </dev/null | cat) || status=$?
[ $status -eq 2 ] && [ "$piped" = "$usage_text" ] ||
    { echo "usage error into a pipe: status $status, output $piped" >&2; exit 1; }
# From a terminal the usage text is what the person sees: no box holds up the script.
status=0
timeout 20 script -qec "$kelvaro foo bar" /dev/null >"$work/stdout" 2>&1 </dev/null || status=$?
if [ $status -ne 2 ] || ! grep -qF "$usage_text" "$work/stdout"; then
    echo "from a terminal: status $status (want 2, and no box), output:" >&2
    cat "$work/stdout" >&2
    exit 1
fi
# A runtime folder of its own, so that Qt has nothing to warn about on a start that succeeds.
mkdir -m 700 "$work/runtime"
expect_run 2 "$usage_text" DISPLAY=:55 "$kelvaro" foo bar
expect_run 2 "$usage_text" DISPLAY=:55 QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
    "$kelvaro" foo bar
expect_run 2 "$usage_text" QT_QPA_PLATFORM=minimal XDG_RUNTIME_DIR="$work/runtime" "$kelvaro" foo bar
expect_run 2 "$usage_text" -u DISPLAY -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=stale "$kelvaro" foo bar
expect_run 5 "kelvaro: cannot open the window (DISPLAY=:55): could not connect to display :55" \
    DISPLAY=:55 "$kelvaro"
# A server that refuses a client without its cookie (the sudo or ssh -X case) is named as the
# cause, also when another platform was tried first.
refused="Authorization required, but no authorization protocol specified"
expect_run 5 "kelvaro: cannot open the window (DISPLAY=$DISPLAY): $refused" \
    -u XAUTHORITY -u WAYLAND_DISPLAY HOME=/nonexistent "$kelvaro"
expect_run 5 "kelvaro: cannot open the window (QT_QPA_PLATFORM=wayland;xcb, DISPLAY=$DISPLAY): $refused" \
    -u XAUTHORITY -u WAYLAND_DISPLAY HOME=/nonexistent QT_QPA_PLATFORM="wayland;xcb" "$kelvaro"
# A capture of the window's contents once they have stopped changing.
settled_capture() {
    local previous=
    for _ in $(seq 100); do
        xwd -id "$1" -silent >"$work/capture"
        local current
        current=$(md5sum <"$work/capture")
        [ "$current" = "$previous" ] && { echo "$current"; return 0; }
        previous=$current
        sleep 0.1
    done
    echo "the window never stopped changing" >&2
    return 1
}

# Polls until the X property named is set on the given window.
wait_for_property() {
    for _ in $(seq 200); do
        xprop "$@" 2>/dev/null | grep -q -e ' = ' -e ' # 0x' && return 0
        sleep 0.05
    done
    echo "no $* on the X server" >&2
    return 1
}

openbox >"$work/openbox.log" 2>&1 &
openbox_pid=$!
trap 'kill $openbox_pid 2>/dev/null; rm -rf "$work"' EXIT
wait_for_property -root _NET_SUPPORTING_WM_CHECK || {
    kill -0 $openbox_pid 2>/dev/null || echo "openbox ended; it said:" >&2
    cat "$work/openbox.log" >&2
    exit 1
}
"$kelvaro" &
pid=$!
id=$(visible_window "Kelvaro Interface")
wait_for_property -id "$id" _NET_FRAME_EXTENTS
first=$(settled_capture "$id")
eval "$(xdotool getwindowgeometry --shell "$id")"
xdotool windowsize "$id" "$WIDTH" $((HEIGHT + 1))
settled_capture "$id" >/dev/null
xdotool windowsize "$id" "$WIDTH" "$HEIGHT"
after_resize=$(settled_capture "$id")
"$close_window" "$id"
wait $pid || { echo "closing the framed window ended the program with status $?" >&2; exit 1; }
[ "$first" = "$after_resize" ] ||
    { echo "the first layout under a window manager differs from the resized one" >&2; exit 1; }
echo "real window: 14 passed, 0 failed"
