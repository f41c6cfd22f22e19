#!/usr/bin/env bash
# The Windows program as a player meets it, under Wine: the registry as the game's 32-bit
# installer leaves it, a stand-in DOSBox.exe where a real installation has it, a game folder
# with blanks, real key and mouse events on a private X server, and Windows' own command-line
# rules and ANSI code page. Its warnings are warnings.sh's.
#
# usage: launch.sh LAUNCHER.exe DOSBOX-STANDIN.exe
set -euo pipefail
launcher=$(realpath "$1")
standin=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/setup.sh"

start_wine_test xclip iconv setpriv import convert tesseract python3
make_game_folder "$standin"

echo "the installer's values in the 32-bit registry view: the code is stored, DOSBox started"
set_values "$installer_key" 'C:\Program Files (x86)\DOSBox-0.74' 'C:\Games\Zelkor Deluxe'
printf '[autoexec]\r\n  zelkor   11\r\nexit\r\n' >"$level_code_file"
rm -f "$record"
DISPLAY= wine reg delete 'HKCU\Software\Pellucor' /f >/dev/null 2>&1 || true
# installation_keys: the installer's keys, in both registry views, as reg.exe shows them.
installation_keys() {
    local key
    for key in 'HKLM\SOFTWARE\Wow6432Node\Pellucor' 'HKLM\SOFTWARE\Pellucor'; do
        { DISPLAY= wine reg query "$key" /s 2>&1 || true; } | tr -d '\r'
    done
}
machine_before=$(installation_keys)
start_launcher "$game_dir"
[ "$(clipboard_of "$window" ctrl+a ctrl+c)" = 11 ] || fail "the entry does not hold the code 11"
# A code is one word: the blank is left out.
type_code_and_launch 'NEW 42'
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after Launch Game"
[ "$(without_filling "$level_code_file")" = "$(printf '[autoexec]\nzelkor NEW42\nexit')" ] \
    || fail "the level-code file holds: $(cat "$level_code_file")"
