#!/usr/bin/env bash
# Checks what the Windows program is: a GUI program for 64-bit Windows that imports only DLLs
# of Windows itself, which Windows 7 has too, and carries the icon IDI_ICON1 with its seven
# images.
#
# usage: binary.sh PROGRAM.exe
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../icon-images.sh"

passed=0
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() {
    echo "PASS: $*"
    passed=$((passed + 1))
}
for tool in x86_64-w64-mingw32-objdump wrestool icotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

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

echo "$passed passed, 0 failed"
