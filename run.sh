#!/usr/bin/env bash
# Builds the launcher and starts it in the current folder, or in the folder given.
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$project_dir/scripts/common.sh"

start_dir=${1:-$PWD}
[ -d "$start_dir" ] || { echo "No such folder: $start_dir" >&2; exit 1; }

ensure_packages "${build_packages[@]}"
configure_and_build "$project_dir/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to show the launcher on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    exit 1
fi
cd "$start_dir"
exec "$project_dir/build/release/vorrisk-launcher"
