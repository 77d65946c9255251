# Sourced by the benchmarks that stream through the local echo service: starts it, sets port, and
# stops it, with the work folder, when the script ends.
work=$(mktemp -d)
"$BUILD/bench/echo_server" >"$work/port" &
echo_service=$!
disown $echo_service
trap 'kill -9 $echo_service 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/port" ]; do sleep 0.05; done
port=$(cat "$work/port")
