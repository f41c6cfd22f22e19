#!/usr/bin/env bash
# Renders vorrisk-launcher.svg into the PNG sizes the launcher installs, the plain RGBA pixels of
# the window icon it embeds, and the Windows icon vorrisk-launcher.ico: 48, 32 and 16 pixels at 8 bits per pixel, and 256,
# 48, 32 and 16 pixels at 32 bits per pixel. Needs rsvg-convert (librsvg2-bin), convert
# (imagemagick) and icotool (icoutils). The results are committed, so a build needs none of them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 16 32 48 256; do
    rsvg-convert -w "$size" -h "$size" vorrisk-launcher.svg -o "icons/vorrisk-launcher-$size.png"
done
# The window icon's images as plain 8-bit RGBA pixels, which need no decoder at start-up.
for size in 16 32 48; do
    convert "icons/vorrisk-launcher-$size.png" -depth 8 "RGBA:icons/vorrisk-launcher-$size.rgba"
done
# The 8-bit images: at most 255 colours plus one fully transparent one, since ICO palettes keep
# transparency in a separate mask.
for size in 16 32 48; do
    convert "icons/vorrisk-launcher-$size.png" -channel A -threshold 50% +channel \
        -colors 255 "PNG8:$work/palette-$size.png"
done
icotool --create --output=vorrisk-launcher.ico \
    --bit-depth=8 "$work/palette-48.png" "$work/palette-32.png" "$work/palette-16.png" \
    --bit-depth=32 --raw="icons/vorrisk-launcher-256.png" \
    "icons/vorrisk-launcher-48.png" "icons/vorrisk-launcher-32.png" "icons/vorrisk-launcher-16.png"
icotool --list vorrisk-launcher.ico
