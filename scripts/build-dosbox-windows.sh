#!/usr/bin/env bash
# Builds DOSBox 0.74-3 for 64-bit Windows from Debian's sources, once, into a cache outside the
# work tree, for the Windows tests: a static SDL 1.2 from Debian's libsdl1.2 source package, and
# DOSBox from the upstream tarball of Debian's dosbox package, with Debian's MinGW-w64 cross
# compilers (posix thread model). Prints the folder that holds DOSBox.exe as its last line.
#
#   scripts/build-dosbox-windows.sh            builds it, unless it is built already
#   scripts/build-dosbox-windows.sh --built    succeeds only if it is built already
#   scripts/build-dosbox-windows.sh --folder   prints the folder alone, built or not
#
# DOSBox (GPL) and SDL 1.2 (LGPL) are a test tool only: the launcher never ships them. Building
# takes about 5 minutes on two cores; a finished build is reused.
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$project_dir/scripts/common.sh"

cache_dir=${XDG_CACHE_HOME:-$HOME/.cache}/vorrisk-launcher
prefix=$cache_dir/dosbox-0.74-3-mingw64
stamp=$prefix/.vorrisk-launcher-complete

if [ "${1:-}" = --folder ]; then
    echo "$prefix"
    exit 0
fi
if [ -f "$stamp" ]; then
    echo "DOSBox for Windows is already built ($(cat "$stamp"))." >&2
    echo "$prefix"
    exit 0
fi
if [ "${1:-}" = --built ]; then
    exit 1
fi

ensure_packages g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev make patch
add_source_entries

work=$cache_dir/dosbox-windows-build
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# Only the upstream tarballs are used. Debian's own changes to dosbox cannot always be fetched
# (and touch neither the command line nor Windows), so a failed download of them is accepted
# once the tarballs are there.
echo "Fetching the sources of Debian's libsdl1.2 and dosbox" >&2
apt-get source -q --download-only libsdl1.2 dosbox >source.log 2>&1 || true
sdl_tarball=$(ls libsdl1.2_*.orig.tar.* 2>/dev/null | head -n 1)
dosbox_tarball=$(ls dosbox_*.orig.tar.* 2>/dev/null | head -n 1)
if [ -z "$sdl_tarball" ] || [ -z "$dosbox_tarball" ]; then
    cat source.log >&2
    exit 1
fi
tar xf "$sdl_tarball"
tar xf "$dosbox_tarball"
sdl_source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'SDL-1.2*' | head -n 1)
dosbox_source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'dosbox-*' | head -n 1)

# The posix thread-model compilers under the names configure looks for.
tools=$work/tools
link_mingw_posix_tools "$tools"
export PATH=$tools:$PATH
jobs=$(nproc 2>/dev/null || echo 2)
sdl_prefix=$work/sdl
started=$(date +%s)
# Without the autoconf default's -g: DOSBox.exe is stripped, so debug information would be
# compiled only to be thrown away.
export CFLAGS=-O2 CXXFLAGS=-O2

# run_logged LOG COMMAND...: runs the command with its output in LOG, shown if it fails.
run_logged() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || {
        tail -n 60 "$log" >&2
        exit 1
    }
}

echo "Building SDL 1.2 (static) for x86_64-w64-mingw32" >&2
cd "$sdl_source"
run_logged "$work/sdl-configure.log" ./configure --host=x86_64-w64-mingw32 \
    --prefix="$sdl_prefix" --enable-static --disable-shared --disable-video-opengl
run_logged "$work/sdl-make.log" make -j"$jobs"
run_logged "$work/sdl-install.log" make install

echo "Building DOSBox for x86_64-w64-mingw32" >&2
cd "$dosbox_source"
# A 64-bit build passes the MIDI event handle as a pointer-sized value.
patch -p1 <"$project_dir/scripts/dosbox-midi-win32-64bit.patch" >/dev/null
run_logged "$work/dosbox-configure.log" ./configure --host=x86_64-w64-mingw32 \
    --with-sdl-prefix="$sdl_prefix" --disable-sdltest --disable-alsa-midi --disable-opengl \
    LDFLAGS="-static -static-libgcc -static-libstdc++"
run_logged "$work/dosbox-make.log" make -j"$jobs"

mkdir -p "$prefix"
x86_64-w64-mingw32-strip -o "$prefix/DOSBox.exe" src/dosbox.exe
echo "$(basename "$dosbox_tarball") with $(basename "$sdl_tarball")" >"$stamp"
echo "DOSBox for Windows built in $(($(date +%s) - started)) s." >&2
cd "$cache_dir"
rm -rf "$work"
echo "$prefix"
