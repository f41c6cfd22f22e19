#!/bin/sh
# Runs a command in a game folder on a full file system of its own: run through
# `unshare -m --propagation private`, it mounts a 1 MiB tmpfs over FOLDER, puts the level-code
# file BEFORE there (writable by anybody), and the game's other configuration file where FOLDER
# had one, so that the game can still start, gives the folder MODE, fills the rest up, runs the
# command in the folder, and copies the file and the folder's listing out to AFTER and ENTRIES.
# Exits with the command's status, or 77 where no tmpfs can be mounted.
#
# usage: full-disk.sh FOLDER MODE BEFORE AFTER ENTRIES COMMAND [ARGUMENT ...]
folder=$1 mode=$2 before=$3 after=$4 entries=$5
shift 5
file=$folder/dosbox_zelkor_vorrisk.conf
game_config=
[ -f "$folder/dosbox_zelkor.conf" ] && game_config=$(cat "$folder/dosbox_zelkor.conf")
mount -t tmpfs -o size=1m tmpfs "$folder" || exit 77
if [ -n "$game_config" ]; then
    printf '%s\n' "$game_config" >"$folder/dosbox_zelkor.conf" || exit 1
fi
cp "$before" "$file" && chmod 666 "$file" && chmod "$mode" "$folder" || exit 1
dd if=/dev/zero of="$folder/filler" bs=1k 2>/dev/null
(cd "$folder" && exec "$@")
status=$?
cp "$file" "$after" && ls -A "$folder" >"$entries" || exit 1
exit $status
