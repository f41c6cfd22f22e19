#!/usr/bin/env bash
# The level-code file's rewrite on Windows, under Wine: Wine keeps each file's Unix mode, which
# a new file would not get, so the file is written in place and keeps it; two rewrites at once
# take turns on the file's lock, so that the file always ends up as one of them wrote it. The
# Windows way of replacing the file, which a player whose game is in C:\Games takes, is called
# on its own (levelcodetool replace).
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

echo "the file is written in place: its Unix mode stays, the player's files beside it too"
for mode in 600 644 664 755; do
    printf '[autoexec]\r\n  zelkor   12\r\nexit\r\n' >"$file"
    chmod "$mode" "$file"
    printf 'mine\n' >"$file.bak"
    before=$(stat -c %i "$file")
    result=$(cd "$work" && wine "$tool" write 77 | tr -d '\r')
    [ "$result" = "stored: none" ] || fail "mode $mode: the rewrite says: $result"
    [ "$(without_filling "$file")" = "$(printf '[autoexec]\nzelkor 77\nexit')" ] \
        || fail "mode $mode: the file holds: $(cat "$file")"
    [ "$(stat -c %a "$file")" = "$mode" ] || fail "mode $mode became $(stat -c %a "$file")"
    [ "$(stat -c %i "$file")" = "$before" ] || fail "mode $mode: the file was replaced"
    [ "$(cat "$file.bak")" = mine ] || fail "mode $mode: the player's .bak holds: $(cat "$file.bak")"
    [ "$(ls -A "$work" | tr '\n' ' ')" = "dosbox_zelkor_vorrisk.conf dosbox_zelkor_vorrisk.conf.bak " ] \
        || fail "mode $mode: the folder holds: $(ls -A "$work")"
done
rm -f "$file.bak"
chmod 644 "$file"
pass "modes 600, 644, 664 and 755 kept, the .bak kept"

echo "the way is chosen from the file's facts: in place under Wine, refused with other names"
printf '[autoexec]\r\nzelkor 12\r\n' >"$file"
facts=$(cd "$work" && wine "$tool" facts | tr -d '\r')
[[ "$facts" == "folder takes a new file 1, mounted on the file 0, other names 0, "* ]] \
    && [[ "$facts" == *", more than data 0, a Unix mode aside 1: in place" ]] \
    || fail "the facts of a plain file: $facts"
(cd "$work" && wine "$tool" hardlink dosbox_zelkor_vorrisk.conf.bak) || fail "no hard link"
facts=$(cd "$work" && wine "$tool" facts | tr -d '\r')
[[ "$facts" == *", other names 1, "* && "$facts" == *": refuse" ]] \
    || fail "the facts of a file with another name: $facts"
result=$(cd "$work" && wine "$tool" write 77 | tr -d '\r')
# Wine's Unix mode, which no new file could keep, forces the overwrite, not the folder.
[ "$result" = "not stored: other names not replaceable" ] || fail "the rewrite says: $result"
rm -f "$file.bak"
pass "in place; with another name, refused"

echo "written in place, no new file is made: a leftover of the launcher's name stays"
printf '[autoexec]\r\nzelkor 12\r\n' >"$file"
printf 'left\n' >"$file.vorrisk-launcher-new"
result=$(cd "$work" && wine "$tool" write 77 | tr -d '\r')
[ "$result" = "stored: none" ] || fail "the rewrite says: $result"
[ "$(cat "$file.vorrisk-launcher-new")" = left ] || fail "the leftover was touched"
rm -f "$file.vorrisk-launcher-new"
pass "nothing made, nothing removed"

echo "replacing: a leftover of the launcher's own name that nobody holds goes; the player's names stay"
# What a launcher that ended with the system (a power cut) left: the delete mark covers a kill.
printf '[autoexec]\r\nzelkor 12\r\n' >"$file"
for name in vorrisk-launcher-new bak 1 old zzzzzzz vorrisk-launcher-new.bak; do
    printf 'left\n' >"$file.$name"
done
result=$(cd "$work" && wine "$tool" replace 77 | tr -d '\r')
[ "$result" = "replaced: none" ] || fail "the replacement says: $result"
names=$(ls -A "$work" | tr '\n' ' ')
[ "$names" = "dosbox_zelkor_vorrisk.conf dosbox_zelkor_vorrisk.conf.1 dosbox_zelkor_vorrisk.conf.bak dosbox_zelkor_vorrisk.conf.old dosbox_zelkor_vorrisk.conf.vorrisk-launcher-new.bak dosbox_zelkor_vorrisk.conf.zzzzzzz " ] \
    || fail "the folder holds: $names"
