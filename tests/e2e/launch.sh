#!/usr/bin/env bash
# The built launcher as a player meets it: a real X server (Xvfb), real key and mouse events
# (xdotool), a game folder, an installation settings file and a stand-in emulator that notes
# how it was started.
#
# usage: launch.sh LAUNCHER
set -euo pipefail
launcher=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
. "$here/x11.sh"
trap 'stop_x11_processes; rm -rf "$work"' EXIT

require_tools Xvfb xdotool xprop python3 prlimit flock xclip
start_xvfb

mkdir -p "$work/game" "$work/dosbox" "$work/config/Pellucor"
printf '[autoexec]\r\n  zelkor   11\r\nexit\r\n' >"$work/game/dosbox_zelkor_vorrisk.conf"
# DOSBox is given the game's folder, a backslash and each file's name: links by those names
# lead to the game's files.
printf '[sdl]\n' >"$work/game/dosbox_zelkor.conf"
for conf in dosbox_zelkor.conf dosbox_zelkor_vorrisk.conf; do
    ln -s "game/$conf" "$work/game\\$conf"
done
cat >"$work/config/Pellucor/TORVANIQ.conf" <<SETTINGS
[General]
DOSBOXFOLDER=$work/dosbox
PATH=$work/game
SETTINGS
# The launcher joins folder and program with a backslash, as on Windows.
cat >"$work/dosbox\\DOSBox.exe" <<'STANDIN'
#!/bin/sh
{ pwd -P; for argument in "$@"; do printf '%s\n' "$argument"; done; } >"$LAUNCH_RECORD.part"
mv "$LAUNCH_RECORD.part" "$LAUNCH_RECORD"
STANDIN
chmod +x "$work/dosbox\\DOSBox.exe"
environment=(XDG_CONFIG_HOME="$work/config" LAUNCH_RECORD="$work/record")

echo "an emulator folder without DOSBox.exe: the player is warned, and the launcher ends with 0"
printf '[autoexec]\r\n  zelkor   11\r\nexit\r\n' >"$work/game/dosbox_zelkor_vorrisk.conf"
mkdir -p "$work/empty"
cat >"$work/config/Pellucor/TORVANIQ.conf" <<SETTINGS
[General]
DOSBOXFOLDER=$work/empty
PATH=$work/game
SETTINGS
start_launcher "$work/game" "${environment[@]}"
type_code_and_launch NEW8
wait_for_box "DOSBox Not Started"
xdotool windowfocus --sync "$box" key Escape
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after the warning"
[ -e "$work/record" ] && fail "the emulator was started"
cat >"$work/config/Pellucor/TORVANIQ.conf" <<SETTINGS
[General]
DOSBOXFOLDER=$work/dosbox
PATH=$work/game
SETTINGS
printf '[autoexec]\r\n  zelkor   11\r\nexit\r\n' >"$work/game/dosbox_zelkor_vorrisk.conf"
pass

echo "under a file-size limit the launcher lives on and tells the player"
# A real-size file: the limit stops the rewrite, which the system reports by a signal that
# would end the program unless it asks for an error instead.
printf '[autoexec]\r\n' >"$work/game/dosbox_zelkor_vorrisk.conf"
for i in $(seq 120); do printf '  cycles%s  =  max\r\n' "$i"; done >>"$work/game/dosbox_zelkor_vorrisk.conf"
printf '  zelkor   11\r\nexit\r\n' >>"$work/game/dosbox_zelkor_vorrisk.conf"
before=$(sha256sum <"$work/game/dosbox_zelkor_vorrisk.conf")
launcher_command=(prlimit --fsize=1000 "$launcher")
start_launcher "$work/game" "${environment[@]}"
launcher_command=()
type_code_and_launch NEW9
wait_for_box "Level Code Not Saved"
xdotool windowfocus --sync "$box" key Escape
sleep 0.5
kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended after Esc"
[ "$(sha256sum <"$work/game/dosbox_zelkor_vorrisk.conf")" = "$before" ] \
    || fail "the level-code file changed"
# The keyboard is back in the entry, its code selected: what the player types replaces it.
xdotool type --delay 20 NEW11
[ "$(clipboard_of "$window" ctrl+a ctrl+c)" = NEW11 ] \
    || fail "the keys typed after Cancel did not reach the entry: $(clipboard_of "$window" ctrl+a ctrl+c)"
