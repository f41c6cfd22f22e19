#!/usr/bin/env bash
# Checks the icon and the files that make the launcher a program of its platform: the Windows
# icon file and resource script, the Linux desktop entry, and what `cmake --install` puts where.
#
# usage: resources.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/icon-images.sh"
. "$(dirname "${BASH_SOURCE[0]}")/testlib.sh"
require_tools icotool x86_64-w64-mingw32-windres cpp desktop-file-validate identify

echo "the icon file holds exactly the seven images"
diff -u <(launcher_icon_images) <(icon_images "$source_dir/resources/vorrisk-launcher.ico") \
    || fail "the icon's images differ"
pass "icon images"

echo "the resource script compiles and names the icon IDI_ICON1"
x86_64-w64-mingw32-windres --preprocessor=cpp -I "$source_dir/resources" -I "$build_dir" \
    "$source_dir/resources/vorrisk-launcher.rc" -O res -o "$work/launcher.res"
x86_64-w64-mingw32-windres -i "$work/launcher.res" -O rc >"$work/decompiled.rc"
grep -q '^"IDI_ICON1" 14 /\* RT_GROUP_ICON \*/' "$work/decompiled.rc" \
    || fail "no icon group named IDI_ICON1"
[ "$(grep -c '^[0-9]* 3 /\* RT_ICON \*/' "$work/decompiled.rc")" = 7 ] \
    || fail "the compiled resources do not hold seven icon images"
grep -q '^1 24 /\* RT_MANIFEST \*/' "$work/decompiled.rc" || fail "no manifest"
grep -q '^1 VERSIONINFO' "$work/decompiled.rc" || fail "no version information"
pass "resource script"

echo "the desktop entry is valid"
desktop-file-validate "$source_dir/resources/vorrisk-launcher.desktop"
pass "desktop entry"

echo "cmake --install puts the program, its desktop entry and its icons in place"
DESTDIR="$work/root" cmake --install "$build_dir" --prefix /usr >/dev/null
for file in bin/vorrisk-launcher share/applications/vorrisk-launcher.desktop \
    share/icons/hicolor/16x16/apps/vorrisk-launcher.png \
    share/icons/hicolor/32x32/apps/vorrisk-launcher.png \
    share/icons/hicolor/48x48/apps/vorrisk-launcher.png \
    share/icons/hicolor/256x256/apps/vorrisk-launcher.png \
    share/icons/hicolor/scalable/apps/vorrisk-launcher.svg; do
    [ -f "$work/root/usr/$file" ] || fail "not installed: $file"
done
[ -x "$work/root/usr/bin/vorrisk-launcher" ] || fail "the installed program is not executable"
for size in 16 32 48 256; do
    identify -format '%wx%h' "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/vorrisk-launcher.png" \
        | grep -qx "${size}x${size}" || fail "the ${size}x${size} theme icon has another size"
done
pass "install"

report_passed
