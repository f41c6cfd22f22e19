#!/usr/bin/env bash
# The codes used before on Windows, under Wine: two launchers that each add a code at once take
# turns, so that the list in the player's registry keeps both.
#
# usage: usedcodes.sh LEVELCODETOOL.exe
set -euo pipefail
tool=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/prefix.sh"
require_wine_tools
prepare_wine_prefix
export DISPLAY=

echo "two launchers add codes at once: every code is kept"
# Each adds twenty codes, one after the other, while the other does the same: as many turns as
# there are codes.
wine reg delete 'HKCU\Software\Pellucor\VorriskLauncher' /f >/dev/null 2>&1 || true
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
rounds=3
for round in $(seq "$rounds"); do
    # Both begin once the file is there, so that their turns fall together.
    go=$work/go$round
    wine "$tool" remember --after "Z:$go" $(seq -f "A$round-%g" 20) &
    first=$!
    wine "$tool" remember --after "Z:$go" $(seq -f "B$round-%g" 20) &
    second=$!
    sleep 3
    touch "$go"
    wait "$first" || fail "round $round: the first launcher failed"
    wait "$second" || fail "round $round: the second launcher failed"
    used=" $(wine "$tool" used | tr -d '\r') "
    for code in $(seq -f "A$round-%g" 20) $(seq -f "B$round-%g" 20); do
        [[ "$used" == *" $code "* ]] || fail "round $round: $code is lost; the list holds:$used"
    done
done
wine reg delete 'HKCU\Software\Pellucor\VorriskLauncher' /f >/dev/null 2>&1 || true
pass "$rounds rounds of two launchers, every code kept"

report_passed
