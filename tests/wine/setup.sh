# Shared by the Wine tests of the program's window (launch.sh, gamefolder.sh, dosbox.sh,
# administrator.sh): a scratch folder, the build's Wine prefix, a private X server and the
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
    "${registry[@]}" reg add "${4:-$installer_key}" /v "$1" /t "${3:-REG_SZ}" /d "$2" /f >/dev/null
}

# record_installation DOSBOXFOLDER [PATH]: the installer's values as it leaves them, and only
# those; no PATH where none is given.
record_installation() {
    clear_installation
    set_value DOSBOXFOLDER "$1"
    [ $# -lt 2 ] || set_value PATH "$2"
}
