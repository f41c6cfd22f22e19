#!/usr/bin/env bash
# Builds the launcher and its tests and runs every test; fails on any failure:
#   - against Qt 6 and against Qt 5.15, and with AddressSanitizer and UndefinedBehaviorSanitizer,
#   - the Windows program, cross-built with MinGW, under Wine, also with the real DOSBox for
#     Windows (Qt and DOSBox for Windows are built once, into ~/.cache),
#   - the sources again in a folder that only its owner may enter (the same .exe, byte for byte),
#   - and the level-code file's fuzzer for about a minute (FUZZ_SECONDS).
# Two lanes run side by side: the Windows one (Qt for Windows, the program, its tests under
# Wine) and the Linux one (the three builds and their suites, the fuzzer, the private folder's
# suites, DOSBox for Windows). Most of a suite's time is spent waiting on kills, sleeps, fsync or
# Wine, which leaves a core to the other lane, and to the Linux lane's next build. The script
# ends with the wall time of each phase; build/logs/ keeps the logs.
# Every tool the tests use is installed first, so a test that skips for want of one fails here.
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
    inotify-tools nasm procps ntfs-3g dpkg-dev make perl xz-utils patch qt6-l10n-tools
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

# The Linux test builds carry line tables only: enough for a backtrace and for the sanitizers'
# reports, at about a fifth less compile time than full debug information.
debug_options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1
    -DLAUNCHER_WARNINGS_AS_ERRORS=ON)

# run_ctest BUILD_DIR [CTEST_OPTION ...]: runs the build's tests (those the options select);
# none may fail or be skipped.
run_ctest() {
    local dir=$1
    shift
    local log
    log=$dir/ctest-$(date +%s%N).log
    (cd "$dir" && ctest --output-on-failure --timeout 600 "$@") 2>&1 | tee "$log"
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

# run_suites PHASE BUILD_DIR CTEST_OPTIONS: a configuration's tests; CTEST_OPTIONS, one word,
# selects them.
run_suites() {
    echo "== $1"
    # shellcheck disable=SC2086 # the selection is one or two words
    timed "$1" run_ctest "$2" $3
}

dosbox_windows=$("$project_dir/scripts/build-dosbox-windows.sh" --folder)
windows_options=(-DBUILD_TESTING=ON -DLAUNCHER_WARNINGS_AS_ERRORS=ON
    -DLAUNCHER_WINDOWS_DOSBOX="$dosbox_windows/DOSBox.exe")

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
        timed "private folder: windows build" env WINDOWS_BUILD_DIR="$again/build/windows" \
            BUILD_NICENESS=10 "$again/scripts/build-windows.sh" "${windows_options[@]}" \
            --target vorrisk-launcher levelcodetool dosbox-standin run-limited \
            >"$logs/private-windows-build.log" 2>&1 \
            || { tail -n 40 "$logs/private-windows-build.log"; exit 1; }
        timed "private folder: windows tests" run_ctest "$again/build/windows" \
            -R '^wine_administrator$'
    }
    private_windows >"$logs/private-windows.log" 2>&1 &
    local private_windows_pid=$!
    # Not left running if the lane fails or is stopped.
    trap 'stop_tree "$private_windows_pid"' EXIT
    timed "windows: tests" run_ctest "$project_dir/build/windows" \
        -E '^(wine_dosbox|wine_administrator)$'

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
BUILD_NICENESS=$first_build_niceness timed "qt6: build" configure_and_build \
    "$project_dir/build/qt6" "${debug_options[@]}"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# From the private folder, only the suites that run a step as another account, and only what
# they need.
private_build() {
    cmake -S "$again" -B "$again/build/qt6" "${debug_options[@]}"
    nice -n "$BUILD_NICENESS" cmake --build "$again/build/qt6" --parallel "$(nproc)" --target \
        vorrisk-launcher levelcodetool tst_launch tst_reliability tst_levelcodefile \
        tst_storecommand
}
fuzz_dir=$project_dir/build/fuzz
fuzz_build() {
    if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' \
        | clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
        echo "clang's libFuzzer runtime is not available, though this script installs it" \
            "(Debian: libclang-rt-dev)." >&2
        exit 1
    fi
    CC=clang CXX=clang++ configure_and_build "$fuzz_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLAUNCHER_FUZZ=ON -DBUILD_TESTING=OFF
}
linux_builds() {
    export BUILD_NICENESS=10
    build_step qt5 "qt5: build" configure_and_build "$project_dir/build/qt5" \
        "${debug_options[@]}" -DLAUNCHER_USE_QT5=ON
    build_step asan "asan: build" configure_and_build "$project_dir/build/asan" \
        "${debug_options[@]}" "-DCMAKE_CXX_FLAGS=$sanitizers" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
    build_step fuzz "fuzzer: build" fuzz_build
    build_step private-qt6 "private folder: qt6 build" private_build
}
linux_builds &
build_pid=$!

run_suites "qt6: tests" "$project_dir/build/qt6" ""
wait_for_build qt5
run_suites "qt5: tests" "$project_dir/build/qt5" "-LE once"
wait_for_build asan
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$project_dir/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
run_suites "asan: tests" "$project_dir/build/asan" "-LE once|end-to-end"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

echo "== fuzz"
wait_for_build fuzz
fuzz() {
    mkdir -p "$fuzz_dir/corpus"
    if ! "$fuzz_dir/tests/fuzz/fuzz_levelcodefile" -max_total_time="${FUZZ_SECONDS:-60}" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$fuzz_dir/" \
        "$fuzz_dir/corpus" "$project_dir/tests/fuzz/corpus" "$project_dir/tests/data" \
        >"$fuzz_dir/fuzz.log" 2>&1; then
        tail -n 40 "$fuzz_dir/fuzz.log"
        echo "The fuzzer found a failing input; it is saved in $fuzz_dir/ (crash-*)." >&2
        exit 1
    fi
    grep -E '^Done|number_of_executed_units' "$fuzz_dir/fuzz.log"
    echo "fuzz: 1 passed, 0 failed"
}
timed "fuzzer" fuzz

wait_for_build private-qt6
run_suites "private folder: qt6 tests" "$again/build/qt6" \
    "-R ^(tst_launch|tst_reliability|tst_levelcodefile|tst_storecommand)$"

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
timed "windows: the real DOSBox" run_ctest "$project_dir/build/windows" -R '^wine_dosbox$'