for name in bak 1 old zzzzzzz vorrisk-launcher-new.bak; do
    [ "$(cat "$file.$name")" = left ] || fail "the player's .$name holds: $(cat "$file.$name")"
    rm -f "$file.$name"
done
pass "the leftover gone, the player's files kept"

echo "replacing: the new file takes the old one's place in one step, with its access list and attributes"
printf '[autoexec]\r\n  zelkor   12\r\nexit\r\n' >"$file"
# A new file has the archive attribute already; the hidden one it must be given.
(cd "$work" && wine attrib +h dosbox_zelkor_vorrisk.conf >/dev/null)
access=$(cd "$work" && wine "$tool" acl 'D:P(A;;FA;;;SY)(A;;FA;;;WD)' | tr -d '\r')
[ -n "$access" ] || fail "the access list could not be set"
(cd "$work" && wine "$tool" hardlink dosbox_zelkor_vorrisk.conf.bak) || fail "no hard link"
before=$(stat -c %i "$file")
result=$(cd "$work" && wine "$tool" replace 77 | tr -d '\r')
[ "$result" = "replaced: none" ] || fail "the replacement says: $result"
# A new file, complete: the simplified lines, not filled up to the old size.
[ "$(stat -c %i "$file")" != "$before" ] || fail "the file was written in place"
cmp -s "$file" <(printf '[autoexec]\nzelkor 77\nexit\n') || fail "the file holds: $(od -c "$file")"
[ "$(cd "$work" && wine "$tool" acl | tr -d '\r')" = "$access" ] \
    || fail "the access list became: $(cd "$work" && wine "$tool" acl)"
(cd "$work" && wine attrib dosbox_zelkor_vorrisk.conf) | grep -q '^A *H ' \
    || fail "attributes after the replacement: $(cd "$work" && wine attrib dosbox_zelkor_vorrisk.conf)"
# The other name is the old file, with its bytes: a backup made with a hard link stays one.
cmp -s "$file.bak" <(printf '[autoexec]\r\n  zelkor   12\r\nexit\r\n') \
    || fail "the hard link's .bak holds: $(od -c "$file.bak")"
[ "$(stat -c %i "$file.bak")" = "$before" ] || fail "the .bak is another file"
[ "$(ls -A "$work" | tr '\n' ' ')" = "dosbox_zelkor_vorrisk.conf dosbox_zelkor_vorrisk.conf.bak " ] \
    || fail "the folder holds: $(ls -A "$work")"
(cd "$work" && wine attrib -h dosbox_zelkor_vorrisk.conf >/dev/null)
rm -f "$file.bak"
# Wine keeps no creation time of its own on Linux (the one it reports is the inode's, which no
# call sets), so that the creation time the new file is given cannot be shown here.
pass "replaced in one step: access list, hidden and archive kept, the .bak keeps its bytes"

echo "replacing: a lock another program holds for a moment is waited for"
printf '[autoexec]\r\nzelkor 12\r\n' >"$file"
(cd "$work" && wine "$tool" lock 2 >"$work/lock.out") &
holder=$!
for _ in $(seq 200); do
    grep -q locked "$work/lock.out" 2>/dev/null && break
    sleep 0.1
done
grep -q locked "$work/lock.out" || fail "the holder did not take the lock"
result=$(cd "$work" && wine "$tool" replace 77 | tr -d '\r')
[ "$result" = "replaced: none" ] || fail "the replacement says: $result"
wait "$holder"
cmp -s "$file" <(printf '[autoexec]\nzelkor 77\n') || fail "the file holds: $(od -c "$file")"
rm -f "$work/lock.out"
pass "replaced once the lock was let go"

echo "the file keeps its hidden attribute and access list"
# Wine keeps no streams beside a file's data (a name with a colon is a file of its own), so a
# file with streams, which is written in place, cannot be shown here.
printf '[autoexec]\r\nzelkor 12\r\n' >"$file"
(cd "$work" && wine attrib +h dosbox_zelkor_vorrisk.conf >/dev/null)
access=$(cd "$work" && wine "$tool" acl 'D:P(A;;FA;;;SY)(A;;FA;;;WD)' | tr -d '\r')
[ -n "$access" ] || fail "the access list could not be set"
result=$(cd "$work" && wine "$tool" write 77 | tr -d '\r')
[ "$result" = "stored: none" ] || fail "the rewrite says: $result"
[ "$(cd "$work" && wine "$tool" acl | tr -d '\r')" = "$access" ] \
    || fail "the access list became: $(cd "$work" && wine "$tool" acl)"
