#!/usr/bin/env bash
# Runs the level-code file's fuzzer for FUZZ_SECONDS (60) seconds over its corpus, the seeds
# and the fixtures; fails, with the end of its log, where it finds a failing input, which it
# keeps beside the build (crash-*).
#
# usage: run.sh FUZZER SOURCE_DIR BUILD_DIR
set -euo pipefail
fuzzer=$1 source_dir=$2 build_dir=$3
mkdir -p "$build_dir/corpus"
if ! "$fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build_dir/" "$build_dir/corpus" \
    "$source_dir/tests/fuzz/corpus" "$source_dir/tests/data" >"$build_dir/fuzz.log" 2>&1; then
    tail -n 40 "$build_dir/fuzz.log"
    echo "FAIL: the fuzzer found a failing input; it is saved in $build_dir/ (crash-*)." >&2
    exit 1
fi
grep -E '^Done|number_of_executed_units' "$build_dir/fuzz.log"
echo "fuzz: 1 passed, 0 failed"
