#!/usr/bin/env bash
# Builds the benchmarks and runs them:
#   1. start-up of the launcher against a minimal Qt window on a private X server (Xvfb),
#   2. rewriting and reading the level-code file against a plain copy (Google Benchmark).
# Extra arguments go to the second, e.g. --benchmark_filter=Rewrite.
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$project_dir/scripts/common.sh"

ensure_packages "${build_packages[@]}" libbenchmark-dev xvfb python3 time
build=$project_dir/build/bench
configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_BENCHMARKS=ON \
    -DBUILD_TESTING=OFF

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb

# The launcher starts in a game folder with the demo's level-code file.
cp "$project_dir/demo/dosbox_zelkor_vorrisk.conf" "$work/"
python3 "$project_dir/bench/startup.py" --pairs "${STARTUP_PAIRS:-21}" --folder "$work" \
    "$build/vorrisk-launcher" "$build/bench/minimal_window"
echo
"$project_dir/bench/memory.sh" "$build/vorrisk-launcher"
echo
cd "$work"
"$build/bench/bench_levelcode" --benchmark_color=false --benchmark_enable_random_interleaving=true \
    "$@"