wait_for_file "$record" 20 || fail "DOSBox.exe was not started"
expected_record='"C:\Program Files (x86)\DOSBox-0.74\DOSBox.exe"  -conf "C:\Games\Zelkor Deluxe\dosbox_zelkor.conf" -conf "C:\Games\Zelkor Deluxe\dosbox_zelkor_vorrisk.conf" -noconsole -c exit
C:\Program Files (x86)\DOSBox-0.74
-conf
C:\Games\Zelkor Deluxe\dosbox_zelkor.conf
-conf
C:\Games\Zelkor Deluxe\dosbox_zelkor_vorrisk.conf
-noconsole
-c
exit'
[ "$(cat "$record")" = "$expected_record" ] || fail "DOSBox.exe was started as:
$(cat "$record")"
local_app_data=$(DISPLAY= wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
virtual_store=$(DISPLAY= winepath -u "$local_app_data\\VirtualStore\\Games\\Zelkor Deluxe" 2>/dev/null)
[ -n "$local_app_data" ] && [ -n "$virtual_store" ] || fail "no LOCALAPPDATA in the prefix"
[ ! -e "$virtual_store" ] || fail "a VirtualStore copy was made where there was none"
# The code is remembered in the player's own settings; the installation's are as they were.
DISPLAY= wine reg query 'HKCU\Software\Pellucor\VorriskLauncher' /v UsedCodes 2>/dev/null \
    | tr -d '\r' | grep -q 'UsedCodes.*NEW42' \
    || fail "the code is not remembered under HKEY_CURRENT_USER: $(DISPLAY= wine reg query 'HKCU\Software\Pellucor' /s 2>&1)"
[ "$(installation_keys)" = "$machine_before" ] \
    || fail "HKEY_LOCAL_MACHINE changed"
pass "launch from the 32-bit registry view"

# The codes used before, as the launcher keeps them: the most recent first.
remember_codes() {
    DISPLAY= wine reg add 'HKCU\Software\Pellucor\VorriskLauncher' /v UsedCodes \
        /t REG_MULTI_SZ /d 'Miss5e\0Miss5d' /f >/dev/null
}

# open_list PLACE: the launcher at that place, "miss" typed (keys reach Wine as lower case: the
# list offers codes whatever their case), its list open (LIST_X and the rest) and "Launch Game"
# in view.
open_list() {
    remember_codes
    start_launcher "$game_dir"
    [ "$1" = top ] || xdotool windowmove --sync "$window" 300 300
    click_entry
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 50 miss
    sleep 1
    list_window || fail "no list of codes after typing miss"
    button_covered && fail "the list covers Launch Game"
    return 0
}

# At the screen's top, where the list opens below the button, and in its middle, where it opens
# above the entry.
for place in top middle; do
    echo "the window at the screen's $place: a click on a row of the open list takes its code"
    set_values "$installer_key" 'C:\Program Files (x86)\DOSBox-0.74' 'C:\Games\Zelkor Deluxe'
    printf '[autoexec]\r\n  zelkor   11\r\nexit\r\n' >"$level_code_file"
    rm -f "$record"
    open_list "$place"
    xdotool mousemove $((LIST_X + LIST_WIDTH / 2)) $((LIST_Y + 10)) click 1
    sleep 0.5
    [ "$(clipboard_of "$window" ctrl+a ctrl+c)" = Miss5e ] \
        || fail "the entry does not hold Miss5e: $(clipboard_of "$window" ctrl+a ctrl+c)"
    kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended on choosing a code"
    [ -e "$record" ] && fail "DOSBox.exe was started on choosing a code"
    python3 "$here/../e2e/close-window.py" "$window"
    wait_for_launcher
    pass "the list at the screen's $place: a row's code taken"

    echo "the window at the screen's $place: one click on Launch Game with the list open starts" \
        "DOSBox on the code typed"
    open_list "$place"
    click_launch_game
    wait_for_launcher
    [ "$status" = 0 ] || fail "exit status $status after Launch Game with the list open"
    [ "$(without_filling "$level_code_file")" = "$(printf '[autoexec]\nzelkor miss\nexit')" ] \
        || fail "the level-code file holds: $(cat "$level_code_file")"
    wait_for_file "$record" 20 || fail "DOSBox.exe was not started"
    pass "the list at the screen's $place: Launch Game clicked once"
done
DISPLAY= wine reg delete 'HKCU\Software\Pellucor' /f >/dev/null 2>&1 || true

echo "a VirtualStore copy that DOSBox does not read (64-bit, and elevated as root is here): the file's code shown and stored, the copy left"
mkdir -p "$virtual_store"
printf 'zelkor 22\r\n' >"$virtual_store/dosbox_zelkor_vorrisk.conf"
printf '[autoexec]\nzelkor 11\n' >"$level_code_file"
rm -f "$record"
start_launcher "$game_dir"
[ "$(clipboard_of "$window" ctrl+a ctrl+c)" = 11 ] || fail "the entry does not hold the file's code"
type_code_and_launch 33
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after Launch Game"
[ "$(without_filling "$level_code_file")" = "$(printf '[autoexec]\nzelkor 33')" ] \
    || fail "the level-code file holds: $(cat "$level_code_file")"
[ "$(cat "$virtual_store/dosbox_zelkor_vorrisk.conf")" = "$(printf 'zelkor 22\r')" ] \
    || fail "the copy holds: $(cat "$virtual_store/dosbox_zelkor_vorrisk.conf")"
wait_for_file "$record" 20 || fail "DOSBox.exe was not started"
rm -rf "$virtual_store"
pass "VirtualStore copy DOSBox does not read: the file's code shown and stored"

echo "an expandable value has its environment variables expanded"
set_values "$installer_key" '%ProgramFiles(x86)%\DOSBox-0.74' 'C:\Games\Zelkor Deluxe' REG_EXPAND_SZ
printf 'zelkor 11\n' >"$level_code_file"
rm -f "$record"
start_launcher "$game_dir"
click_launch_game
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after Launch Game"
wait_for_file "$record" 20 || fail "DOSBox.exe was not started"
[ "$(sed -n 2p "$record")" = 'C:\Program Files (x86)\DOSBox-0.74' ] \
    || fail "DOSBox.exe was started in: $(sed -n 2p "$record")"
pass "REG_EXPAND_SZ expanded"

echo "a relative DOSBOXFOLDER is taken once, from the start folder"
rm -rf "$game_dir/emu"
mkdir -p "$game_dir/emu"
cp "$dosbox_dir/DOSBox.exe" "$game_dir/emu/DOSBox.exe"
set_values "$installer_key" 'emu' 'C:\Games\Zelkor Deluxe'
printf 'zelkor 11\n' >"$level_code_file"
# The stand-in notes its start beside itself.
emu_record="$game_dir/emu/launch-record.txt"
start_launcher "$game_dir"
type_code_and_launch 78
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status"
wait_for_file "$emu_record" 20 || fail "DOSBox.exe was not started"
[ "$(sed -n 2p "$emu_record")" = 'C:\Games\Zelkor Deluxe\emu' ] \
    || fail "DOSBox.exe was started in: $(sed -n 2p "$emu_record")"
rm -rf "$game_dir/emu"
pass "relative DOSBOXFOLDER from the start folder"

echo "the ANSI code page 1250 (Polish): the code reads as Polish letters, the file keeps its bytes"
set_values "$installer_key" 'C:\Program Files (x86)\DOSBox-0.74' 'C:\Games\Zelkor Deluxe'
printf 'rem Zażółć gęślą jaźń\nzelkor Źdźbło\n' | iconv -f UTF-8 -t CP1250 >"$level_code_file"
rm -f "$record"
# Wine takes the ANSI code page from the locale's name; no glibc locale is needed.
start_launcher "$game_dir" LANG=pl_PL.UTF-8 LC_ALL=pl_PL.UTF-8
[ "$(clipboard_of "$window" ctrl+a ctrl+c)" = 'Źdźbło' ] \
    || fail "the entry does not hold the Polish code"
# Letters beyond the keyboard map reach Wine through the clipboard.
enter_code paste 'Łódź'
click_launch_game
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status with code page 1250"
[ "$(iconv -f CP1250 -t UTF-8 "$level_code_file" | sed 's/ *$//')" = "$(printf 'rem Zażółć gęślą jaźń\nzelkor Łódź')" ] \
    || fail "the file holds: $(od -c "$level_code_file")"
wait_for_file "$record" 20 || fail "DOSBox.exe was not started"
pass "code page 1250"

echo "at 144 DPI: the window and a box, kept as screenshots for a person to look at"
# Nothing checks their pixels: tst_widget measures the placeholders, tst_launch the boxes' paths.
artefacts=$PWD/artefacts
mkdir -p "$artefacts"
rm -f "$artefacts"/*-144dpi.png
for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
    wine reg add "$key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
done
wineserver -k 2>/dev/null || true
wineserver -w
set_values "$installer_key" 'C:\Program Files (x86)\DOSBox-0.74' 'C:\Games\Zelkor Deluxe'
# The question: a file with no line to hold the code, where the game can start.
printf '[autoexec]\r\nexit\r\n' >"$level_code_file"
rm -f "$record"
start_launcher "$game_dir"
sleep 1
import -window "$window" "$artefacts/window-144dpi.png"
click_launch_game
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Level Code Not Saved$' | head -n1) \
    || fail "no question at 144 DPI"
sleep 1
import -window "$box" "$artefacts/question-144dpi.png"
xdotool key --window "$box" Escape
sleep 0.5
python3 "$here/../e2e/close-window.py" "$window"
wait_for_launcher
# The telling box, with its longest text: no level-code file, which a store does not make.
rm -f "$level_code_file"
start_launcher "$game_dir"
click_launch_game
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^DOSBox Not Started$' | head -n1) \
    || fail "no box at 144 DPI"
sleep 1
import -window "$box" "$artefacts/not-started-144dpi.png"
xdotool key --window "$box" Return
wait_for_launcher
for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
    wine reg add "$key" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null
done
[ -s "$artefacts/window-144dpi.png" ] && [ -s "$artefacts/question-144dpi.png" ] \
    && [ -s "$artefacts/not-started-144dpi.png" ] || fail "no screenshots at 144 DPI"
pass "screenshots at 144 DPI in $artefacts"

# long_path_box DPI: at DPI, the box for a DOSBox folder of 131 characters without a blank, wider
# than the box, shows each of the folder's names: the path breaks after a backslash, not at the
# box's edge. What is drawn is read back from a screenshot of the box, in which tesseract may see
# blanks between a name's words.
long_path_box() {
    local key folder name
    for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
        wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
    done
    wineserver -k 2>/dev/null || true
    wineserver -w
    folder='C:\Emulators\PellucorClassicsCollection\ZelkorDeluxeEditionEmulator\DOSBoxReleaseSeventyFour\MountainHarbourFolder\LighthouseKeeper'
    set_values "$installer_key" "$folder" 'C:\Games\Zelkor Deluxe'
    printf '[autoexec]\r\n  zelkor   11\r\nexit\r\n' >"$level_code_file"
    start_launcher "$game_dir"
    click_launch_game
    box=$(timeout 20 xdotool search --sync --onlyvisible --name '^DOSBox Not Started$' | head -n1) \
        || fail "no box at $1 DPI"
    sleep 1
    import -window "$box" "$artefacts/long-path-${1}dpi.png"
    xdotool key --window "$box" Return
    wait_for_launcher
    # Three times the size, in grey, which tesseract reads best.
    convert "$artefacts/long-path-${1}dpi.png" -colorspace Gray -resize 300% "$work/ocr.png"
    tesseract "$work/ocr.png" "$work/ocr" >/dev/null 2>&1 || fail "tesseract could not read the box"
    tr -d ' ' <"$work/ocr.txt" >"$work/ocr-joined.txt"
    for name in $(tr '\\' '\n' <<<"${folder#C:\\}"); do
        grep -qiF -- "$name" "$work/ocr-joined.txt" \
            || fail "at $1 DPI the box does not show \"$name\" of the folder; it reads: $(cat "$work/ocr.txt")"
    done
}

echo "a DOSBox folder wider than the box, at 96 and 144 DPI: every name of it is drawn"
for dpi in 144 96; do
    long_path_box "$dpi"
done
pass "long paths drawn whole at 96 and 144 DPI"

echo "the store mode's status through start /wait and in a .bat file, its reason on standard error"
# Without a display: the prefix's processes that had one end first.
wineserver -k 2>/dev/null || true
wineserver -w
cp "$launcher" "$drive_c/vorrisk-launcher.exe"
printf '@C:\\vorrisk-launcher.exe --store-level-code C:\\Nowhere 1 2>C:\\store.log\r\n@echo status %%ERRORLEVEL%%\r\n' \
    >"$drive_c/store.bat"
# cmd ends with the status it saw last, the store's.
said=$({ DISPLAY= wine cmd /c 'C:\store.bat' 2>/dev/null || true; } | tr -d '\r')
[ "$said" = "status 3" ] || fail "the .bat file says: $said"
[ "$(tr -d '\r' <"$drive_c/store.log")" = 'C:\Nowhere\dosbox_zelkor_vorrisk.conf: There is no such file.' ] \
    || fail "the store said: $(cat "$drive_c/store.log")"
said=$({ DISPLAY= wine cmd /c 'start "" /wait C:\vorrisk-launcher.exe --store-level-code C:\Nowhere 1 & echo status %ERRORLEVEL%' \
    2>/dev/null || true; } | tr -d '\r')
[ "$said" = "status 3" ] || fail "start /wait says: $said"
# Redirected to a file, the line is UTF-8: a Polish folder keeps its letters, not the ANSI code
# page's look-alikes, which would name another folder.
status=0
DISPLAY= wine "$drive_c/vorrisk-launcher.exe" --store-level-code 'C:\Gry\Brak-Zażółć' 1 \
    >/dev/null 2>"$work/store-pl.log" || status=$?
[ "$status" = 3 ] || fail "the store for a Polish folder exited with $status"
[ "$(tr -d '\r' <"$work/store-pl.log")" = 'C:\Gry\Brak-Zażółć\dosbox_zelkor_vorrisk.conf: There is no such file.' ] \
    || fail "the store said: $(od -c "$work/store-pl.log" | head)"
rm -f "$drive_c/vorrisk-launcher.exe" "$drive_c/store.bat" "$drive_c/store.log"
pass "store mode from cmd; its line in UTF-8 in a file"

report_passed
