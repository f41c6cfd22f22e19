#!/usr/bin/env bash
# Runs a QtTest suite of the Windows build under Wine, in the tests' Wine prefix, and prints its
# results (written to a file: under Wine the suite's console output does not come through).
#
# usage: run-qtest.sh SUITE.exe [TESTFUNCTION[:ROW] ...]
#
# With QTEST_WINDOWS=1 the suite runs on a private X server, for suites that show windows.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/prefix.sh"
require_wine_tools winepath
prepare_wine_prefix
suite=$1
shift
work=$(mktemp -d)
display=
if [ "${QTEST_WINDOWS:-}" = 1 ]; then
    . "$here/../e2e/x11.sh"
    require_tools Xvfb
    trap 'wineserver -k 2>/dev/null || true; stop_x11_processes; rm -rf "$work"' EXIT
    start_xvfb
    display=$DISPLAY
else
    trap 'rm -rf "$work"' EXIT
fi
results=$(DISPLAY= winepath -w "$work/results.txt")
# The texts the suite had translated go where LAUNCHER_PLAYER_TEXTS names, as Windows names it.
if [ -n "${LAUNCHER_PLAYER_TEXTS:-}" ]; then
    mkdir -p "$(dirname "$LAUNCHER_PLAYER_TEXTS")"
    LAUNCHER_PLAYER_TEXTS=$(DISPLAY= winepath -w "$LAUNCHER_PLAYER_TEXTS")
    export LAUNCHER_PLAYER_TEXTS
fi
status=0
DISPLAY=$display wine "$suite" -o "$results,txt" "$@" || status=$?
wineserver -w
cat "$work/results.txt" 2>/dev/null || echo "FAIL: the suite wrote no results (exit status $status)"
# QtTest passes over a named row that does not exist; here that is a failure.
for name in "$@"; do
    case $name in
    *:*)
        grep -qF "::${name%%:*}(${name#*:})" <(grep '^PASS' "$work/results.txt" 2>/dev/null) || {
            echo "FAIL: the row $name did not run and pass"
            status=1
        }
        ;;
    esac
done
exit "$status"