python3 "$here/close-window.py" "$window"
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status under a file-size limit"
[ -e "$work/record" ] && fail "the emulator was started"
printf '[autoexec]\r\n  zelkor   11\r\nexit\r\n' >"$work/game/dosbox_zelkor_vorrisk.conf"
pass

echo "closing the window while another program holds the file ends the wait: nothing starts"
# -o: only flock holds the lock, so that ending it frees the file.
flock -o "$work/game/dosbox_zelkor_vorrisk.conf" sleep 30 &
holder_pid=$!
sleep 0.5
start_launcher "$work/game" "${environment[@]}"
type_code_and_launch NEW10
sleep 1.5
python3 "$here/close-window.py" "$window"
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after closing the window during the wait"
kill "$holder_pid" 2>/dev/null || true
wait "$holder_pid" 2>/dev/null || true
sleep 0.5
[ -e "$work/record" ] && fail "the emulator was started after the window was closed"
[ "$(cat "$work/game/dosbox_zelkor_vorrisk.conf")" = "$(printf '[autoexec]\r\n  zelkor   11\r\nexit\r')" ] \
    || fail "the code was stored after the window was closed"
pass

echo "a paste longer than a code may be is refused whole, and why stays in view after the keys"
start_launcher "$work/game" "${environment[@]}"
shown=$(xdotool search --onlyvisible --pid "$launcher_pid" | wc -l)
head -c 32768 /dev/zero | tr '\0' 7 | xclip -selection clipboard
click_entry
xdotool key --clearmodifiers ctrl+a ctrl+v
# Two seconds after the keys were let go, the tip is a window of the launcher's beside its own.
sleep 2
[ "$(xdotool search --onlyvisible --pid "$launcher_pid" | wc -l)" = $((shown + 1)) ] \
    || fail "no tip in view 2 s after the paste"
[ "$(clipboard_of "$window" ctrl+a ctrl+c)" = 11 ] || fail "the entry did not keep its code"
python3 "$here/close-window.py" "$window"
wait_for_launcher
pass

echo "the window carries the launcher's icon in the sizes X takes"
start_launcher "$work/game" "${environment[@]}"
icon_sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
[ "$icon_sizes" = "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) " ] \
    || fail "window icons: $icon_sizes"
python3 "$here/close-window.py" "$window"
wait_for_launcher
pass

echo "typing a code and clicking Launch Game stores it and starts the emulator"
start_launcher "$work/game" "${environment[@]}"
type_code_and_launch NEW42
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after Launch Game: $(cat "$work/launcher.log")"

expected_file=$(printf '[autoexec]\nzelkor NEW42\nexit')
[ "$(cat "$work/game/dosbox_zelkor_vorrisk.conf")" = "$expected_file" ] \
    || fail "level-code file holds: $(cat "$work/game/dosbox_zelkor_vorrisk.conf")"
wait_for_file "$work/record" 10 || fail "the emulator was not started"
expected_record="$(cd "$work/dosbox" && pwd -P)
-conf
$work/game\\dosbox_zelkor.conf
-conf
$work/game\\dosbox_zelkor_vorrisk.conf
-noconsole
-c
exit"
[ "$(cat "$work/record")" = "$expected_record" ] \
    || fail "the emulator was started as: $(cat "$work/record")"
pass

echo "the codes that reached the file are offered as the player types, and all by the Down arrow"
# NEW42 and, before it, NEW8 reached the file; NEW9 and NEW10 did not.
rm -f "$work/record"
start_launcher "$work/game" "${environment[@]}"
shown=$(xdotool search --onlyvisible --pid "$launcher_pid" | wc -l)
focus_window "$window"
# The file's code is selected: typing replaces it, and the matching codes are offered.
xdotool type --delay 20 N
sleep 1
[ "$(xdotool search --onlyvisible --pid "$launcher_pid" | wc -l)" = $((shown + 1)) ] \
    || fail "no list of codes after typing N"
xdotool key --clearmodifiers Escape
sleep 0.5
[ "$(xdotool search --onlyvisible --pid "$launcher_pid" | wc -l)" = "$shown" ] \
    || fail "the list stayed after Esc"
xdotool key --clearmodifiers Down
sleep 1
[ "$(xdotool search --onlyvisible --pid "$launcher_pid" | wc -l)" = $((shown + 1)) ] \
    || fail "no list of codes after the Down arrow"
