# Shared by the Wine tests of the program's window (launch.sh, warnings.sh, gamefolder.sh,
# dosbox.sh, administrator.sh): a scratch folder, the build's Wine prefix, a private X server and the
# launcher on it, DOSBox's folder, and the installer's values in the registry. The sourcing
# script sets `here` and `launcher` first. At exit, end_wine_test runs the script's
# before_wine_test_ends where it has one, then removes what the test made.
. "$here/../e2e/x11.sh"
. "$here/prefix.sh"

work=$(mktemp -d)
installer_key='HKLM\SOFTWARE\Wow6432Node\Pellucor\TORVANIQ'
native_key='HKLM\SOFTWARE\Pellucor\TORVANIQ'
# What writes the registry: the build's Wine, or the player's where a test has one.
registry=(wine)

end_wine_test() {
    if declare -F before_wine_test_ends >/dev/null; then
        before_wine_test_ends
    fi
    remove_player_prefix
    wineserver -k 2>/dev/null || true
    stop_x11_processes
    rm -rf "$work"
}
trap end_wine_test EXIT

# start_wine_test [TOOL ...]: the tools the test needs besides Wine, Xvfb and xdotool; the
# prefix, the X server and the launcher run by Wine on it; drive_c.
start_wine_test() {
    require_wine_tools
    require_tools Xvfb xdotool "$@"
    prepare_wine_prefix
    start_xvfb
    launcher_command=(wine "$launcher")
    # A fresh prefix starts its first window slowly, and now and then finds no display driver
    # for it.
    window_timeout=30
    launcher_attempts=2
    drive_c=$WINEPREFIX/drive_c
}

# install_dosbox PROGRAM: PROGRAM as DOSBox.exe in dosbox_dir, C:\Program Files (x86)\DOSBox-0.74
# of drive_c, where the stand-in notes how it was started in record.
install_dosbox() {
    dosbox_dir="$drive_c/Program Files (x86)/DOSBox-0.74"
    record="$dosbox_dir/launch-record.txt"
    rm -rf "$dosbox_dir"
    mkdir -p "$dosbox_dir"
    cp "$1" "$dosbox_dir/DOSBox.exe"
}

# clear_installation: no installer's values in either registry view.
clear_installation() {
    "${registry[@]}" reg delete 'HKLM\SOFTWARE\Wow6432Node\Pellucor' /f >/dev/null 2>&1 || true
    "${registry[@]}" reg delete 'HKLM\SOFTWARE\Pellucor' /f >/dev/null 2>&1 || true
}

# set_value NAME VALUE [TYPE] [KEY]: one installer's value, REG_SZ in the 32-bit view unless
# TYPE and KEY say otherwise.
set_value() {
    local said
    said=$("${registry[@]}" reg add "${4:-$installer_key}" /v "$1" /t "${3:-REG_SZ}" /d "$2" /f \
        2>&1) || fail "reg add $1 failed: $said"
}

# record_installation DOSBOXFOLDER [PATH]: the installer's values as it leaves them, and only
# those; no PATH where none is given.
record_installation() {
    clear_installation
    set_value DOSBOXFOLDER "$1"
    [ $# -lt 2 ] || set_value PATH "$2"
}

# set_values KEY DOSBOXFOLDER PATH [TYPE]: TYPE is the registry type of DOSBOXFOLDER (REG_SZ),
# or REG_SZ+zero: a REG_SZ that holds DOSBOXFOLDER, a zero character and more, which reg.exe
# cannot write; it goes in through a .reg file.
set_values() {
    clear_installation
    if [ "${4:-}" = REG_SZ+zero ]; then
        local data
        # Wine's regedit takes hex(1) bytes in the ANSI code page, as it does a quoted text.
        data=$(printf '%s\0more' "$2" | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//')
        printf 'Windows Registry Editor Version 5.00\r\n\r\n[%s]\r\n"DOSBOXFOLDER"=hex(1):%s00\r\n' \
            "${1/HKLM/HKEY_LOCAL_MACHINE}" "$data" >"$work/zero.reg"
        wine regedit /s "$work/zero.reg"
        # reg.exe shows the value up to its zero character.
        wine reg query "$1" /v DOSBOXFOLDER 2>/dev/null | tr -d '\r' | grep -qF "REG_SZ    $2" \
            || fail "the .reg file did not record DOSBOXFOLDER"
    else
        set_value DOSBOXFOLDER "$2" "${4:-REG_SZ}" "$1"
    fi
    set_value PATH "$3" REG_SZ "$1"
}

# make_game_folder PROGRAM: PROGRAM as DOSBox.exe (install_dosbox), and the game's folder
# game_dir, C:\Games\Zelkor Deluxe, with its DOSBox configuration; its level-code file is
# level_code_file, not made.
make_game_folder() {
    install_dosbox "$1"
    game_dir="$drive_c/Games/Zelkor Deluxe"
    level_code_file="$game_dir/dosbox_zelkor_vorrisk.conf"
    rm -rf "$game_dir"
    mkdir -p "$game_dir"
    printf '[sdl]\r\nfullscreen=false\r\n' >"$game_dir/dosbox_zelkor.conf"
}
