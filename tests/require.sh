# Sourced by the test scripts: a test that needs a tool the machine does not have is skipped with
# the reason (ctest's SKIP_RETURN_CODE, 77), never failed for that.
require() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: needs $tool, which is not installed" >&2
            exit 77
        fi
    done
}
