#!/usr/bin/env bash
# Builds the Debian package from debian/ as a distribution would (dpkg-buildpackage, the suite run
# in the build) and checks it: lintian at its most pedantic reports nothing on the upload, the
# debug symbols come in a package of their own, the metainfo and the desktop entry validate, and
# the package unpacked into a scratch folder (never installed) holds every file and runs: a batch
# run against a local echo service, the window on Qt's offscreen platform, and bash completion.
#   tests/package_test.sh ECHO_SERVER
set -euo pipefail
source "$(dirname "$0")/require.sh"
require dpkg-buildpackage dh dpkg-deb lintian appstreamcli desktop-file-validate
echo_server=$(realpath "$1")
work=$(mktemp -d)
server=
window=
trap 'kill $server $window 2>/dev/null; rm -rf "$work"' EXIT

passed=0
failed=0
check() {
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "failed: $*" >&2
        failed=$((failed + 1))
    fi
}

DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
    "$(dirname "$0")/../tools/debian_package.sh" "$work/out"
if [[ " ${DEB_BUILD_OPTIONS:-} " != *" nocheck "* ]]; then
    grep -E 'tests passed' "$work/out/build.log"
    check grep -q '^100% tests passed' "$work/out/build.log"
fi
deb=$(echo "$work"/out/kelvaro_*.deb)
check test -f "$(echo "$work"/out/kelvaro-dbgsym_*.deb)"
check test -f "$(echo "$work"/out/kelvaro_*.buildinfo)"
lintian --pedantic --info --display-experimental "$work"/out/kelvaro_*.changes \
    >"$work/lintian.txt" 2>&1 || true
sed -i '/^running with root privileges/d' "$work/lintian.txt"
cat "$work/lintian.txt"
check test ! -s "$work/lintian.txt"

root=$work/root
dpkg-deb -x "$deb" "$root"
has_file() { [ -n "$(find "$root/usr" -path "$root/usr/$1" -type f)" ]; }
for file in bin/kelvaro 'lib/*/kelvaro/kelvaro-window.so' 'lib/*/kelvaro/kelvaro-tls.so' \
    share/applications/org.kelvaro.Kelvaro.desktop \
    share/metainfo/org.kelvaro.Kelvaro.metainfo.xml share/man/man1/kelvaro.1.gz \
    share/doc/kelvaro/copyright share/doc/kelvaro/changelog.gz share/locale/de/LC_MESSAGES/kelvaro.mo \
    share/bash-completion/completions/kelvaro share/icons/hicolor/scalable/apps/kelvaro.svg; do
    check has_file "$file"
done
for size in 16 24 32 48 64 128 256; do
    check has_file "share/icons/hicolor/${size}x$size/apps/kelvaro.png"
done
check desktop-file-validate "$root/usr/share/applications/org.kelvaro.Kelvaro.desktop"
check appstreamcli validate --no-net "$root/usr/share/metainfo/org.kelvaro.Kelvaro.metainfo.xml"

kelvaro=$root/usr/bin/kelvaro
"$echo_server" >"$work/port" &
server=$!
while [ ! -s "$work/port" ]; do sleep 0.05; done
status=0
env -i "$kelvaro" -h 127.0.0.1 -p "$(cat "$work/port")" -s hello || status=$?
check [ $status -eq 0 ]
# TLS comes from the unpacked module: a service without TLS is told apart from one not reached.
status=0
env -i "$kelvaro" -t -h 127.0.0.1 -p "$(cat "$work/port")" -s hello 2>"$work/tls" || status=$?
check [ $status -eq 9 ]
check grep -q "did not answer in TLS" "$work/tls"
check grep -q libssl3 <(dpkg-deb -f "$deb" Depends)
# The installed catalogue is found from the installed binary folder, and the desktop entry carries
# its translation.
env -i LC_ALL=C.UTF-8 LANGUAGE=de "$kelvaro" -h 127.0.0.1 -p 1 -v -s x 2>"$work/german" || true
check grep -q "^kelvaro: Keine Verbindung mit 127.0.0.1:1 m" "$work/german"
check grep -q "^Comment\[de\]=" "$root/usr/share/applications/org.kelvaro.Kelvaro.desktop"

# The window opens from the unpacked module, says nothing, and ends when told to.
mkdir -m 700 "$work/runtime"
env -i QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" "$kelvaro" 2>"$work/stderr" &
window=$!
sleep 2
check kill -0 $window
kill -TERM $window
status=0
wait $window || status=$?
window=
check [ $status -eq 143 ]
check test ! -s "$work/stderr"

completes() {
    local expected=$1
    shift
    # shellcheck source=/dev/null
    source "$root/usr/share/bash-completion/completions/kelvaro"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _kelvaro
    [ "${COMPREPLY[*]}" = "$expected" ]
}
check completes "Y N" kelvaro -h 127.0.0.1 -c ""
check completes "N" kelvaro -c N
check completes "-h -H -p -c -s -o -a -w -e -i -I -N -v -t -n -k -f --cert --key --pass-file --proxy --starttls --no-strict --tls-min --tls-max --ciphers --tls13-ciphers --alpn --connect-timeout --until --save-chain --timing" kelvaro ""
check completes "smtp sieve" kelvaro -t --starttls s
check completes "--starttls" kelvaro -t --st
check completes "$root/usr/bin/kelvaro" kelvaro -t -f "$root/usr/bin/kel"
check completes "--help --version" kelvaro --
check completes "200ms" kelvaro -s x -w 2
check completes "-p" kelvaro -h 127.0.0.1 -p
check completes "" kelvaro -p ""

echo "package: $passed passed, $failed failed"
[ $failed -eq 0 ]
