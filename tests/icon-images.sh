# Shared by the resource checks: the images of a Windows icon file, and the seven that the
# launcher's icon has, one `WIDTHxHEIGHT@BITS` a line, sorted.
icon_images() {
    icotool --list "$1" \
        | sed -E 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2@\3/' | sort
}

launcher_icon_images() {
    printf '%s\n' 16x16@32 16x16@8 256x256@32 32x32@32 32x32@8 48x48@32 48x48@8 | sort
}
