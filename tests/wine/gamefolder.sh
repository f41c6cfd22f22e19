#!/usr/bin/env bash
# The Windows program started in various folders with the game's folder recorded in various
# ways in the registry (tests/gamefolder-rows.sh), under Wine: the entry shows the code of the
# file DOSBox is given, "Launch Game" stores the code there, and DOSBox starts only on
# configuration files that are there. Then the program copied to the Desktop and started there.
#
# usage: gamefolder.sh LAUNCHER.exe DOSBOX-STANDIN.exe
set -euo pipefail
launcher=$(realpath "$1")
standin=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/setup.sh"
. "$here/../gamefolder-rows.sh"

start_wine_test xclip
install_dosbox "$standin"
root="$drive_c/Zelkor"
rm -rf "$root"

# path_value KIND: the PATH value of a row.
path_value() {
    case $1 in
    game) echo 'C:\Zelkor\game' ;;
    game/) echo 'C:\Zelkor\game\' ;;
    gone) echo 'C:\Zelkor\gone' ;;
    marker) echo 'nie ma' ;;
    empty | none) echo '' ;;
    esac
}

# lay_out PATH-KIND LAYOUT: the game's folder and the start folders, and the registry.
lay_out() {
    rm -rf "$root" "$record"
    mkdir -p "$root/game" "$root/empty" "$root/copy"
    printf '[sdl]\r\n' >"$root/game/dosbox_zelkor.conf"
    printf 'zelkor 2222\r\n' >"$root/game/dosbox_zelkor_vorrisk.conf"
    printf 'zelkor 1111\r\n' >"$root/copy/dosbox_zelkor_vorrisk.conf"
    [ "$2" = no-game-config ] && rm "$root/game/dosbox_zelkor.conf"
    [ "$2" = no-level-code-file ] && rm "$root/game/dosbox_zelkor_vorrisk.conf"
    record_installation 'C:\Program Files (x86)\DOSBox-0.74'
    [ "$1" = none ] || set_value PATH "$(path_value "$1")"
}

# expect_started VALUE: DOSBox was started in its folder on VALUE's two files.
expect_started() {
    wait_for_file "$record" 20 || fail "$name: DOSBox.exe was not started"
    local expected="C:\\Program Files (x86)\\DOSBox-0.74
-conf
$1\\dosbox_zelkor.conf
-conf
$1\\dosbox_zelkor_vorrisk.conf
-noconsole
-c
exit"
    [ "$(tail -n +2 "$record")" = "$expected" ] \
        || fail "$name: DOSBox.exe was started as: $(cat "$record")"
}

level_code() {
    tr -d '\r' <"$1" | sed -n 's/ *$//; s/^zelkor //p'
}

for row in "${game_folder_rows[@]}"; do
    IFS='|' read -r name start path_kind layout entry title text game_code copy_code started <<<"$row"
    echo "$name"
    lay_out "$path_kind" "$layout"
    start_entries=$(ls -A "$root/$start")
    start_launcher "$root/$start"
    shown=$(clipboard_of "$window" ctrl+a ctrl+c)
    [ "$shown" = "$entry" ] || fail "$name: the entry shows \"$shown\", not \"$entry\""
    type_code_and_launch 5555
    if [ "$title" != none ]; then
        text=${text//@GAME@/C:\\Zelkor\\game}
        text=${text//@GONE@/C:\\Zelkor\\gone}
        text=${text//@SEP@/\\}
        # Each line of the box's text on its own.
        IFS=$'\n' read -r -d '' -a lines <<<"${text//@NL@/$'\n'}" || true
        expect_box "$title" Escape "${lines[@]}"
        sleep 1
        # Cancel keeps the window: closed as a player would.
        # (A launcher that closes itself after the box may be ending already.)
        kill -0 "$launcher_pid" 2>/dev/null && { python3 "$here/../e2e/close-window.py" "$window" 2>/dev/null || true; }
    fi
    wait_for_launcher
    [ "$status" = 0 ] || fail "$name: exit status $status"
    [ "$(level_code "$root/game/dosbox_zelkor_vorrisk.conf")" = "$game_code" ] \
        || fail "$name: the game's file holds: $(cat "$root/game/dosbox_zelkor_vorrisk.conf")"
    [ "$(level_code "$root/copy/dosbox_zelkor_vorrisk.conf")" = "$copy_code" ] \
        || fail "$name: the copy holds: $(cat "$root/copy/dosbox_zelkor_vorrisk.conf")"
    [ "$start" = game ] || [ "$(ls -A "$root/$start")" = "$start_entries" ] \
        || fail "$name: the start folder changed: $(ls -A "$root/$start")"
    if [ "$started" = yes ]; then
        expect_started "$(path_value "$path_kind")"
    else
        sleep 0.5
        [ ! -e "$record" ] || fail "$name: DOSBox.exe was started"
    fi
    pass "$name"
done

name="the program copied to the Desktop and started there"
echo "$name"
lay_out game whole
desktop=$(DISPLAY= winepath -u "$(DISPLAY= wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')\\Desktop")
mkdir -p "$desktop"
# The prefix's own folder (prefix.sh), never the home folder that Wine links it to.
case $(realpath "$desktop") in
"$(realpath "$WINEPREFIX")"/*) ;;
*) fail "the Desktop is not the prefix's own folder: $(realpath "$desktop")" ;;
esac
cp "$launcher" "$desktop/vorrisk-launcher.exe"
desktop_entries=$(ls -A "$desktop")
launcher_command=(wine "$desktop/vorrisk-launcher.exe")
start_launcher "$desktop"
[ "$(clipboard_of "$window" ctrl+a ctrl+c)" = 2222 ] || fail "$name: the entry lacks the game's code"
type_code_and_launch DESK1
wait_for_launcher
[ "$status" = 0 ] || fail "$name: exit status $status"
[ "$(level_code "$root/game/dosbox_zelkor_vorrisk.conf")" = DESK1 ] \
    || fail "$name: the game's file holds: $(cat "$root/game/dosbox_zelkor_vorrisk.conf")"
expect_started 'C:\Zelkor\game'
[ "$(ls -A "$desktop")" = "$desktop_entries" ] || fail "$name: the Desktop changed: $(ls -A "$desktop")"
rm -f "$desktop/vorrisk-launcher.exe"
pass "$name"

name="not installed: the program on the Desktop, without the installer's registry key"
echo "$name"
clear_installation
rm -f "$record"
cp "$launcher" "$desktop/vorrisk-launcher.exe"
desktop_entries=$(ls -A "$desktop")
start_launcher "$desktop"
type_code_and_launch DESK2
expect_box Error1 Return 'Vantrel installation not found.' '!Launch Anyway' '!Cancel'
wait_for_launcher
[ "$status" = 0 ] || fail "$name: exit status $status"
[ "$(ls -A "$desktop")" = "$desktop_entries" ] || fail "$name: the Desktop changed: $(ls -A "$desktop")"
sleep 0.5
[ ! -e "$record" ] || fail "$name: DOSBox.exe was started"
rm -f "$desktop/vorrisk-launcher.exe"
pass "$name"

report_passed
