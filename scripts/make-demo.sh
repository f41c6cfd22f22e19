#!/usr/bin/env bash
# Lays out a demo game installation in DIR, for trying the launcher with the system's DOSBox:
#
#   DIR/game/                  the game folder: both emulator configuration files; start here
#   DIR/drive/ZELKOR.COM       the demo drive C: with a stand-in for the game, which returns
#                              to DOS as the game does (assembled from demo/ZELKOR.ASM)
#   DIR/dosbox/                the emulator's folder
#   DIR/dosbox\DOSBox.exe      the system's dosbox, by the name the launcher builds
#   DIR/game\dosbox_*.conf     the configuration files, by the names the launcher builds
#   DIR/settings/Pellucor/TORVANIQ.conf   the installation settings (use as XDG_CONFIG_HOME)
#
# Files that are there already are kept, so the level code stays as the last run left it.
#
# usage: make-demo.sh DIR
set -euo pipefail
shopt -u patsub_replacement 2>/dev/null || true # "&" in a folder name stays "&"
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../demo" && pwd)
dosbox=$(command -v dosbox) || { echo "dosbox is not installed" >&2; exit 1; }
command -v nasm >/dev/null || { echo "nasm is not installed" >&2; exit 1; }
mkdir -p "$1"
demo=$(cd "$1" && pwd)

mkdir -p "$demo/game" "$demo/drive" "$demo/dosbox" "$demo/settings/Pellucor"
nasm -f bin -o "$demo/drive/ZELKOR.COM" "$source_dir/ZELKOR.ASM"
if [ ! -e "$demo/game/dosbox_zelkor.conf" ]; then
    template=$(<"$source_dir/dosbox_zelkor.conf.in")
    printf '%s\n' "${template//@DRIVE@/$demo/drive}" >"$demo/game/dosbox_zelkor.conf"
fi
[ -e "$demo/game/dosbox_zelkor_vorrisk.conf" ] \
    || cp "$source_dir/dosbox_zelkor_vorrisk.conf" "$demo/game/"

ln -sfn "$dosbox" "$demo/dosbox\\DOSBox.exe"
for conf in dosbox_zelkor.conf dosbox_zelkor_vorrisk.conf; do
    ln -sfn "game/$conf" "$demo/game\\$conf"
done

# Settings values are quoted, with backslashes and quotes escaped, as the settings file wants.
ini_value() {
    local value=${1//\\/\\\\}
    printf '"%s"' "${value//\"/\\\"}"
}
cat >"$demo/settings/Pellucor/TORVANIQ.conf" <<SETTINGS
[General]
DOSBOXFOLDER=$(ini_value "$demo/dosbox")
PATH=$(ini_value "$demo/game")
SETTINGS