(cd "$work" && wine attrib dosbox_zelkor_vorrisk.conf) | grep -q '^A *H ' \
    || fail "attributes after the rewrite: $(cd "$work" && wine attrib dosbox_zelkor_vorrisk.conf)"
(cd "$work" && wine attrib -h dosbox_zelkor_vorrisk.conf >/dev/null)
pass "hidden attribute and access list kept"

echo "a game folder of 250 characters: the file's path is longer than MAX_PATH"
# Z: plus the folder's path here make 250 characters; the working folder can be no longer.
long_folder=$work/$(head -c $((250 - 2 - ${#work} - 1)) /dev/zero | tr '\0' G)
mkdir "$long_folder"
printf '[autoexec]\r\nzelkor 12\r\n' >"$long_folder/dosbox_zelkor_vorrisk.conf"
result=$(cd "$long_folder" && wine "$tool" write 77 | tr -d '\r')
[ "$result" = "stored: none" ] || fail "the rewrite says: $result"
[ "$(without_filling "$long_folder/dosbox_zelkor_vorrisk.conf")" = "$(printf '[autoexec]\nzelkor 77')" ] \
    || fail "the file holds: $(cat "$long_folder/dosbox_zelkor_vorrisk.conf")"
rm -rf "$long_folder"
pass "250-character folder"

echo "a store killed while it writes leaves the old file or the new one, and nothing beside it"
# A real-size file is written in place in one write. Nothing but the file is ever written.
for i in $(seq 120); do printf '  cycles%d  =  max\r\n' "$i"; done >"$work/real"
printf '  zelkor   12\r\n' >>"$work/real"
cp "$work/real" "$file"
printf 'mine\n' >"$work/dosbox_zelkor_vorrisk.conf.bak"
printf 'mine\n' >"$work/notes.txt"
timed=$(date +%s%N)
(cd "$work" && wine "$tool" write 1 >/dev/null)
store_ms=$(( ($(date +%s%N) - timed) / 1000000 ))
for round in $(seq 12); do
    code=$([ $((round % 2)) = 0 ] && echo 1 || head -c 300 /dev/zero | tr '\0' 7)
    (cd "$work" && exec wine "$tool" write "$code" >/dev/null 2>&1) &
    writer=$!
    sleep "$(awk -v r="$RANDOM" -v t="$store_ms" 'BEGIN { printf "%.3f", r / 32767 * t / 1000 }')"
    kill -9 "$writer" 2>/dev/null || true
    wait "$writer" 2>/dev/null || true
    # The prefix's processes end with the store's: a process killed while Wine starts it can
    # keep its server running with no process left, and ending the server changes nothing on
    # disk, since the store writes the file itself.
    wineserver -k 2>/dev/null || true
    wineserver -w
    without_filling "$file" | grep -qE '^zelkor (1|7{300})$' || fail "round $round: the file lost its code line"
    [ "$(without_filling "$file" | grep -c '^cycles[0-9]* = max$')" = 120 ] \
        || fail "round $round: the file lost lines"
    names=$(cd "$work" && ls -A | grep -v '^real$' | tr '\n' ' ')
    [ "$names" = "dosbox_zelkor_vorrisk.conf dosbox_zelkor_vorrisk.conf.bak notes.txt " ] \
        || fail "round $round: the folder holds: $names"
done
[ "$(cat "$work/dosbox_zelkor_vorrisk.conf.bak")" = mine ] || fail "the player's .bak changed"
rm -f "$work/real" "$work/dosbox_zelkor_vorrisk.conf.bak" "$work/notes.txt"
pass "killed stores: the file whole, nothing beside it"

echo "two rewrites at once take turns"
# A real-size file: under Wine the file is overwritten.
for i in $(seq 120); do printf '  cycles%d  =  max\r\n' "$i"; done >"$work/before"
printf '  zelkor   12\r\n' >>"$work/before"
long=$(head -c 1000 /dev/zero | tr '\0' A)
rounds=10
for round in $(seq "$rounds"); do
    cp "$work/before" "$file"
    # Wine's own errors and exceptions are kept, to tell a crash from a failed start.
    (cd "$work" && WINEDEBUG=err+all,+seh wine "$tool" write "$long" >"$work/first.out" \
        2>"$work/first.err") &
    first=$!
    (cd "$work" && WINEDEBUG=err+all,+seh wine "$tool" write B >"$work/second.out" \
        2>"$work/second.err") &
    second=$!
    for rewrite in first second; do
        status=0
        wait "${!rewrite}" || status=$?
        [ "$status" = 0 ] && grep -q '^stored: none' "$work/$rewrite.out" && continue
        fail "round $round: the $rewrite rewrite exited with $status, saying" \
            "\"$(tr -d '\r' <"$work/$rewrite.out")\"; Wine's errors: $(tail -n 20 "$work/$rewrite.err")"
    done
    rm -f "$work"/first.* "$work"/second.*
    [ "$(grep -c . "$file")" = 121 ] || fail "round $round: $(grep -c . "$file") lines"
    last=$(tail -n 1 "$file" | sed 's/ *$//')
    [ "$last" = "zelkor $long" ] || [ "$last" = "zelkor B" ] \
        || fail "round $round: the file ends: ${last:0:60}"
    grep -qv '^cycles[0-9]* = max$' <(head -n 120 "$file") \
        && fail "round $round: mixed lines: $(grep -v '^cycles[0-9]* = max$' <(head -n 120 "$file") | head -c 200)"
    [ "$(ls -A "$work" | grep -v '^before$')" = dosbox_zelkor_vorrisk.conf ] \
        || fail "round $round: files left behind: $(ls -A "$work")"
done
pass "$rounds rounds of two rewrites at once"

# wait_for_lock OUTPUT: waits until the holder started with its output in OUTPUT holds the lock.
wait_for_lock() {
    local _
    for _ in $(seq 200); do
        grep -q locked "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "the holder did not take the lock"
}

echo "a lock held by another program is waited for a few seconds, then given up"
printf '[autoexec]\r\nzelkor 12\r\n' >"$file"
(cd "$work" && wine "$tool" lock 12 >"$work/lock.out") &
holder=$!
wait_for_lock "$work/lock.out"
started=$(date +%s)
result=$(cd "$work" && wine "$tool" write 77 | tr -d '\r')
elapsed=$(($(date +%s) - started))
[ "$result" = "not stored: in use" ] || fail "the rewrite says: $result"
[ "$elapsed" -lt 11 ] || fail "the rewrite took $elapsed s"
[ "$(cat "$file")" = "$(printf '[autoexec]\r\nzelkor 12\r')" ] || fail "the file holds: $(cat "$file")"
wait "$holder"
pass "given up after $elapsed s"

echo "a read waits for a rewrite's lock and shows the stored code"
(cd "$work" && wine "$tool" lock 2 >"$work/lock.out") &
holder=$!
wait_for_lock "$work/lock.out"
result=$(cd "$work" && wine "$tool" read | tr -d '\r')
[ "$result" = 12 ] || fail "the read gave: $result"
wait "$holder"
pass "read after the lock"

echo "a full drive: a change of two pages is refused before any byte changes"
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
    # Wine's server must see the small file system too: it runs in the same mount namespace.
    wineserver -k 2>/dev/null || true
    wineserver -w
    mkdir "$work/full"
    printf '[autoexec]\r\n  zelkor   12\r\nexit\r\n' >"$work/full-before"
    # A code of two pages, which needs room: under Wine the file is overwritten, and the room is
    # asked for before the first byte changes.
    unshare -m --propagation private sh "$here/../full-disk.sh" "$work/full" 777 \
        "$work/full-before" "$work/full-after" "$work/full-entries" \
        sh -c 'wine "$1" read >/dev/null; started=$(date +%s%N); wine "$1" write "$4" >"$2";
            status=$?; echo $((($(date +%s%N) - started) / 1000000)) >"$3"; wineserver -k;
            exit $status' sh "$tool" "$work/full-result" "$work/full-milliseconds" \
        "$(head -c 8192 /dev/zero | tr '\0' 7)" \
        || fail "the full-drive run failed"
    [ "$(tr -d '\r' <"$work/full-result")" = "not stored: no room" ] \
        || fail "the rewrite says: $(cat "$work/full-result")"
    # The rewrite gives up at once: it does not wait for a lock of its own (5 s).
    [ "$(cat "$work/full-milliseconds")" -lt 3000 ] \
        || fail "the failed rewrite took $(cat "$work/full-milliseconds") ms"
    cmp -s "$work/full-before" "$work/full-after" || fail "the file holds: $(cat "$work/full-after")"
    [ "$(tr '\n' ' ' <"$work/full-entries")" = "dosbox_zelkor_vorrisk.conf filler " ] \
        || fail "the drive holds: $(cat "$work/full-entries")"
    pass "nothing stored on a full drive, told after $(cat "$work/full-milliseconds") ms"
else
    fail "a full drive needs root and unshare (util-linux)"
fi

report_passed
