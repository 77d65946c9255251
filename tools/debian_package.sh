#!/usr/bin/env bash
# Builds the Debian package from debian/ in a copy of this tree's files (tracked, or new and not
# ignored), so that nothing a package build leaves behind lands in the work tree:
#   tools/debian_package.sh FOLDER
# leaves kelvaro_*.deb, kelvaro-dbgsym_*.deb, the .buildinfo and the .changes in FOLDER. What
# DEB_BUILD_OPTIONS says is followed (nocheck leaves the suite out).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p "$1/source"
out=$(realpath "$1")
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$out/source"
(cd "$out/source" && dpkg-buildpackage -us -uc -b >"$out/build.log" 2>&1) ||
    { tail -n 80 "$out/build.log" >&2; exit 1; }
