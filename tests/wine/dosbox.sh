#!/usr/bin/env bash
# The Windows program with the real DOSBox for Windows, under Wine: the demo game installed as a
# player has it (DOSBox in C:\Program Files (x86)\DOSBox-0.74, the game in
# C:\Games\Zelkor Deluxe, the installer's values in the 32-bit registry view); a code typed and
# "Launch Game" clicked with real key and mouse events must reach the game inside DOSBox.
#
# usage: dosbox.sh LAUNCHER.exe DOSBOX.exe
set -euo pipefail
launcher=$(realpath "$1")
dosbox=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
demo_source=$(cd "$here/../../demo" && pwd)
. "$here/setup.sh"

[ -n "$dosbox" ] && [ -f "$dosbox" ] \
    || skip "no DOSBox for Windows (scripts/build-dosbox-windows.sh builds it; ./test.sh does)"
start_wine_test nasm
install_dosbox "$dosbox"
game_dir="$drive_c/Games/Zelkor Deluxe"
rm -rf "$game_dir"
mkdir -p "$game_dir/drive"
nasm -f bin -o "$game_dir/drive/ZELKOR.COM" "$demo_source/ZELKOR.ASM"
template=$(<"$demo_source/dosbox_zelkor.conf.in")
printf '%s\n' "${template//@DRIVE@/C:\\Games\\Zelkor Deluxe\\drive}" >"$game_dir/dosbox_zelkor.conf"
cp "$demo_source/dosbox_zelkor_vorrisk.conf" "$game_dir/"
record_installation 'C:\Program Files (x86)\DOSBox-0.74'
# set_game_path FOLDER: the installer's PATH value.
set_game_path() {
    set_value PATH "$1"
}

# play_demo GAME CODE [FOLDER]: starts the launcher in FOLDER (GAME, the recorded game folder,
# unless given), types CODE and clicks "Launch Game"; the code must be stored in GAME and reach
# the demo game in DOSBox, whose window is then dosbox_window.
play_demo() {
    rm -f "$game_dir/drive/LASTCODE.TXT"
    start_launcher "${3:-$1}"
    type_code_and_launch "$2"
    wait_for_launcher
    [ "$status" = 0 ] || fail "exit status $status after Launch Game"
    without_filling "$1/dosbox_zelkor_vorrisk.conf" | grep -qx "zelkor $2" \
        || fail "the code was not stored"
    dosbox_window=$(timeout 60 xdotool search --sync --onlyvisible --name '^DOSBox' | head -n1) \
        || fail "no DOSBox window appeared"
    wait_for_file "$game_dir/drive/LASTCODE.TXT" 60 \
        || fail "the demo game did not run: DOSBox did not open the game's configuration files"
    [ "$(tr -d '\r' <"$game_dir/drive/LASTCODE.TXT")" = "$2" ] \
        || fail "the demo game was given: $(cat "$game_dir/drive/LASTCODE.TXT")"
}

# end_game: a key ends the demo game, which returns to DOS, and DOSBox must end by itself.
end_game() {
    local _
    for _ in $(seq 40); do
        xdotool search --onlyvisible --name '^DOSBox' >/dev/null 2>&1 || return 0
        xdotool windowactivate --sync "$dosbox_window" >/dev/null 2>&1 \
            || xdotool windowfocus --sync "$dosbox_window" >/dev/null 2>&1 || true
        xdotool key space
        sleep 0.5
    done
    fail "DOSBox did not end"
}

set_game_path 'C:\Games\Zelkor Deluxe'

echo "Launch Game runs the demo game in the real DOSBox with the typed code"
play_demo "$game_dir" W1NE42
# Without -noconsole, DOSBox for Windows opens a console window of this title beside its own.
if xdotool search --name '^DOSBox Status Window' >/dev/null 2>&1; then
    fail "DOSBox opened its status window: -noconsole was not taken"
fi
pass

echo "a key ends the demo game, which returns to DOS, and DOSBox ends by itself after it"
end_game
pass

echo "started outside the game's folder, beside a copy of the file: the game gets the code"
elsewhere="$drive_c/Elsewhere"
rm -rf "$elsewhere"
mkdir -p "$elsewhere"
printf 'zelkor 1111\r\n' >"$elsewhere/dosbox_zelkor_vorrisk.conf"
play_demo "$game_dir" FAR77 "$elsewhere"
end_game
[ "$(tr -d '\r' <"$elsewhere/dosbox_zelkor_vorrisk.conf")" = 'zelkor 1111' ] \
    || fail "the copy beside the launcher changed"
rm -rf "$elsewhere"
pass

echo "a game folder whose name the ANSI code page (1252) cannot hold: DOSBox gets its short name"
# DOSBox reads its command line in the ANSI code page; "Zażółć" has three letters 1252 lacks.
polish_dir="$drive_c/Gry/Zażółć"
rm -rf "$drive_c/Gry"
mkdir -p "$polish_dir"
cp "$game_dir/dosbox_zelkor.conf" "$demo_source/dosbox_zelkor_vorrisk.conf" "$polish_dir/"
set_game_path 'C:\Gry\Zażółć'
play_demo "$polish_dir" PL1252
end_game
rm -rf "$drive_c/Gry"
pass

report_passed
