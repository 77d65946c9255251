#!/usr/bin/env bash
# Under a real X server (xvfb-run): the window appears with its caption and closing it ends the
# program; a misplaced word shows the usage box as well as the text on standard error, and
# closing the box ends the run with the usage status.
set -euo pipefail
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

"$kelvaro" foo bar 2>"$work/stderr" &
pid=$!
"$close_window" "$(visible_window Kelvaro)"
status=0
wait $pid || status=$?
[ $status -eq 2 ] || { echo "the usage box ended the program with status $status" >&2; exit 1; }
grep -qxF 'Usage Kelvaro -h RemoteHostIP -p RemoteHostPort -c Y|N {Send CrLF} -s StringToSend' \
    "$work/stderr" || { echo "no usage text on standard error" >&2; exit 1; }
echo "real window: 2 passed, 0 failed"
