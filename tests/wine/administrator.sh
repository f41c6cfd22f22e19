#!/usr/bin/env bash
# A game installed by root under Program Files, launched by a player without privileges (another
# account, with a Wine prefix of its own): a new code the player may not write is offered
# "Save as Administrator". The player is an administrator as Windows runs one by default, with
# the limited token (run-limited.exe), since Wine starts every program elevated; a launcher that
# runs elevated already is offered no button, as the rights it would ask for are its own. Wine
# runs the "elevated" launcher as the same account, without a prompt, so that it fails too; the
# box then says why, without the button. A read-only file, a file another program holds and a
# full disk are never offered the button.
#
# usage: administrator.sh LAUNCHER.exe DOSBOX-STANDIN.exe LEVELCODETOOL.exe RUN-LIMITED.exe
set -euo pipefail
launcher=$(realpath "$1")
standin=$(realpath "$2")
tool=$(realpath "$3")
run_limited=$(realpath "$4")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/setup.sh"
holder=
before_wine_test_ends() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
}

start_wine_test xclip setpriv python3
prepare_player_prefix
drive_c=$player_prefix/drive_c
registry=("${player[@]}" wine)
install_dosbox "$standin"
game_dir="$drive_c/Program Files (x86)/Zelkor"
level_code_file="$game_dir/dosbox_zelkor_vorrisk.conf"
rm -rf "$game_dir"
mkdir -p "$game_dir"
cp "$launcher" "$tool" "$run_limited" "$dosbox_dir/"
chown -R 65534:65534 "$dosbox_dir"
record_installation 'C:\Program Files (x86)\DOSBox-0.74' 'C:\Program Files (x86)\Zelkor'
printf '[sdl]\r\n' >"$game_dir/dosbox_zelkor.conf"
# The player's own copy of the program on their Desktop, started there: the game's folder comes
# from the registry.
profile=$(DISPLAY= "${player[@]}" wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
desktop=$(DISPLAY= "${player[@]}" winepath -u "$profile\\Desktop" 2>/dev/null)
[ -n "$profile" ] && [ -n "$desktop" ] || fail "no USERPROFILE in the player's prefix"
"${player[@]}" mkdir -p "$desktop"
"${player[@]}" cp "$dosbox_dir/$(basename "$launcher")" "$desktop/"
launcher_name=$(basename "$launcher")
# As an administrator's programs run: limited. The launcher is a process of its own then, found
# by its window's class.
limited=("${player[@]}" wine "$dosbox_dir/$(basename "$run_limited")")
launcher_command=("${limited[@]}" "$profile\\Desktop\\$launcher_name")
launcher_window_class=${launcher_name//./\\.}
box_title='Level Code Not Saved'
# The path stands on a line of its own: the box's first lines.
could_not=('The level code could not be saved in'
    '“C:\Program Files (x86)\Zelkor\dosbox_zelkor_vorrisk.conf”.')

# close_launcher: closes the window as its window manager would, and checks that the launcher
# ends well and has started nothing.
close_launcher() {
    python3 "$here/../e2e/close-window.py" "$window"
    wait_for_launcher
    [ "$status" = 0 ] || fail "exit status $status after closing the window"
    "${player[@]}" wineserver -k 2>/dev/null || true
    [ ! -e "$record" ] || fail "DOSBox.exe was started"
}

echo "a file only an administrator may write: Save as Administrator; failing too, it says why"
printf 'zelkor 11\n' >"$level_code_file"
chmod 755 "$game_dir"
chmod 644 "$level_code_file"
rm -f "$record"
start_launcher "$desktop"
enter_code type 77
click_launch_game
# The buttons in the box's order: Launch Anyway, Cancel (the default), Save as Administrator;
# focus goes back from Cancel to Save as Administrator, the button made before it.
expect_box "$box_title" "shift+Tab space" "${could_not[@]}" \
    'You are not allowed to change the file (permission denied).' \
    'The game will start with the level code “11” that the file holds now.' \
    'Launch Anyway   Cancel   Save as Administrator'
expect_box "$box_title" Escape "${could_not[@]}" \
    "With an administrator's rights: You are not allowed to change the file (permission denied)." \
    'The game will start with the level code “11” that the file holds now.' \
    'Launch Anyway   Cancel' '!Save as Administrator'
sleep 1
kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended after Cancel"
[ "$(cat "$level_code_file")" = 'zelkor 11' ] || fail "the protected file changed"
close_launcher
pass "Save as Administrator offered; its failure told; Cancel starts nothing"

echo "a launcher that runs elevated already: no Save as Administrator"
launcher_command=("${player[@]}" wine "$desktop/$launcher_name")
launcher_window_class=
start_launcher "$desktop"
enter_code type 77
click_launch_game
expect_box "$box_title" Escape "${could_not[@]}" \
    'You are not allowed to change the file (permission denied).' 'Launch Anyway   Cancel' \
    '!Save as Administrator'
close_launcher
launcher_command=("${limited[@]}" "$profile\\Desktop\\$launcher_name")
launcher_window_class=${launcher_name//./\\.}
[ "$(cat "$level_code_file")" = 'zelkor 11' ] || fail "the protected file changed"
pass "elevated already: no Save as Administrator"

echo "a long code reaches the elevated step whole; a longer one is not cut: the player is told"
start_launcher "$desktop"
# 1,900 characters, with the program's path and the folder, fit on the command line that
# ShellExecuteExW passes on (2,048); the step runs, and as the same account fails too.
enter_code paste "$(head -c 1900 /dev/zero | tr '\0' 7)"
click_launch_game
expect_box "$box_title" "shift+Tab space" "${could_not[@]}" 'Save as Administrator'
expect_box "$box_title" Escape "${could_not[@]}" \
    "With an administrator's rights: You are not allowed to change the file (permission denied)."
enter_code paste "$(head -c 2100 /dev/zero | tr '\0' 7)"
click_launch_game
expect_box "$box_title" "shift+Tab space" "${could_not[@]}" 'Save as Administrator'
expect_box "$box_title" Escape "${could_not[@]}" \
    'The level code is too long to be passed to the launcher run as an administrator' \
    '!Save as Administrator'
[ "$(cat "$level_code_file")" = 'zelkor 11' ] || fail "the protected file changed"
close_launcher
pass "a long code passed whole; a longer one told, nothing cut"

echo "the same code as the protected file holds: no box, DOSBox starts"
start_launcher "$desktop"
enter_code type 11
click_launch_game
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status"
wait_for_file "$record" 20 || fail "DOSBox.exe was not started"
rm -f "$record"
"${player[@]}" wineserver -k 2>/dev/null || true
pass "the code there already: launched"

echo "the player's VirtualStore copy, which the 64-bit DOSBox does not read: the file's code is shown and told"
local_app_data=$(DISPLAY= "${player[@]}" wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
virtual_store=$(DISPLAY= "${player[@]}" winepath -u \
    "$local_app_data\\VirtualStore\\Program Files (x86)\\Zelkor" 2>/dev/null)
[ -n "$local_app_data" ] && [ -n "$virtual_store" ] || fail "no LOCALAPPDATA in the player's prefix"
copy=$virtual_store/dosbox_zelkor_vorrisk.conf
rm -rf "$virtual_store"
"${player[@]}" mkdir -p "$virtual_store"
"${player[@]}" sh -c 'printf "zelkor 22\n" >"$1"' sh "$copy"
# The protected file holds 11, the code the game gets; the copy is left as it is.
start_launcher "$desktop"
[ "$(clipboard_of "$window" ctrl+a ctrl+c)" = 11 ] || fail "the entry does not hold the file's code"
click_launch_game
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status"
[ "$(cat "$copy")" = 'zelkor 22' ] || fail "the copy holds: $(cat "$copy")"
[ "$(cat "$level_code_file")" = 'zelkor 11' ] || fail "the protected file changed"
wait_for_file "$record" 20 || fail "DOSBox.exe was not started"
rm -f "$record"
"${player[@]}" wineserver -k 2>/dev/null || true
# A new code the protected file may not take: the game starts with the file's code, which the
# box says, and the copy takes nothing.
start_launcher "$desktop"
enter_code type VS77
click_launch_game
expect_box "$box_title" "shift+Tab shift+Tab space" "${could_not[@]}" \
    'You are not allowed to change the file (permission denied).' \
    'The game will start with the level code “11” that the file holds now.' \
    'DOSBox reads the file, not your copy of it,' '“C:\users\' \
    'VirtualStore\Program Files (x86)\Zelkor\dosbox_zelkor_vorrisk.conf”.'
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after Launch Anyway"
[ "$(cat "$copy")" = 'zelkor 22' ] || fail "after Launch Anyway the copy holds: $(cat "$copy")"
[ "$(cat "$level_code_file")" = 'zelkor 11' ] || fail "the protected file changed"
wait_for_file "$record" 20 || fail "DOSBox.exe was not started"
rm -f "$record"
"${player[@]}" wineserver -k 2>/dev/null || true
pass "VirtualStore copy DOSBox does not read: the file's code shown, the copy left"

echo "a DOSBox the launcher cannot examine may read the copy: it is shown, and told by its path where it cannot take the code"
# No program at all stands for DOSBox.exe: whether Windows would give it the copy is unknown.
mv "$dosbox_dir/DOSBox.exe" "$dosbox_dir/DOSBox.exe.real"
printf 'not a program\n' >"$dosbox_dir/DOSBox.exe"
chmod 644 "$dosbox_dir/DOSBox.exe"
printf 'zelkor 2/2\n' >"$copy"
chmod a-w "$copy"
start_launcher "$desktop"
[ "$(clipboard_of "$window" ctrl+a ctrl+c)" = 2/2 ] || fail "the entry does not hold the copy's code"
enter_code type 11
click_launch_game
expect_box "$box_title" Escape 'The level code could not be saved in' '“C:\users\' \
    'VirtualStore\Program Files (x86)\Zelkor\dosbox_zelkor_vorrisk.conf”.' \
    'The file or its disk is read-only.' 'The game will start with the level code “2/2” that' \
    'Launch Anyway   Cancel' '!Save as Administrator'
close_launcher
mv "$dosbox_dir/DOSBox.exe.real" "$dosbox_dir/DOSBox.exe"
[ "$(cat "$copy")" = 'zelkor 2/2' ] || fail "the read-only copy changed"
rm -rf "$virtual_store"
pass "VirtualStore copy shown where DOSBox may read it; one that cannot take the code told by its path"

echo "the player's own file, marked read-only: no Save as Administrator"
chown 65534:65534 "$game_dir" "$level_code_file"
"${player[@]}" wine attrib +r 'C:\Program Files (x86)\Zelkor\dosbox_zelkor_vorrisk.conf' \
    >/dev/null 2>&1 || true
[ ! -w "$level_code_file" ] || chmod a-w "$level_code_file"
start_launcher "$desktop"
enter_code type 77
click_launch_game
expect_box "$box_title" Escape "${could_not[@]}" 'The file or its disk is read-only.' \
    'Launch Anyway   Cancel' '!Save as Administrator'
close_launcher
[ "$(cat "$level_code_file")" = 'zelkor 11' ] || fail "the read-only file changed"
pass "read-only: no Save as Administrator"

echo "a file another program holds locked: no Save as Administrator"
chmod u+w "$level_code_file"
(cd "$game_dir" && exec "${player[@]}" wine "$dosbox_dir/$(basename "$tool")" lock 120 \
    >"$work/lock.log" 2>&1) &
holder=$!
for _ in $(seq 100); do
    grep -q locked "$work/lock.log" 2>/dev/null && break
    sleep 0.2
done
grep -q locked "$work/lock.log" || fail "the lock was not taken: $(cat "$work/lock.log")"
start_launcher "$desktop"
enter_code type 77
click_launch_game
expect_box "$box_title" Escape "${could_not[@]}" 'The file is in use by another program.' \
    'Launch Anyway   Cancel' '!Save as Administrator'
kill "$holder" 2>/dev/null || true
holder=
close_launcher
[ "$(cat "$level_code_file")" = 'zelkor 11' ] || fail "the held file changed"
pass "in use: no Save as Administrator"

echo "a full disk, a change of two pages: no Save as Administrator"
# The game's folder is a full 1 MiB tmpfs, in a mount namespace of its own that the player's Wine
# (its wineserver too) runs in.
require_tools unshare
printf 'zelkor 11\n' >"$work/full-before"
saved_command=("${launcher_command[@]}")
launcher_command=(unshare -m --propagation private sh "$here/../full-disk.sh" "$game_dir" 777
    "$work/full-before" "$work/full-after" "$work/full-entries" "${limited[@]}"
    'C:\Program Files (x86)\DOSBox-0.74\'"$launcher_name")
start_launcher "$game_dir"
# Under Wine the player's store overwrites the file: the room a code of two pages needs is asked
# for before any byte changes, and an administrator's store would find the disk as full.
enter_code paste "$(head -c 5000 /dev/zero | tr '\0' 7)"
click_launch_game
expect_box "$box_title" Escape "${could_not[@]}" 'The disk is full.' \
    'Launch Anyway   Cancel' '!Save as Administrator'
close_launcher
launcher_command=("${saved_command[@]}")
[ "$(cat "$work/full-after")" = 'zelkor 11' ] || fail "the file on the full disk changed"
pass "a change of two pages on a full disk: nothing written, no Save as Administrator"

echo "the store mode takes only the file itself, not a link in its place"
# A Unix link shows to Windows programs as the file it leads to; where the file opened really
# is tells it apart. A link to the game's folder on the way is the folder itself.
store_dir=$WINEPREFIX/drive_c/Stored
rm -rf "$store_dir" "$WINEPREFIX/drive_c/Linked"
mkdir -p "$store_dir"
printf 'zelkor 5\n' >"$store_dir/real.conf"
ln -s real.conf "$store_dir/dosbox_zelkor_vorrisk.conf"
status=0
DISPLAY= wine "$launcher" --store-level-code 'C:\Stored' 77 || status=$?
[ "$status" = 6 ] || fail "exit status $status for a link in the file's place"
[ "$(cat "$store_dir/real.conf")" = 'zelkor 5' ] || fail "the link was followed"
[ -L "$store_dir/dosbox_zelkor_vorrisk.conf" ] || fail "the link was replaced"
rm "$store_dir/dosbox_zelkor_vorrisk.conf"
mv "$store_dir/real.conf" "$store_dir/dosbox_zelkor_vorrisk.conf"
ln -s Stored "$WINEPREFIX/drive_c/Linked"
status=0
DISPLAY= wine "$launcher" --store-level-code 'C:\Linked\' 77 || status=$?
[ "$status" = 0 ] || fail "exit status $status through a link to the folder"
[ "$(cat "$store_dir/dosbox_zelkor_vorrisk.conf")" = 'zelkor 77' ] \
    || fail "the file holds: $(cat "$store_dir/dosbox_zelkor_vorrisk.conf")"
wineserver -k 2>/dev/null || true
rm -rf "$store_dir" "$WINEPREFIX/drive_c/Linked"
pass "a link in the file's place: 6; a link to the folder: stored"

report_passed
