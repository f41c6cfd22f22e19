#!/usr/bin/env bash
# Makes the build's Wine prefix (LAUNCHER_WINE_TEMPLATE, set by CTest), which every Wine test
# copies into a prefix of its own.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"
require_wine_tools
WINEPREFIX=${LAUNCHER_WINE_TEMPLATE:?LAUNCHER_WINE_TEMPLATE names the Wine prefix of the build}
unset LAUNCHER_WINE_TEMPLATE
prepare_wine_prefix
pass "the Wine prefix $WINEPREFIX"
