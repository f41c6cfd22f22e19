#!/usr/bin/env bash
# Runs a test program of the Windows build under Wine, in the tests' Wine prefix.
#
# usage: run.sh PROGRAM.exe [ARGUMENT ...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/prefix.sh"
require_wine_tools
prepare_wine_prefix
program=$1
shift
status=0
DISPLAY= wine "$program" "$@" || status=$?
wineserver -w
exit "$status"
