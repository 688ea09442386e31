# Sourced first by each check script of this directory (run_programs.sh and
# make_deb.sh build on it):
#   require_tools TOOL...   ends the check as skipped (exit 77) unless all are there
#   $scratch                a directory of the check's own, removed at its end
#   fail MESSAGE            reports one failed check and counts it
#   finish WHAT             ends with status 1 and the count if anything failed,
#                           else with status 0 and "ok: WHAT"
require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nucleus-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed: $*"
        exit 1
    fi
    echo "ok: $*"
    exit 0
}
