# Shared by the test scripts (resources.sh, e2e/ and wine/): failing, passing and skipping a
# case, and the tools a script needs. A missing tool makes the test count as skipped (CTest's
# SKIP_RETURN_CODE); ./test.sh installs every tool, and fails on a skipped test.

passed=0

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit 77
}

# pass [WHAT]: counts a case as passed once its checks are through, naming it where given;
# report_passed closes with the count.
pass() {
    [ $# -eq 0 ] || echo "PASS: $*"
    passed=$((passed + 1))
}
report_passed() {
    echo "$passed passed, 0 failed"
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (./test.sh installs it)"
    done
}
