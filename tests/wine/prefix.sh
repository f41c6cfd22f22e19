# Shared by the Wine tests: the tools they need, and a Wine prefix of each test's own.
. "$(dirname "${BASH_SOURCE[0]}")/../testlib.sh"

require_wine_tools() {
    require_tools wine wineboot wineserver "$@"
}

# prepare_wine_prefix: the test's prefix (WINEPREFIX, set by CTest), a copy of the build's
# (LAUNCHER_WINE_TEMPLATE, made once with `wineboot -i` by the test wine_prefix), made anew at each
# run: tests run side by side, each with a Wine server of its own, and none sees what another,
# or an earlier run, left in the registry or on drive C. The Windows folder, 700 MB of the
# prefix and never written by Wine once the prefix is made, is linked to the build's, not copied.
# Without LAUNCHER_WINE_TEMPLATE (a script run by hand), WINEPREFIX is made where it is missing.
prepare_wine_prefix() {
    export WINEPREFIX=${WINEPREFIX:?WINEPREFIX names the Wine prefix of the test}
    export WINEDEBUG=-all WINEARCH=win64
    # No downloads of Mono or Gecko: the tests need neither.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    local template=${LAUNCHER_WINE_TEMPLATE:-$WINEPREFIX}
    if [ ! -f "$template/.vorrisk-launcher-ready" ]; then
        rm -rf "$template"
        mkdir -p "$template"
        DISPLAY= WINEPREFIX=$template wineboot -i >/dev/null 2>&1 || true
        WINEPREFIX=$template wineserver -w
        [ -f "$template/system.reg" ] || fail "wineboot did not make the prefix $template"
        touch "$template/.vorrisk-launcher-ready"
    fi
    if [ "$template" != "$WINEPREFIX" ]; then
        wineserver -k 2>/dev/null || true
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX/drive_c"
        cp -al "$template/drive_c/windows" "$WINEPREFIX/drive_c/windows"
        tar -C "$template" --exclude=./drive_c/windows -cf - . | tar -C "$WINEPREFIX" -xf -
    fi
    own_desktop "$WINEPREFIX"
}

# own_desktop PREFIX: Wine links each user's Desktop to the home folder; the tests' Desktop is a
# folder inside the prefix instead, so that nothing they put there or remove from it is the
# home folder's. Done on every run: Wine links it again when it updates a prefix.
own_desktop() {
    local desktop
    for desktop in "$1"/drive_c/users/*/Desktop; do
        if [ -L "$desktop" ]; then
            rm "$desktop"
            mkdir "$desktop"
        fi
    done
}

# prepare_player_prefix: a player without privileges (nobody), with a Wine prefix and a home of
# their own in a folder of this test run's under the system's temporary folder, which the player
# can reach whatever folder the tests run from; sets player to the command prefix that runs a
# command as them, on the X server of DISPLAY, and player_root to that folder, which
# remove_player_prefix removes. Wine as root writes any file, whatever its attributes.
prepare_player_prefix() {
    player_root=$(mktemp -d "${TMPDIR:-/tmp}/vorrisk-player.XXXXXX")
    chmod 755 "$player_root"
    player_prefix=$player_root/prefix
    local home=$player_root/home
    player=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$home"
        WINEPREFIX="$player_prefix" WINEDEBUG=-all WINEARCH=win64
        WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY="${DISPLAY:-}")
    mkdir -p "$player_prefix" "$home"
    chown 65534:65534 "$player_prefix" "$home"
    "${player[@]}" test -w "$player_prefix" \
        || fail "the player (nobody) cannot reach $player_root: a folder on its path is closed to other accounts"
    DISPLAY= "${player[@]}" wineboot -i >/dev/null 2>&1 || true
    "${player[@]}" wineserver -w
    [ -f "$player_prefix/system.reg" ] || fail "wineboot did not make the player's prefix $player_prefix"
    own_desktop "$player_prefix"
    chown -R 65534:65534 "$player_prefix/drive_c/users"
}

remove_player_prefix() {
    [ -n "${player_root:-}" ] || return 0
    "${player[@]}" wineserver -k 2>/dev/null || true
    rm -rf "$player_root"
}

# without_filling FILE: the file's lines without the blanks at their ends. Under Wine the file is
# written in place and keeps its size: blanks before its last line end fill it up, which DOSBox
# ignores.
without_filling() {
    sed 's/ *$//' "$1"
}
