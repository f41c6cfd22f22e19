#!/usr/bin/env bash
# Builds a static, release, minimal Qt 5.15 for 64-bit Windows from Debian's qtbase source
# package with Debian's MinGW-w64 cross compilers (posix thread model), once, into a cache
# outside the work tree. Prints the installation prefix as its last line.
#
#   scripts/build-qt-windows.sh
#
# QT_WINDOWS_PREFIX overrides where it is installed. Building takes about 15-20 minutes on two
# cores; a finished installation is reused.
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$project_dir/scripts/common.sh"

cache_dir=${XDG_CACHE_HOME:-$HOME/.cache}/vorrisk-launcher
prefix=${QT_WINDOWS_PREFIX:-$cache_dir/qt-5.15-mingw64}
stamp=$prefix/.vorrisk-launcher-complete

if [ -f "$stamp" ]; then
    echo "Qt for Windows is already built ($(cat "$stamp"))." >&2
    echo "$prefix"
    exit 0
fi

ensure_packages g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev make perl \
    python3 xz-utils

add_source_entries

work=$cache_dir/qt-windows-build
rm -rf "$work"
mkdir -p "$work"
cd "$work"

echo "Fetching Debian's qtbase source package" >&2
apt-get source -q qtbase-opensource-src >source.log 2>&1 || {
    cat source.log >&2
    exit 1
}
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qtbase-opensource-src-*' | head -n 1)
version=$(basename "$(ls "$work"/*.dsc)" .dsc)

# The posix thread-model compilers under the names that Qt's win32-g++ mkspec expects.
tools=$work/tools
link_mingw_posix_tools "$tools"

mkdir -p "$work/build"
cd "$work/build"
echo "Configuring Qt ($version) for x86_64-w64-mingw32 into $prefix" >&2
"$source_dir/configure" -prefix "$prefix" -xplatform win32-g++ \
    -device-option CROSS_COMPILE="$tools/x86_64-w64-mingw32-" \
    -opensource -confirm-license -release -static -static-runtime -optimize-size \
    -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-openssl -no-sql-sqlite \
    -no-sql-odbc -no-sql-psql -no-sql-mysql -no-freetype -no-fontconfig -no-libjpeg \
    -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -no-feature-tabletevent -no-pch \
    >configure.log 2>&1 || {
    tail -n 60 configure.log >&2
    exit 1
}

jobs=$(nproc 2>/dev/null || echo 2)
started=$(date +%s)
echo "Building Qt with $jobs jobs (about 15-20 minutes); the log is $work/build/make.log" >&2
make -j"$jobs" >make.log 2>&1 &
make_pid=$!
while kill -0 "$make_pid" 2>/dev/null; do
    sleep 60
    kill -0 "$make_pid" 2>/dev/null || break
    echo "  ... $(($(date +%s) - started)) s, $(find . -name '*.o' | wc -l) objects" >&2
done
if ! wait "$make_pid"; then
    tail -n 60 make.log >&2
    exit 1
fi
make install >install.log 2>&1 || {
    tail -n 40 install.log >&2
    exit 1
}
echo "$version" >"$stamp"
echo "Qt for Windows built in $(($(date +%s) - started)) s." >&2
cd "$cache_dir"
rm -rf "$work"
echo "$prefix"
