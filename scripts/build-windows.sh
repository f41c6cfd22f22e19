#!/usr/bin/env bash
# Builds the Windows program on Debian: one self-contained build/windows/vorrisk-launcher.exe,
# cross-compiled with MinGW-w64 against a static Qt 5.15 that scripts/build-qt-windows.sh builds
# once (about 25 minutes) and keeps in ~/.cache.
#
#   scripts/build-windows.sh [CMAKE_OPTION ...] [--target TARGET ...]
#
# e.g. -DBUILD_TESTING=ON for the Wine tests; the targets, where named, are built alone.
# WINDOWS_BUILD_DIR names another build folder than build/windows; BUILD_NICENESS, a niceness for
# the compiles (as in scripts/common.sh).
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$project_dir/scripts/common.sh"

ensure_packages cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
qt_prefix=$("$project_dir/scripts/build-qt-windows.sh" | tail -n 1)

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
cmake -S "$project_dir" -B "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$project_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt_prefix" -DLAUNCHER_USE_QT5=ON -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF "${options[@]}"
nice -n "${BUILD_NICENESS:-0}" cmake --build "$build_dir" \
    --parallel "$(nproc 2>/dev/null || echo 2)" \
    ${targets[@]:+--target "${targets[@]}"}
echo "Built $build_dir/vorrisk-launcher.exe ($(du -h "$build_dir/vorrisk-launcher.exe" | cut -f1))"
