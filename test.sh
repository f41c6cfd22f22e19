#!/usr/bin/env bash
# Builds the launcher and its tests and runs every test; fails on any failure:
#   - against Qt 6 and against Qt 5.15,
#   - with AddressSanitizer and UndefinedBehaviorSanitizer,
#   - the Windows program, cross-built with MinGW (building Qt for Windows once, about 17
#     minutes), under Wine, also with the real DOSBox for Windows (built once, about 5 minutes),
#   - and the level-code file's fuzzer for about a minute (FUZZ_SECONDS).
# Every tool the tests use is installed first, so a test that skips for want of one fails here.
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$project_dir/scripts/common.sh"

ensure_packages "${build_packages[@]}" qtbase5-dev clang-format xvfb xdotool x11-utils python3 \
    icoutils binutils-mingw-w64-x86-64 desktop-file-utils imagemagick dosbox util-linux \
    clang libclang-rt-dev g++-mingw-w64-x86-64-posix wine wine64 xclip acl attr inotify-tools \
    nasm procps ntfs-3g

# Tests that read the system encoding expect UTF-8.
export LC_ALL=C.UTF-8

# run_ctest BUILD_DIR: runs the build's tests; none may fail or be skipped.
run_ctest() {
    local log=$1/ctest.log
    (cd "$1" && ctest --output-on-failure --timeout 600) 2>&1 | tee "$log"
    if grep -qE '\*\*\*Skipped|tests did not run' "$log"; then
        echo "Tests were skipped, though this script installs everything they need." >&2
        exit 1
    fi
}

run_suite() {
    local dir=$1
    shift
    echo "== $(basename "$dir")"
    configure_and_build "$dir" -DLAUNCHER_WARNINGS_AS_ERRORS=ON "$@"
    run_ctest "$dir"
}

run_suite "$project_dir/build/qt6" -DCMAKE_BUILD_TYPE=Debug
run_suite "$project_dir/build/qt5" -DCMAKE_BUILD_TYPE=Debug -DLAUNCHER_USE_QT5=ON

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$project_dir/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
run_suite "$project_dir/build/asan" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS=$sanitizers" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"

echo "== windows"
dosbox_windows=$("$project_dir/scripts/build-dosbox-windows.sh" | tail -n 1)
"$project_dir/scripts/build-windows.sh" -DBUILD_TESTING=ON -DLAUNCHER_WARNINGS_AS_ERRORS=ON \
    -DLAUNCHER_WINDOWS_DOSBOX="$dosbox_windows/DOSBox.exe"
run_ctest "$project_dir/build/windows"

echo "== from a private folder"
# The sources, as they are, in a folder that only its owner may enter (as mktemp -d makes it, and
# many systems a home folder), built there: the Windows program must be the same, byte for byte,
# and the suites that run a step as another account must pass there too.
private=$(mktemp -d)
again=$private/clone
mkdir "$again"
(cd "$project_dir" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$again"
WINDOWS_BUILD_DIR="$again/build/windows" "$again/scripts/build-windows.sh" -DBUILD_TESTING=ON \
    -DLAUNCHER_WARNINGS_AS_ERRORS=ON -DLAUNCHER_WINDOWS_DOSBOX="$dosbox_windows/DOSBox.exe" \
    >"$private/build.log" 2>&1 || { tail -n 40 "$private/build.log"; exit 1; }
first=$(sha256sum <"$project_dir/build/windows/vorrisk-launcher.exe")
second=$(sha256sum <"$again/build/windows/vorrisk-launcher.exe")
if [ "$first" != "$second" ]; then
    echo "Two builds of the same sources give different programs: $first, $second" >&2
    exit 1
fi
echo "reproducible: 1 passed, 0 failed (SHA-256 ${first%% *})"
(
    cmake -S "$again" -B "$again/build/qt6" -DCMAKE_BUILD_TYPE=Debug >"$private/build.log" 2>&1
    cmake --build "$again/build/qt6" --parallel "$(nproc 2>/dev/null || echo 2)" --target \
        vorrisk-launcher levelcodetool tst_launch tst_reliability tst_levelcodefile \
        tst_storecommand >>"$private/build.log" 2>&1 || { tail -n 40 "$private/build.log"; exit 1; }
)
(cd "$again/build/qt6" && ctest --output-on-failure --timeout 600 \
    -R '^(tst_launch|tst_reliability|tst_levelcodefile|tst_storecommand)$')
(cd "$again/build/windows" && ctest --output-on-failure --timeout 600 -R '^wine_administrator$')
rm -rf "$private"

echo "== fuzz"
if echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' \
    | clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
    fuzz_dir=$project_dir/build/fuzz
    CC=clang CXX=clang++ configure_and_build "$fuzz_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLAUNCHER_FUZZ=ON -DBUILD_TESTING=OFF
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
else
    echo "clang's libFuzzer runtime is not available, though this script installs it" \
        "(Debian: libclang-rt-dev)." >&2
    exit 1
fi
