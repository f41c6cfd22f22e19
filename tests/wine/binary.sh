#!/usr/bin/env bash
# Checks what the Windows program is: a GUI program for 64-bit Windows that imports only DLLs
# of Windows itself, which Windows 7 has too, and carries the icon IDI_ICON1 with its seven
# images, a manifest and its version information.
#
# usage: binary.sh PROGRAM.exe VERSION
set -euo pipefail
program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../icon-images.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../testlib.sh"
require_tools x86_64-w64-mingw32-objdump wrestool icotool strings

x86_64-w64-mingw32-objdump -p "$program" >"$work/headers"
grep -q '^Subsystem[[:space:]]*00000002[[:space:]]*(Windows GUI)' "$work/headers" \
    || fail "not a GUI program: $(grep '^Subsystem' "$work/headers")"
grep -q 'file format pei-x86-64' "$work/headers" || fail "not a 64-bit Windows program"
pass "a 64-bit Windows GUI program"

# DLLs that every Windows from 7 on ships.
system_dlls="advapi32 comdlg32 dwmapi gdi32 imm32 kernel32 mpr msvcrt netapi32 ole32 oleaut32
    shell32 shlwapi user32 userenv uxtheme version winmm ws2_32 wtsapi32 crypt32 dnsapi iphlpapi"
grep 'DLL Name:' "$work/headers" | sed -E 's/.*DLL Name: *//; s/\.dll$//I' \
    | tr 'A-Z' 'a-z' | sort -u >"$work/imports"
echo "imports: $(tr '\n' ' ' <"$work/imports")"
while read -r dll; do
    grep -qw -- "$dll" <<<"$system_dlls" || fail "imports $dll.dll, which is not part of Windows"
done <"$work/imports"
pass "imports only system DLLs"

wrestool --extract --type=14 --name=IDI_ICON1 "$program" >"$work/icon.ico" \
    || fail "no icon group IDI_ICON1"
[ -s "$work/icon.ico" ] || fail "no icon group IDI_ICON1"
diff -u <(launcher_icon_images) <(icon_images "$work/icon.ico") || fail "the icon's images differ"
pass "icon IDI_ICON1 with seven images"

strings "$program" >"$work/strings"
for plugin in QWindowsIntegrationPlugin QWindowsVistaStylePlugin; do
    grep -qx "[0-9]*$plugin" "$work/strings" || fail "the $plugin is not linked in"
done
grep -qxE '[0-9]*Q(Gif|ICO|Jpeg|Svg)Plugin' "$work/strings" && fail "an image-format plugin is linked in"
pass "only the Windows platform plugin and the Vista style are linked in"

wrestool --extract --raw --type=24 "$program" >"$work/manifest.xml" || fail "no manifest"
grep -q '<requestedExecutionLevel level="asInvoker"' "$work/manifest.xml" \
    || fail "the manifest asks for another execution level"
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
    1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    grep -q "<supportedOS Id=\"{$os}\"/>" "$work/manifest.xml" || fail "the manifest lacks $os"
done
grep -q '>true/pm</dpiAware>' "$work/manifest.xml" || fail "no per-monitor dpiAware"
grep -q '>PerMonitor</dpiAwareness>' "$work/manifest.xml" || fail "no per-monitor dpiAwareness"
pass "manifest: as invoker, Windows 7 to 11, per-monitor DPI awareness"

wrestool --extract --raw --type=16 "$program" >"$work/version.bin" || fail "no version information"
strings -el "$work/version.bin" >"$work/version.txt"
# value_of NAME: the text that follows NAME in the version information.
value_of() {
    grep -A1 -x -- "$1" "$work/version.txt" | sed -n 2p
}
for pair in "FileDescription=Vorrisk Level Code Launcher" "FileVersion=$version" \
    "ProductName=Vorrisk Launcher" "ProductVersion=$version" \
    "OriginalFilename=vorrisk-launcher.exe"; do
    [ "$(value_of "${pair%%=*}")" = "${pair#*=}" ] \
        || fail "${pair%%=*} is \"$(value_of "${pair%%=*}")\", not \"${pair#*=}\""
done
pass "version information $version"

report_passed
