#!/usr/bin/env bash
# Builds the launcher and its tests in every configuration and runs every test; fails on any
# failed or skipped test. Each configuration is a workflow preset of CMakePresets.json, which
# configures, builds and tests it, its tests side by side (tests/README.md, "How ./test.sh
# runs"). What this script still orders by hand, and why:
# - the one-time build of Qt for Windows (into ~/.cache), which the Windows workflows need
#   before they start (DOSBox for Windows, the other one, is a fixture of the Wine tests);
# - the workflows all run at once, as background jobs: most of a suite's time is spent waiting
#   on kills, sleeps, fsync or Wine, and the compiles (at a lower priority) take the processors
#   the suites leave;
# - a copy of the sources in a folder that only its owner may enter, where the suites that run
#   a step as another account must pass too, and the Windows program built there must be the
#   same, byte for byte;
# - the texts both builds' suites had translated, looked up once both have run.
# It ends with the wall time of each phase; build/logs/ keeps each workflow's log. Every tool the
# tests use is installed first, so a test that skips for want of one fails here.
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$project_dir/scripts/common.sh"

logs=$project_dir/build/logs
mkdir -p "$logs"
timings=$logs/timings
: >"$timings"
private=$(mktemp -d)

# timed NAME COMMAND...: runs the command and notes its wall time under NAME; fails as it fails
# (set -e does not, where the caller tests the status).
timed() {
    local name=$1 started=$SECONDS
    shift
    printf 'start\t%s\n' "$name" >>"$timings"
    "$@" || return
    printf 'end\t%s\t%d\n' "$name" "$((SECONDS - started))" >>"$timings"
}

# The phases in the order they started, with their wall times; a phase that did not end (it
# failed, or the run was stopped) is marked so.
print_timings() {
    echo
    echo "Phase                                          Wall time"
    awk -F '\t' '$1 == "start" { order[++n] = $2 } $1 == "end" { took[$2] = $3 }
        END { for (i = 1; i <= n; i++) {
                  name = order[i]
                  if (name in took)
                      printf "%-46s %4d:%02d\n", name, took[name] / 60, took[name] % 60
                  else
                      printf "%-46s did not end\n", name } }' "$timings"
    echo "Whole run: $((SECONDS / 60)):$(printf '%02d' $((SECONDS % 60)))"
}

# Each background job is a process group of its own (job control), so that a run that fails or
# is stopped ends every build and test it started.
set -m
finish() {
    local status=$? job
    for job in $(jobs -p); do
        kill -- "-$job" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$private"
    print_timings
    exit "$status"
}
trap finish EXIT

timed "packages" ensure_packages "${build_packages[@]}" qtbase5-dev clang-format xvfb xdotool \
    x11-utils python3 icoutils binutils-mingw-w64-x86-64 desktop-file-utils imagemagick dosbox \
    util-linux clang libclang-rt-dev g++-mingw-w64-x86-64-posix wine wine64 xclip acl attr \
    inotify-tools nasm procps ntfs-3g dpkg-dev make perl xz-utils patch qt6-l10n-tools \
    qt6-tools-dev tesseract-ocr
# The one-time builds fetch Debian's sources; the deb-src entry is added here, once.
if ! "$project_dir/scripts/build-qt-windows.sh" --built >/dev/null 2>&1 \
    || ! "$project_dir/scripts/build-dosbox-windows.sh" --built >/dev/null 2>&1; then
    timed "source entries" add_source_entries
fi

# Tests that read the system encoding expect UTF-8.
export LC_ALL=C.UTF-8
# Every compile gives way to the tests beside it, some of which time what they do; those of the
# builds whose tests take longest (compiles_first: the Wine tests, and the qt6 build's, which
# alone runs the loops) go before the others'.
export CMAKE_CXX_COMPILER_LAUNCHER="nice;-n;10"
compiles_first() {
    export CMAKE_CXX_COMPILER_LAUNCHER="nice;-n;5"
}

# The sources, as they are, in a folder that only its owner may enter (as mktemp -d makes it, and
# many systems a home folder).
again=$private/clone
mkdir "$again"
(cd "$project_dir" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$again"

# workflow SOURCE_DIR PRESET: the workflow preset of the sources in SOURCE_DIR (the project, or
# its copy), its output in build/logs/PRESET.log; its tests' part is shown when it ends, all of
# it if it failed. None of its tests may fail or be skipped.
workflow() {
    local source=$1 preset=$2 log=$logs/$2.log status=0
    (cd "$source" && timed "$preset" cmake --workflow --preset "$preset") >"$log" 2>&1 \
        || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$log"
        echo "The workflow $preset failed (status $status); its log is $log." >&2
        return "$status"
    fi
    # Its tests' share of the phase, as CTest measured it.
    awk -v name="$preset: tests" '/^Total Test time \(real\)/ {
            printf "start\t%s\nend\t%s\t%d\n", name, name, $(NF - 1) }' "$log" >>"$timings"
    echo "== $preset"
    sed -n '/^Test project/,$p' "$log"
    if grep -qE '\*\*\*Skipped|\*\*\*Not Run|tests did not run' "$log"; then
        echo "Tests of $preset were skipped, though this script installs everything they need." >&2
        return 1
    fi
}

# wait_for PID...: waits for every one of the jobs; fails if any failed.
wait_for() {
    local pid status=0
    for pid in "$@"; do
        wait "$pid" || status=1
    done
    return "$status"
}

(compiles_first && workflow "$project_dir" qt6) &
qt6=$!
linux=()
for preset in qt5 asan fuzz; do
    workflow "$project_dir" "$preset" &
    linux+=($!)
done
workflow "$again" private-qt6 &
linux+=($!)

# The Windows workflows, once Qt for Windows is built, side by side; the build's Windows program
# and the private folder's must be the same.
# DOSBox for Windows is built, where it is not yet, by a test of the windows workflow's
# (dosbox_for_windows), beside the Wine tests that do not need it.
windows() {
    local log=$logs/qt-windows.log
    timed "Qt for Windows (once)" "$project_dir/scripts/build-qt-windows.sh" >"$log" 2>&1 || {
        tail -n 40 "$log"
        echo "Qt for Windows could not be built; its log is $log." >&2
        return 1
    }
    compiles_first
    workflow "$project_dir" windows &
    local build=$!
    workflow "$again" private-windows &
    wait_for "$build" $!
    local first second
    first=$(sha256sum <"$project_dir/build/windows/vorrisk-launcher.exe")
    second=$(sha256sum <"$again/build/windows/vorrisk-launcher.exe")
    if [ "$first" != "$second" ]; then
        echo "Two builds of the same sources give different programs: $first, $second" >&2
        return 1
    fi
    echo "reproducible: 1 passed, 0 failed (SHA-256 ${first%% *})"
}
windows &
windows_lane=$!

wait_for "$qt6" "$windows_lane" "${linux[@]}"
workflow "$project_dir" texts
