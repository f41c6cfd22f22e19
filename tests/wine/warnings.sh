#!/usr/bin/env bash
# The Windows program's warnings under Wine, as a player meets them: installer's values it cannot
# take (only in the 64-bit registry view, the marker NIE MA in any case, values of other types
# than text, a zero character), an emulator folder without DOSBox.exe, a missing game folder
# whose name the ANSI code page cannot hold, an empty PATH. The rest of the window is launch.sh's.
#
# usage: warnings.sh LAUNCHER.exe DOSBOX-STANDIN.exe
set -euo pipefail
launcher=$(realpath "$1")
standin=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/setup.sh"

start_wine_test xclip
make_game_folder "$standin"

# expect_warning TITLE: the launcher shows the warning box TITLE, which is then dismissed.
expect_warning() {
    local box
    box=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1) \
        || fail "no warning box $1"
    local expected
    expected=$(printf -- '---------------------------\n%s\n---------------------------\nVantrel installation not found.\n---------------------------\nOK   \n---------------------------\n' "$1")
    local copied
    copied=$(clipboard_of "$box" ctrl+c)
    [ "$copied" = "$expected" ] || fail "the box $1 showed: $copied"
    xdotool key --window "$box" Return
}

echo "warnings: values only in the 64-bit view, or holding the marker in any case"
warning_case() {
    local name=$1 key=$2 dosbox=$3 path=$4 title=$5 type=${6:-REG_SZ}
    set_values "$key" "$dosbox" "$path" "$type"
    printf 'zelkor 11\n' >"$level_code_file"
    rm -f "$record"
    start_launcher "$game_dir"
    type_code_and_launch 77
    expect_warning "$title"
    wait_for_launcher
    [ "$status" = 0 ] || fail "$name: exit status $status"
    [ "$(without_filling "$level_code_file")" = 'zelkor 77' ] || fail "$name: the code was not stored first"
    sleep 0.5
    [ ! -e "$record" ] || fail "$name: DOSBox.exe was started"
    pass "$name: $title"
}
warning_case "values in the 64-bit view only" "$native_key" \
    'C:\Program Files (x86)\DOSBox-0.74' 'C:\Games\Zelkor Deluxe' Error1
warning_case "DOSBOXFOLDER holds NIE MA" "$installer_key" 'NIE MA' 'C:\Games\Zelkor Deluxe' Error1
warning_case "PATH holds Nie Ma" "$installer_key" 'C:\Program Files (x86)\DOSBox-0.74' 'Nie Ma' \
    Error2
# A list of texts is no folder: a launcher that joined it would start some other program.
warning_case "DOSBOXFOLDER is a REG_MULTI_SZ" "$installer_key" 'C:\DOSBox\0C:\Other' \
    'C:\Games\Zelkor Deluxe' Error1 REG_MULTI_SZ
# Values of other types are no text, whatever QSettings would make of them.
warning_case "DOSBOXFOLDER is a REG_DWORD" "$installer_key" 1 'C:\Games\Zelkor Deluxe' Error1 \
    REG_DWORD
warning_case "DOSBOXFOLDER is a REG_BINARY" "$installer_key" 43003a005c00 \
    'C:\Games\Zelkor Deluxe' Error1 REG_BINARY
warning_case "DOSBOXFOLDER is a REG_NONE" "$installer_key" '' 'C:\Games\Zelkor Deluxe' Error1 \
    REG_NONE
# Cut at its zero character, the text would name DOSBox's folder: it is not taken for one.
warning_case "DOSBOXFOLDER holds a zero character" "$installer_key" \
    'C:\Program Files (x86)\DOSBox-0.74' 'C:\Games\Zelkor Deluxe' Error1 REG_SZ+zero

echo "an emulator folder without DOSBox.exe: the player is warned"
mkdir -p "$drive_c/Program Files (x86)/Empty"
set_values "$installer_key" 'C:\Program Files (x86)\Empty' 'C:\Games\Zelkor Deluxe'
printf 'zelkor 11\n' >"$level_code_file"
start_launcher "$game_dir"
click_launch_game
expect_box "DOSBox Not Started" Return \
    'DOSBox could not be started from' '“C:\Program Files (x86)\Empty\DOSBox.exe”.' \
    'There is no such file.'
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after the warning"
pass "no DOSBox.exe: warned"

echo "a game folder that is missing and whose name code page 1252 cannot hold: told, nothing starts"
# Such a folder has no short name to give DOSBox either.
rm -rf "$drive_c/Brak"
set_values "$installer_key" 'C:\Program Files (x86)\DOSBox-0.74' 'C:\Brak\Zażółć'
printf 'zelkor 11\n' >"$level_code_file"
rm -f "$record"
start_launcher "$game_dir"
click_launch_game
# Nothing can start without the folder: the box tells, asks nothing, and the window closes.
expect_box "DOSBox Not Started" Return \
    'DOSBox could not be started from' '“C:\Program Files (x86)\DOSBox-0.74\DOSBox.exe”.' \
    "The game's folder" '“C:\Brak\Zażółć”' 'does not exist.' \
    'The level code could not be saved in' '“C:\Brak\Zażółć\dosbox_zelkor_vorrisk.conf”' \
    'either: The folder' '!Launch Anyway'
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after the warning"
[ ! -e "$record" ] || fail "DOSBox.exe was started"
pass "a missing folder with letters outside the code page: told, nothing asked, closed"

echo "an empty PATH names no folder: Error2, and nothing is written at the drive's root"
set_values "$installer_key" 'C:\Program Files (x86)\DOSBox-0.74' ''
printf 'zelkor 11\n' >"$level_code_file"
rm -f "$record" "$drive_c/dosbox_zelkor_vorrisk.conf"
start_launcher "$game_dir"
type_code_and_launch 77
expect_warning Error2
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status"
[ "$(without_filling "$level_code_file")" = 'zelkor 77' ] || fail "the start folder's file holds: $(cat "$level_code_file")"
[ ! -e "$drive_c/dosbox_zelkor_vorrisk.conf" ] || fail "a file was made at the drive's root"
sleep 0.5
[ ! -e "$record" ] || fail "DOSBox.exe was started"
pass "empty PATH: Error2"

report_passed
