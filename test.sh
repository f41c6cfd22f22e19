#!/usr/bin/env bash
# Builds the launcher and its tests against Qt 6 and Qt 5.15 and runs every test; fails on any
# failure.
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$project_dir/scripts/common.sh"

ensure_packages "${build_packages[@]}" qtbase5-dev clang-format xvfb xdotool x11-utils python3 \
    icoutils binutils-mingw-w64-x86-64 desktop-file-utils imagemagick dosbox \
    util-linux

run_suite() {
    local dir=$1
    shift
    configure_and_build "$dir" -DCMAKE_BUILD_TYPE=Debug -DLAUNCHER_WARNINGS_AS_ERRORS=ON "$@"
    (cd "$dir" && ctest --output-on-failure --timeout 600)
}

run_suite "$project_dir/build/qt6"
run_suite "$project_dir/build/qt5" -DLAUNCHER_USE_QT5=ON
