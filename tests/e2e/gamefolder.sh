#!/usr/bin/env bash
# The built launcher started in various folders with the game's folder recorded in various ways
# (tests/gamefolder-rows.sh): the entry shows the code of the file DOSBox is given, "Launch Game"
# stores the code there, and DOSBox starts only on configuration files that are there.
#
# usage: gamefolder.sh LAUNCHER
set -euo pipefail
launcher=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
. "$here/x11.sh"
. "$here/../gamefolder-rows.sh"
trap 'stop_x11_processes; rm -rf "$work"' EXIT

require_tools Xvfb xdotool xclip python3
start_xvfb

# The launcher joins folder and program with a backslash, as on Windows.
mkdir -p "$work/dosbox"
cat >"$work/dosbox\\DOSBox.exe" <<'STANDIN'
#!/bin/sh
{ pwd -P; for argument in "$@"; do printf '%s\n' "$argument"; done; } >"$LAUNCH_RECORD.part"
mv "$LAUNCH_RECORD.part" "$LAUNCH_RECORD"
STANDIN
chmod +x "$work/dosbox\\DOSBox.exe"

# path_value KIND: the PATH value of a row; empty for none.
path_value() {
    case $1 in
    game) echo "$work/game" ;;
    game/) echo "$work/game/" ;;
    gone) echo "$work/gone" ;;
    marker) echo "nie ma" ;;
    empty | none) echo "" ;;
    esac
}

for row in "${game_folder_rows[@]}"; do
    IFS='|' read -r name start path_kind layout entry title text game_code copy_code started <<<"$row"
    echo "$name"
    rm -rf "$work/game" "$work/empty" "$work/copy" "$work/config" "$work/record" "$work"/game\\*
    mkdir -p "$work/game" "$work/empty" "$work/copy" "$work/config/Pellucor"
    printf '[sdl]\n' >"$work/game/dosbox_zelkor.conf"
    printf 'zelkor 2222\n' >"$work/game/dosbox_zelkor_vorrisk.conf"
    printf 'zelkor 1111\n' >"$work/copy/dosbox_zelkor_vorrisk.conf"
    value=$(path_value "$path_kind")
    {
        echo '[General]'
        echo "DOSBOXFOLDER=$work/dosbox"
        [ "$path_kind" = none ] || echo "PATH=$value"
    } >"$work/config/Pellucor/TORVANIQ.conf"
    # DOSBox is given the recorded value, a backslash and the file's name: links by those names
    # lead to the game's files, as in the demo installation.
    if [ "$path_kind" = game ] || [ "$path_kind" = game/ ]; then
        for conf in dosbox_zelkor.conf dosbox_zelkor_vorrisk.conf; do
            ln -s "$work/game/$conf" "$value\\$conf"
        done
    fi
    [ "$layout" = no-game-config ] && rm "$work/game/dosbox_zelkor.conf"
    [ "$layout" = no-level-code-file ] && rm "$work/game/dosbox_zelkor_vorrisk.conf"
    start_entries=$(ls -A "$work/$start")

    start_launcher "$work/$start" XDG_CONFIG_HOME="$work/config" LAUNCH_RECORD="$work/record"
    shown=$(clipboard_of "$window" ctrl+a ctrl+c)
    [ "$shown" = "$entry" ] || fail "$name: the entry shows \"$shown\", not \"$entry\""
    type_code_and_launch 5555
    if [ "$title" != none ]; then
        # The boxes' words are checked by tst_launch's table of the same rows.
        wait_for_box "$title"
        xdotool windowfocus --sync "$box" key Escape
        # Cancel keeps the window: closed as a player would.
        sleep 0.5
        # (A launcher that closes itself after the box may be ending already.)
        kill -0 "$launcher_pid" 2>/dev/null && { python3 "$here/close-window.py" "$window" 2>/dev/null || true; }
    fi
    wait_for_launcher
    [ "$status" = 0 ] || fail "$name: exit status $status"
    [ "$(cat "$work/game/dosbox_zelkor_vorrisk.conf")" = "zelkor $game_code" ] \
        || fail "$name: the game's file holds: $(cat "$work/game/dosbox_zelkor_vorrisk.conf")"
    [ "$(cat "$work/copy/dosbox_zelkor_vorrisk.conf")" = "zelkor $copy_code" ] \
        || fail "$name: the copy holds: $(cat "$work/copy/dosbox_zelkor_vorrisk.conf")"
    [ "$start" = game ] || [ "$(ls -A "$work/$start")" = "$start_entries" ] \
        || fail "$name: the start folder changed: $(ls -A "$work/$start")"
    if [ "$started" = yes ]; then
        wait_for_file "$work/record" 10 || fail "$name: DOSBox was not started"
        expected="$(cd "$work/dosbox" && pwd -P)
-conf
$value\\dosbox_zelkor.conf
-conf
$value\\dosbox_zelkor_vorrisk.conf
-noconsole
-c
exit"
        [ "$(cat "$work/record")" = "$expected" ] \
            || fail "$name: DOSBox was started as: $(cat "$work/record")"
    else
        sleep 0.5
        [ ! -e "$work/record" ] || fail "$name: DOSBox was started"
    fi
    pass "$name"
done

report_passed
