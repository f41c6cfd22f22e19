#!/usr/bin/env bash
# Builds the Windows program on Debian: one self-contained build/windows/vorrisk-launcher.exe,
# cross-compiled with MinGW-w64 against a static Qt 5.15 that scripts/build-qt-windows.sh builds
# once (about 25 minutes) and keeps in ~/.cache.
#
#   scripts/build-windows.sh [CMAKE_OPTION ...] [--target TARGET ...]
#
# e.g. -DBUILD_TESTING=ON for the Wine tests; the targets, where named, are built alone. It
# configures with the "windows" preset (CMakePresets.json), which it gives the toolchain file,
# Qt for Windows and the folder of DOSBox for Windows through the environment.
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

# What the "windows" preset (CMakePresets.json) takes from the environment.
export LAUNCHER_WINDOWS_TOOLCHAIN=$project_dir/cmake/mingw-w64-x86_64.cmake
export LAUNCHER_WINDOWS_QT=$qt_prefix
LAUNCHER_WINDOWS_DOSBOX_FOLDER=$("$project_dir/scripts/build-dosbox-windows.sh" --folder)
export LAUNCHER_WINDOWS_DOSBOX_FOLDER
build_dir=${WINDOWS_BUILD_DIR:-$project_dir/build/windows}
# The preset builds the tests; the program alone is what a player needs.
(cd "$project_dir" && cmake --preset windows -B "$build_dir" -DBUILD_TESTING=OFF "${options[@]}")
nice -n "${BUILD_NICENESS:-0}" cmake --build "$build_dir" \
    --parallel "$(nproc 2>/dev/null || echo 2)" \
    ${targets[@]:+--target "${targets[@]}"}
echo "Built $build_dir/vorrisk-launcher.exe ($(du -h "$build_dir/vorrisk-launcher.exe" | cut -f1))"
