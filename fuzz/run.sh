#!/usr/bin/env bash
# Runs every fuzz target for the given time (seconds, default 60) or, with RUNS set, for that many
# executions, each from a copy of its seed corpus. Needs a build of the fuzz preset.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
limit=(-max_total_time="$seconds")
[ -n "${RUNS:-}" ] && limit=(-runs="$RUNS")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in decode encode codec_paths command_line reply escapes; do
    cp -r "fuzz/corpus/$target" "$work/$target"
    build-fuzz/fuzz/${target}_fuzz "${limit[@]}" -print_final_stats=1 "$work/$target" \
        >"$work/$target.log" 2>&1 || { cat "$work/$target.log"; echo "$target: FAILED"; exit 1; }
    runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$work/$target.log")
    echo "fuzz $target: $runs executions, no finding"
done
