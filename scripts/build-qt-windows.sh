#!/usr/bin/env bash
# Builds a static, release, minimal Qt 5.15 for 64-bit Windows from Debian's qtbase source
# package with Debian's MinGW-w64 cross compilers (posix thread model), once, into a cache
# outside the work tree. Prints the installation prefix as its last line.
#
#   scripts/build-qt-windows.sh            builds it, unless it is built already
#   scripts/build-qt-windows.sh --built    succeeds only if it is built already
#
# QT_WINDOWS_PREFIX overrides where it is installed. Building takes about 13 minutes on two
# cores. A finished installation is reused while its configuration stays the same; a build that
# was stopped goes on where it stopped.
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$project_dir/scripts/common.sh"

cache_dir=${XDG_CACHE_HOME:-$HOME/.cache}/vorrisk-launcher
prefix=${QT_WINDOWS_PREFIX:-$cache_dir/qt-5.15-mingw64}
stamp=$prefix/.vorrisk-launcher-complete
work=$cache_dir/qt-windows-build

# Only what the launcher and its tests use is built: core, gui, widgets and testlib, with the
# Windows platform plugin and the Vista style. Network, SQL, XML, concurrent and print support
# are left out whole. Inside the modules, the features that no code of ours reaches are left out
# too: docks and status bars, the graphics view, the file, colour, font and progress dialogs,
# wizards, calendars, the item views and widgets that neither the window nor the Vista style
# uses, the state machine, the MIME database, style sheets and the Fusion style, PDF, ODF and
# Markdown text, animated images and the system tray. The Vista style draws every widget it
# knows of, so what it names stays (main windows, menu and tool bars, tabs, spin and combo boxes,
# text edits, tree and table views, the input dialog), as does every feature of what the window
# shows and how it is read aloud. Direct2D 1.1 is needed only by the Direct2D platform plugin,
# GIF and ICO only by image-format plugins that the program does not link. Precompiled headers
# stay on, as Qt's MinGW mkspec has them.
configure_options=(-xplatform win32-g++ -opensource -confirm-license -release -static
    -static-runtime -optimize-size -nomake examples -nomake tests -no-opengl -no-dbus -no-icu
    -no-openssl -no-freetype -no-fontconfig -no-libjpeg -qt-zlib -qt-libpng -qt-pcre
    -qt-harfbuzz -no-feature-tabletevent -no-feature-network -no-feature-sql -no-feature-xml
    -no-feature-concurrent -no-feature-printer -no-feature-direct2d1_1 -no-feature-gif
    -no-feature-ico
    # Widgets, dialogs and item views
    -no-feature-graphicsview -no-feature-mdiarea -no-feature-dockwidget -no-feature-statusbar
    -no-feature-toolbox -no-feature-splitter -no-feature-splashscreen -no-feature-lcdnumber
    -no-feature-dial -no-feature-calendarwidget -no-feature-datetimeedit
    -no-feature-fontcombobox -no-feature-textbrowser -no-feature-syntaxhighlighter
    -no-feature-keysequenceedit -no-feature-colordialog -no-feature-fontdialog
    -no-feature-filedialog -no-feature-wizard -no-feature-progressdialog -no-feature-errormessage
    -no-feature-filesystemmodel -no-feature-dirmodel -no-feature-fscompleter
    -no-feature-treewidget -no-feature-tablewidget -no-feature-listwidget -no-feature-columnview
    -no-feature-datawidgetmapper -no-feature-undocommand -no-feature-undostack
    -no-feature-undogroup -no-feature-undoview -no-feature-scroller -no-feature-style-fusion
    -no-feature-style-stylesheet
    # Core and gui
    -no-feature-statemachine -no-feature-mimetype -no-feature-pdf -no-feature-textodfwriter
    -no-feature-textmarkdownreader -no-feature-textmarkdownwriter -no-feature-movie
    -no-feature-systemtrayicon)
# How the installation is built; another configuration is built anew.
build_key="${configure_options[*]}"

if [ -f "$stamp" ] && [ "$(sed -n 2p "$stamp")" = "$build_key" ]; then
    echo "Qt for Windows is already built ($(sed -n 1p "$stamp"))." >&2
    echo "$prefix"
    exit 0
fi
if [ "${1:-}" = --built ]; then
    exit 1
fi

ensure_packages g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev make perl \
    python3 xz-utils
jobs=$(nproc 2>/dev/null || echo 2)

# A build of the same configuration that was stopped is taken up again; anything else starts
# from the sources.
if [ "$(cat "$work/build/configured" 2>/dev/null)" != "$build_key" ]; then
    add_source_entries
    rm -rf "$work"
    mkdir -p "$work"
    cd "$work"

    echo "Fetching Debian's qtbase source package" >&2
    apt-get source -q qtbase-opensource-src >source.log 2>&1 || {
        cat source.log >&2
        exit 1
    }
    source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qtbase-opensource-src-*' \
        | head -n 1)

    # The posix thread-model compilers under the names that Qt's win32-g++ mkspec expects.
    tools=$work/tools
    link_mingw_posix_tools "$tools"

    mkdir -p "$work/build"
    cd "$work/build"
    echo "Configuring Qt ($(basename "$(ls "$work"/*.dsc)" .dsc)) for x86_64-w64-mingw32" \
        "into $prefix" >&2
    # A prefix of the cache's own is emptied of an earlier configuration's files; a prefix given
    # by name is only written over.
    rm -f "$stamp"
    [ -n "${QT_WINDOWS_PREFIX:-}" ] || rm -rf "$prefix"
    # MAKEFLAGS: configure builds qmake with make, on every core.
    MAKEFLAGS=-j$jobs "$source_dir/configure" -prefix "$prefix" \
        -device-option CROSS_COMPILE="$tools/x86_64-w64-mingw32-" "${configure_options[@]}" \
        >configure.log 2>&1 || {
        tail -n 60 configure.log >&2
        exit 1
    }
    echo "$build_key" >configured
else
    echo "Taking up the stopped build of Qt for Windows in $work" >&2
fi
cd "$work/build"
version=$(basename "$(ls "$work"/*.dsc)" .dsc)

started=$(date +%s)
echo "Building Qt with $jobs jobs (about 13 minutes on two cores); the log is" \
    "$work/build/make.log" >&2
make -j"$jobs" >>make.log 2>&1 &
make_pid=$!
# How far it is, each minute until make ends (not a minute after: the sleep holds no output
# open, and its loop ends with make).
while sleep 60 </dev/null >/dev/null 2>&1; do
    echo "  ... $(($(date +%s) - started)) s, $(find . -name '*.o' | wc -l) objects" >&2
done &
progress_pid=$!
make_status=0
wait "$make_pid" || make_status=$?
kill "$progress_pid"
wait "$progress_pid" 2>/dev/null || true
if [ "$make_status" -ne 0 ]; then
    tail -n 60 make.log >&2
    exit 1
fi
make install >install.log 2>&1 || {
    tail -n 40 install.log >&2
    exit 1
}
printf '%s\n%s\n' "$version" "$build_key" >"$stamp"
echo "Qt for Windows built in $(($(date +%s) - started)) s." >&2
cd "$cache_dir"
rm -rf "$work"
echo "$prefix"
