#!/usr/bin/env bash
# The peak memory (maximum resident set size, from GNU time) of the launcher on the worst inputs
# found for it, at the largest level-code file it takes (1 MiB): the mode without a window
# storing a code, and the window reading the file (off screen, ended after two seconds). A
# figure to compare with the goals, not a timed test.
#
# usage: memory.sh LAUNCHER
set -euo pipefail
launcher=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'MAKE'
import os, sys
work = sys.argv[1]
size = 1024 * 1024 - 16
inputs = {
    "one Latin-1 line": b"zelkor 5\n" + b"\xe9" * size,
    "one UTF-8 line": b"zelkor 5\n" + "\u00e9".encode() * (size // 2),
    "UTF-16 with a byte-order mark": b"\xff\xfe" + "zelkor 5\n".encode("utf-16-le")
        + "x".encode("utf-16-le") * (size // 2),
    "every line a level-code line": b"zelkor 1\n" * (size // 9),
    "blanks and tabs": b"zelkor 1\n" + b" \t" * (size // 2),
}
for index, (name, content) in enumerate(inputs.items()):
    folder = os.path.join(work, str(index))
    os.mkdir(folder)
    with open(os.path.join(folder, "name"), "w") as f:
        f.write(name)
    with open(os.path.join(folder, "dosbox_zelkor_vorrisk.conf"), "wb") as f:
        f.write(content)
MAKE

long_code=$(head -c 32767 /dev/zero | tr '\0' 7)
printf '%-32s %18s %18s %18s\n' input "store 77 (KiB)" "store long (KiB)" "window (KiB)"
for folder in "$work"/*/; do
    cp "$folder/dosbox_zelkor_vorrisk.conf" "$folder/original"
    # A store that is refused (a file that cannot hold the code) still has its figure.
    store=$({ /usr/bin/time -f %M "$launcher" --store-level-code "$folder" 77 2>&1 >/dev/null \
        || true; } | tail -n 1)
    cp "$folder/original" "$folder/dosbox_zelkor_vorrisk.conf"
    long=$({ /usr/bin/time -f %M "$launcher" --store-level-code "$folder" "$long_code" 2>&1 \
        >/dev/null || true; } | tail -n 1)
    # The window is ended by the timeout: its status is not the figure.
    window=$(cd "$folder" && { QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/none" \
        /usr/bin/time -f %M timeout -s INT 2 "$launcher" 2>&1 >/dev/null || true; } | tail -n 1)
    printf '%-32s %18s %18s %18s\n' "$(cat "$folder/name")" "$store" "$long" "$window"
done
echo "goals: at most 64 MB (62,500 KiB) storing, 100 MB (97,656 KiB) with the window"
