# Shared by the Wine tests: the tools they need and a Wine prefix of the build's own (WINEPREFIX,
# set by CTest), made once with `wineboot -i`.
. "$(dirname "${BASH_SOURCE[0]}")/../testlib.sh"

require_wine_tools() {
    require_tools wine wineboot wineserver "$@"
}

prepare_wine_prefix() {
    export WINEPREFIX=${WINEPREFIX:?WINEPREFIX names the Wine prefix of the tests}
    export WINEDEBUG=-all WINEARCH=win64
    # No downloads of Mono or Gecko: the tests need neither.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/.vorrisk-launcher-ready" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        DISPLAY= wineboot -i >/dev/null 2>&1 || true
        wineserver -w
        [ -f "$WINEPREFIX/system.reg" ] || {
            echo "FAIL: wineboot did not make the prefix $WINEPREFIX" >&2
            exit 1
        }
        touch "$WINEPREFIX/.vorrisk-launcher-ready"
    fi
}

# prepare_player_prefix: a player without privileges (nobody), with a Wine prefix of their own
# beside the tests' one; sets player to the command prefix that runs a command as them, on the
# X server of DISPLAY. Wine as root writes any file, whatever its attributes.
prepare_player_prefix() {
    player_prefix=$WINEPREFIX-player
    player=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$WINEPREFIX-home"
        WINEPREFIX="$player_prefix" WINEDEBUG=-all WINEARCH=win64
        WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY="${DISPLAY:-}")
    if [ ! -f "$player_prefix/.vorrisk-launcher-ready" ]; then
        rm -rf "$player_prefix" "$WINEPREFIX-home"
        mkdir -p "$player_prefix" "$WINEPREFIX-home"
        chown 65534:65534 "$player_prefix" "$WINEPREFIX-home"
        DISPLAY= "${player[@]}" wineboot -i >/dev/null 2>&1 || true
        "${player[@]}" wineserver -w
        [ -f "$player_prefix/system.reg" ] || {
            echo "FAIL: wineboot did not make the player's prefix $player_prefix" >&2
            exit 1
        }
        touch "$player_prefix/.vorrisk-launcher-ready"
    fi
}
