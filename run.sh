#!/usr/bin/env bash
# Builds the launcher and starts it.
#
#   ./run.sh       on a demo game in build/demo, with the system's DOSBox: type a code, click
#                  Launch Game, and DOSBox shows the demo game with that code
#   ./run.sh DIR   in the game folder DIR, with the player's own installation settings
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$project_dir/scripts/common.sh"

ensure_packages "${build_packages[@]}" dosbox nasm
configure_and_build "$project_dir/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
launcher=$project_dir/build/release/vorrisk-launcher

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to show the launcher on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    exit 1
fi

if [ $# -ge 1 ]; then
    cd "$1"
    exec "$launcher"
fi

demo=$project_dir/build/demo
"$project_dir/scripts/make-demo.sh" "$demo"
echo "Demo game in $demo: the launcher starts in $demo/game with the settings of $demo/settings."
cd "$demo/game"
XDG_CONFIG_HOME="$demo/settings" exec "$launcher"
