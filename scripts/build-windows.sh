#!/usr/bin/env bash
# Builds the Windows program on Debian: one self-contained build/windows/vorrisk-launcher.exe,
# cross-compiled with MinGW-w64 against a static Qt 5.15 that scripts/build-qt-windows.sh builds
# once (about 13 minutes on two cores) and keeps in ~/.cache.
#
#   scripts/build-windows.sh [CMAKE_OPTION ...] [--target TARGET ...]
#
# e.g. -DBUILD_TESTING=ON for the Wine tests; the targets, where named, are built alone. It
# configures with the "windows" preset (CMakePresets.json), which finds Qt for Windows and
# DOSBox for Windows where their scripts keep them. WINDOWS_BUILD_DIR names another build folder
# than build/windows.
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$project_dir/scripts/common.sh"

ensure_packages cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
"$project_dir/scripts/build-qt-windows.sh" >/dev/null

options=()
targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = --target ]; then
        shift
        targets=("$@")
        break
    fi
    options+=("$1")
    shift
done

build_dir=${WINDOWS_BUILD_DIR:-$project_dir/build/windows}
# The preset builds the tests; the program alone is what a player needs.
(cd "$project_dir" && cmake --preset windows -B "$build_dir" -DBUILD_TESTING=OFF "${options[@]}")
cmake --build "$build_dir" ${targets[@]:+--target "${targets[@]}"}
echo "Built $build_dir/vorrisk-launcher.exe ($(du -h "$build_dir/vorrisk-launcher.exe" | cut -f1))"
