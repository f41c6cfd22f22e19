#!/usr/bin/env bash
# The level-code file's rewrite on Windows, under Wine: a new file takes the old one's place
# (Windows replaces no file that is held open, so the locked file is let go of first), and two
# rewrites at once take turns on the file's lock, so that the file always ends up as one of them
# wrote it.
#
# usage: rewrite.sh LEVELCODETOOL.exe
set -euo pipefail
tool=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/prefix.sh"
require_wine_tools
prepare_wine_prefix
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=
file=$work/dosbox_zelkor_vorrisk.conf
passed=0

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

echo "a new file replaces the old one"
printf '[autoexec]\r\n  zelkor   12\r\nexit\r\n' >"$file"
before=$(stat -c %i "$file")
(cd "$work" && wine "$tool" write 77)
[ "$(cat "$file")" = "$(printf '[autoexec]\nzelkor 77\nexit')" ] || fail "the file holds: $(cat "$file")"
[ "$(stat -c %i "$file")" != "$before" ] || fail "the file was written in place, not replaced"
[ "$(ls -A "$work")" = dosbox_zelkor_vorrisk.conf ] || fail "files left behind: $(ls -A "$work")"
echo "PASS: replaced"
passed=$((passed + 1))

echo "two rewrites at once take turns"
for i in $(seq 20000); do printf '  cycles%d  =  max\r\n' "$i"; done >"$work/before"
printf '  zelkor   12\r\n' >>"$work/before"
long=$(head -c 3000 /dev/zero | tr '\0' A)
rounds=10
for round in $(seq "$rounds"); do
    cp "$work/before" "$file"
    (cd "$work" && wine "$tool" write "$long") &
    first=$!
    (cd "$work" && wine "$tool" write B) &
    second=$!
    wait "$first" || fail "round $round: the first rewrite failed"
    wait "$second" || fail "round $round: the second rewrite failed"
    [ "$(grep -c . "$file")" = 20001 ] || fail "round $round: $(grep -c . "$file") lines"
    last=$(tail -n 1 "$file")
    [ "$last" = "zelkor $long" ] || [ "$last" = "zelkor B" ] \
        || fail "round $round: the file ends: ${last:0:60}"
    grep -qv '^cycles[0-9]* = max$' <(head -n 20000 "$file") \
        && fail "round $round: mixed lines: $(grep -v '^cycles[0-9]* = max$' <(head -n 20000 "$file") | head -c 200)"
    [ "$(ls -A "$work" | grep -v '^before$')" = dosbox_zelkor_vorrisk.conf ] \
        || fail "round $round: files left behind: $(ls -A "$work")"
done
echo "PASS: $rounds rounds of two rewrites at once"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
