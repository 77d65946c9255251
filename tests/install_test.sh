#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks that every file is there, that the desktop
# entry is valid, and that the installed kelvaro runs from its installed place and finds its
# window module there.
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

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
installed() { [ -n "$(find "$stage/usr" -path "$stage/usr/$1" -type f)" ]; }

for file in bin/kelvaro 'lib*/kelvaro/kelvaro-window.so' share/applications/kelvaro.desktop \
    share/icons/hicolor/64x64/apps/kelvaro.png share/man/man1/kelvaro.1; do
    check installed "$file"
done
check desktop-file-validate "$stage/usr/share/applications/kelvaro.desktop"

kelvaro=$stage/usr/bin/kelvaro
status=0
env -i "$kelvaro" -h 1.2.3 -p 1 -s x || status=$?
check [ $status -eq 3 ]
# With a display that is not there, the window fails inside Qt: so the module was found and loaded.
status=0
env -i DISPLAY=:65000 "$kelvaro" 2>"$stage/stderr" || status=$?
check [ $status -eq 5 ]
check grep -q "^kelvaro: cannot open the window: " "$stage/stderr"

echo "install: $passed passed, $failed failed"
[ $failed -eq 0 ]
