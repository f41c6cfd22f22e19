# Shared by the test scripts (resources.sh, e2e/ and wine/): failing, passing and skipping a
# case, and the tools a script needs. A missing tool makes the test count as skipped (CTest's
# SKIP_RETURN_CODE); ./test.sh installs every tool, and fails on a skipped test.

passed=0

# A command that fails where nothing checks it ends the script (set -e) without a word; this names
# it. Commands in a command substitution are left alone: their failure does not end the script.
set -o errtrace
trap 'failed_status=$?; [ "$BASHPID" != "$$" ] || echo "FAIL: \"$BASH_COMMAND\" ended with" \
    "status $failed_status (${BASH_SOURCE[0]##*/}, line $LINENO)" >&2' ERR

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
