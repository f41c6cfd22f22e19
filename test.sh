#!/usr/bin/env bash
# Builds the launcher and its tests in every configuration and runs every test; fails on any
# failure. What it runs, and in which order and lane, is in tests/README.md ("How ./test.sh
# runs"); each configuration is a preset of CMakePresets.json, and a test's label says what it
# is. What the script still orders by hand: the two lanes, which run side by side because most
# of a suite's time is spent waiting on kills, sleeps, fsync or Wine; and the one-time builds of
# Qt and DOSBox for Windows (into ~/.cache), which the lanes wait for. It ends with the wall time
# of each phase; build/logs/ keeps the logs. Every tool the tests use is installed first, so a
# test that skips for want of one fails here.
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$project_dir/scripts/common.sh"

logs=$project_dir/build/logs
mkdir -p "$logs"
timings=$logs/timings
: >"$timings"
rm -f "$logs"/*-build.status
private=$(mktemp -d)
windows_lane_pid=
build_pid=

# timed NAME COMMAND...: runs the command and notes its wall time under NAME.
timed() {
    local name=$1 started=$SECONDS
    shift
    printf 'start\t%s\n' "$name" >>"$timings"
    "$@"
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

# stop_tree PID: ends a process and everything it started, parents first, so that make removes
# what it was making rather than keep it half made.
stop_tree() {
    local pids=("$1") i=0
    while [ "$i" -lt "${#pids[@]}" ]; do
        pids+=($(pgrep -P "${pids[$i]}" 2>/dev/null || true))
        i=$((i + 1))
    done
    kill "${pids[@]}" 2>/dev/null || true
}

finish() {
    local status=$?
    if [ -n "$windows_lane_pid" ] && kill -0 "$windows_lane_pid" 2>/dev/null; then
        # The one-time Qt build takes up where it stopped, on the next run.
        stop_tree "$windows_lane_pid"
        wait "$windows_lane_pid" 2>/dev/null || true
        echo "The Windows lane was stopped; its log is $logs/windows.log." >&2
    fi
    if [ -n "$build_pid" ] && kill -0 "$build_pid" 2>/dev/null; then
        stop_tree "$build_pid"
        wait "$build_pid" 2>/dev/null || true
    fi
    rm -rf "$private"
    print_timings
    exit "$status"
}
trap finish EXIT

timed "packages" ensure_packages "${build_packages[@]}" qtbase5-dev clang-format xvfb xdotool \
    x11-utils python3 icoutils binutils-mingw-w64-x86-64 desktop-file-utils imagemagick dosbox \
    util-linux clang libclang-rt-dev g++-mingw-w64-x86-64-posix wine wine64 xclip acl attr \
    inotify-tools nasm procps ntfs-3g dpkg-dev make perl xz-utils patch qt6-l10n-tools \
    tesseract-ocr
# The one-time builds fetch Debian's sources; the deb-src entry is added here, before the two
# lanes could each try it at once.
qt_windows_built=yes
"$project_dir/scripts/build-qt-windows.sh" --built >/dev/null || qt_windows_built=
if [ -z "$qt_windows_built" ] || ! "$project_dir/scripts/build-dosbox-windows.sh" --built >/dev/null
then
    timed "source entries" add_source_entries
fi
# While Qt for Windows is built, the whole run waits for the Windows lane, and the Linux lane's
# compiles give way to it (they run at a lower priority). Once Qt is cached, the Linux lane's
# first build, which nothing else waits on, takes its share; its later builds give way to the
# suites they run beside. The tests, some of which time what they do, keep their share in both
# lanes.
first_build_niceness=0
[ -n "$qt_windows_built" ] || first_build_niceness=10

# Tests that read the system encoding expect UTF-8.
export LC_ALL=C.UTF-8

# Each configuration is a preset of CMakePresets.json, which holds its options and its tests'
# output, timeout and "no tests is an error".

# build_preset SOURCE_DIR PRESET [TARGET ...]: configures and builds the preset of the sources in
# SOURCE_DIR (the project, or its copy in the private folder), the compiles at the niceness
# BUILD_NICENESS (0 unless set); only the targets, where named.
build_preset() {
    local source=$1 preset=$2
    shift 2
    (
        cd "$source"
        cmake --preset "$preset"
        nice -n "${BUILD_NICENESS:-0}" cmake --build --preset "$preset" --parallel "$(nproc)" \
            ${1:+--target "$@"}
    )
}

# run_ctest SOURCE_DIR PRESET [CTEST_OPTION ...]: runs the preset's tests (those the options
# select, by label); none may fail or be skipped.
run_ctest() {
    local source=$1 preset=$2
    shift 2
    local log
    log=$logs/ctest-$preset-$(date +%s%N).log
    (cd "$source" && ctest --preset "$preset" "$@") 2>&1 | tee "$log"
    if grep -qE '\*\*\*Skipped|tests did not run' "$log"; then
        echo "Tests were skipped, though this script installs everything they need." >&2
        exit 1
    fi
}

# After the first, the Linux builds run one after the other in the background, while the suites
# of the builds before them wait on kills, sleeps and fsync, and at a lower priority than those
# suites. build_step ID PHASE COMMAND...: one of them, its output in build/logs/ID-build.log and
# its exit status in build/logs/ID-build.status.
build_step() {
    local id=$1 phase=$2 status
    shift 2
    # Not as a condition, where a failing command would not end the step.
    set +e
    (
        set -e
        timed "$phase" "$@"
    ) >"$logs/$id-build.log" 2>&1
    status=$?
    set -e
    echo "$status" >"$logs/$id-build.status"
    return "$status"
}

# wait_for_build ID: waits until the build is done; fails, showing its log, if it failed.
wait_for_build() {
    local status_file=$logs/$1-build.status
    while [ ! -f "$status_file" ] && kill -0 "$build_pid" 2>/dev/null; do
        sleep 1
    done
    local status
    status=$(cat "$status_file" 2>/dev/null || echo "none: the builds stopped before it")
    if [ "$status" != 0 ]; then
        tail -n 40 "$logs/$1-build.log" 2>/dev/null || true
        echo "The $1 build failed (status $status); its log is $logs/$1-build.log." >&2
        exit 1
    fi
}

# run_suites PHASE SOURCE_DIR PRESET [CTEST_OPTION ...]: a configuration's tests.
run_suites() {
    echo "== $1"
    local phase=$1
    shift
    timed "$phase" run_ctest "$@"
}

# The Windows program is built by its script, which gives the "windows" preset what it takes
# from the environment.
windows_options=(-DBUILD_TESTING=ON)

# The sources, as they are, in a folder that only its owner may enter (as mktemp -d makes it, and
# many systems a home folder): the Windows program built there must be the same, byte for byte,
# and the tests that run a step as another account must pass there too.
again=$private/clone
mkdir "$again"
(cd "$project_dir" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$again"

# The Windows lane: everything but the test with the real DOSBox, which the Linux lane builds.
# The administrator's test runs in the private folder only: a player who cannot reach the
# build's folder is the harder case, and the one it is there for.
windows_lane() {
    timed "Qt for Windows (once)" "$project_dir/scripts/build-qt-windows.sh" >/dev/null
    echo "== windows"
    timed "windows: build" "$project_dir/scripts/build-windows.sh" "${windows_options[@]}"
    # The private folder's program is built while the tests wait on Wine, at a lower priority
    # than they and the Linux lane, and its test then runs beside theirs: each build has a Wine
    # prefix of its own, and each test its own X server. Only the programs the comparison and
    # the administrator's test need are built there.
    private_windows() {
        timed "private folder: windows build" env BUILD_NICENESS=10 \
            "$again/scripts/build-windows.sh" "${windows_options[@]}" \
            --target vorrisk-launcher levelcodetool dosbox-standin run-limited \
            >"$logs/private-windows-build.log" 2>&1 \
            || { tail -n 40 "$logs/private-windows-build.log"; exit 1; }
        timed "private folder: windows tests" run_ctest "$again" windows -L private-folder
    }
    private_windows >"$logs/private-windows.log" 2>&1 &
    local private_windows_pid=$!
    # Not left running if the lane fails or is stopped.
    trap 'stop_tree "$private_windows_pid"' EXIT
    timed "windows: tests" run_ctest "$project_dir" windows -LE 'private-folder|dosbox'

    echo "== windows, from a private folder"
    local status=0
    wait "$private_windows_pid" || status=$?
    trap - EXIT
    cat "$logs/private-windows.log"
    [ "$status" -eq 0 ] || exit "$status"
    local first second
    first=$(sha256sum <"$project_dir/build/windows/vorrisk-launcher.exe")
    second=$(sha256sum <"$again/build/windows/vorrisk-launcher.exe")
    if [ "$first" != "$second" ]; then
        echo "Two builds of the same sources give different programs: $first, $second" >&2
        exit 1
    fi
    echo "reproducible: 1 passed, 0 failed (SHA-256 ${first%% *})"
}
windows_lane >"$logs/windows.log" 2>&1 &
windows_lane_pid=$!
echo "The Windows lane runs beside this one; its log is $logs/windows.log."
echo "== qt6"
BUILD_NICENESS=$first_build_niceness timed "qt6: build" build_preset "$project_dir" qt6

# From the private folder, only the suites that run a step as another account (each test of
# the label is the suite of its name), and the programs they run.
private_build() {
    local suites
    (cd "$again" && cmake --preset qt6 >/dev/null)
    suites=$(cd "$again" && ctest --preset qt6 -N -L private-folder \
        | awk '$1 == "Test" && $2 ~ /^#/ { print $3 }')
    # shellcheck disable=SC2086 # one word each
    build_preset "$again" qt6 vorrisk-launcher levelcodetool $suites
}
fuzz_build() {
    if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' \
        | clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
        echo "clang's libFuzzer runtime is not available, though this script installs it" \
            "(Debian: libclang-rt-dev)." >&2
        exit 1
    fi
    build_preset "$project_dir" fuzz
}
linux_builds() {
    export BUILD_NICENESS=10
    build_step qt5 "qt5: build" build_preset "$project_dir" qt5
    build_step asan "asan: build" build_preset "$project_dir" asan
    build_step fuzz "fuzzer: build" fuzz_build
    build_step private-qt6 "private folder: qt6 build" private_build
}
linux_builds &
build_pid=$!

# Every test in the first build. What the order of system calls decides (the loops), and what
# checks the sources and files (static), is the same in every build; the end-to-end tests run
# in each Qt's build, not again under the sanitizers, where the in-process suites take the
# same paths through the code.
run_suites "qt6: tests" "$project_dir" qt6
wait_for_build qt5
run_suites "qt5: tests" "$project_dir" qt5 -LE 'static|loops'
wait_for_build asan
run_suites "asan: tests" "$project_dir" asan -L unit

echo "== fuzz"
wait_for_build fuzz
timed "fuzzer" run_ctest "$project_dir" fuzz

wait_for_build private-qt6
run_suites "private folder: qt6 tests" "$again" qt6 -L private-folder

echo "== DOSBox for Windows"
timed "DOSBox for Windows (once)" "$project_dir/scripts/build-dosbox-windows.sh" >/dev/null

echo "== waiting for the Windows lane"
status=0
wait "$windows_lane_pid" || status=$?
windows_lane_pid=
cat "$logs/windows.log"
if [ "$status" -ne 0 ]; then
    echo "The Windows lane failed (status $status); its log is above." >&2
    exit "$status"
fi

echo "== windows, the real DOSBox"
timed "windows: the real DOSBox" run_ctest "$project_dir" windows -L dosbox