# Most recent first: the second is NEW8. Choosing it puts it in the entry, and nothing more.
xdotool key --clearmodifiers Down Down Return
sleep 0.5
[ "$(clipboard_of "$window" ctrl+a ctrl+c)" = NEW8 ] || fail "the entry does not hold NEW8"
kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended on choosing a code"
[ -e "$work/record" ] && fail "the emulator was started on choosing a code"
python3 "$here/close-window.py" "$window"
wait_for_launcher
grep -q '^UsedCodes=NEW42, NEW8$' "$work/config/Pellucor/VorriskLauncher.conf" \
    || fail "the list holds: $(cat "$work/config/Pellucor/VorriskLauncher.conf")"
pass

# At the screen's top, where the list opens below the button, and in its middle, where it opens
# above the entry; at scales 1 and 1.5.
# open_list SCALE PLACE TEXT: the launcher at that scale and place, TEXT typed, its list open
# (LIST_X and the rest) and "Launch Game" in view.
open_list() {
    start_launcher "$work/game" "${environment[@]}" QT_SCALE_FACTOR="$1"
    [ "$2" = top ] || xdotool windowmove --sync "$window" 300 300
    focus_window "$window"
    xdotool type --delay 20 "$3"
    sleep 1
    list_window || fail "no list of codes after typing $3"
    button_covered && fail "the list covers Launch Game"
    return 0
}

most_recent=NEW42
for scale in 1 1.5; do
for place in top middle; do
    echo "scale $scale, the window at the screen's $place: a click on a row of the open list takes its code"
    rm -f "$work/record"
    open_list "$scale" "$place" NE
    # Its first row, the most recent code.
    xdotool mousemove $((LIST_X + LIST_WIDTH / 2)) $((LIST_Y + 12)) click 1
    sleep 0.5
    [ "$(clipboard_of "$window" ctrl+a ctrl+c)" = "$most_recent" ] \
        || fail "the entry does not hold $most_recent: $(clipboard_of "$window" ctrl+a ctrl+c)"
    kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended on choosing a code"
    [ -e "$work/record" ] && fail "the emulator was started on choosing a code"
    python3 "$here/close-window.py" "$window"
    wait_for_launcher
    pass

    echo "scale $scale, the window at the screen's $place: one click on Launch Game with the list open starts" \
        "the game on the code typed"
    rm -f "$work/record"
    open_list "$scale" "$place" NEW
    click_launch_game
    wait_for_launcher
    [ "$status" = 0 ] || fail "exit status $status after Launch Game with the list open"
    [ "$(cat "$work/game/dosbox_zelkor_vorrisk.conf")" = "$(printf '[autoexec]\nzelkor NEW\nexit')" ] \
        || fail "level-code file holds: $(cat "$work/game/dosbox_zelkor_vorrisk.conf")"
    wait_for_file "$work/record" 10 || fail "the emulator was not started"
    most_recent=NEW
    pass
done
done

echo "a folder where the list's lock belongs: the game starts, and the window closes at once"
mkdir "$work/config/Pellucor/VorriskLauncher.conf.lock"
list_before=$(cat "$work/config/Pellucor/VorriskLauncher.conf")
rm -f "$work/record"
start_launcher "$work/game" "${environment[@]}"
type_code_and_launch LOCK1
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status with a folder as the list's lock"
wait_for_file "$work/record" 10 || fail "the emulator was not started"
[ -d "$work/config/Pellucor/VorriskLauncher.conf.lock" ] || fail "the folder was taken away"
[ "$(cat "$work/config/Pellucor/VorriskLauncher.conf")" = "$list_before" ] \
    || fail "the list was written: $(cat "$work/config/Pellucor/VorriskLauncher.conf")"
rmdir "$work/config/Pellucor/VorriskLauncher.conf.lock"
pass

echo "Tab to Launch Game and Return: the code is stored and the emulator started"
rm -f "$work/record"
start_launcher "$work/game" "${environment[@]}"
focus_window "$window"
xdotool type --delay 20 TAB7
# The list of codes used before that the typing may offer goes first.
xdotool key --clearmodifiers Escape Tab Return
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after Return on Launch Game"
[ "$(cat "$work/game/dosbox_zelkor_vorrisk.conf")" = "$(printf '[autoexec]\nzelkor TAB7\nexit')" ] \
    || fail "level-code file holds: $(cat "$work/game/dosbox_zelkor_vorrisk.conf")"
wait_for_file "$work/record" 10 || fail "the emulator was not started"
pass

report_passed
