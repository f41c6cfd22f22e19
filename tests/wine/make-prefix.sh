#!/usr/bin/env bash
# Makes the build's Wine prefix (WINEPREFIX, set by CTest), for the Wine tests that share it.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"
require_wine_tools
prepare_wine_prefix
pass "the Wine prefix $WINEPREFIX"
