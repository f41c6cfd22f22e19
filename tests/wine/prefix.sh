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
