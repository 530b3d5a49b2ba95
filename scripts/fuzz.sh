#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs them: every target, or the one
# named, for the given seconds each (60 by default). Not part of CI.
#
#   scripts/fuzz.sh                     every target for a minute
#   scripts/fuzz.sh m3u_text 600        fuzz_m3u_text for ten minutes
#
# A target fuzz_<name>.cpp starts from the fixtures its "// Seeds:" line names (patterns below
# tests/fixtures); the corpus it grows stays in the build folder for the next run. Findings
# (crashing, leaking or too slow inputs) land in <build>/findings/<name>/; the script then ends
# with status 1. Environment: LURO_FUZZ_BUILD (build folder, build-fuzz), LURO_FUZZ_JOBS (3),
# LURO_FUZZ_ARGS (more libFuzzer options).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${LURO_FUZZ_BUILD:-$root/build-fuzz}
jobs=${LURO_FUZZ_JOBS:-3}
seconds=${2:-60}

targets=()
if [[ $# -ge 1 && $1 != all ]]; then
    name=${1#fuzz_}
    [[ -f $root/tests/fuzz/fuzz_$name.cpp ]] || { echo "no target tests/fuzz/fuzz_$name.cpp" >&2; exit 2; }
    targets=("fuzz_$name")
else
    for source in "$root"/tests/fuzz/fuzz_*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

if ! command -v clang++ >/dev/null; then
    echo "fuzzing needs clang with libFuzzer (Debian 12: apt-get install clang libclang-rt-14-dev)" >&2
    exit 2
fi

export CCACHE_BASEDIR=$root CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
if [[ ! -f $build/build.ninja ]]; then
    cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:new_delete_type_mismatch=0:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=${QT_LOGGING_RULES:-*.debug=false;*.warning=false}

status=0
summary=()
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    corpus=$build/corpus/$name
    findings=$build/findings/$name
    mkdir -p "$corpus" "$findings"
    seeds=$(sed -n 's|^// Seeds: *||p' "$root/tests/fuzz/$target.cpp" | head -n 1)
    (
        cd "$root/tests/fixtures"
        for pattern in $seeds; do
            for file in $pattern; do
                [[ -f $file ]] && cp -n "$file" "$corpus/seed_${file//\//_}"
            done
        done
    ) || true
    log=$build/$name.log
    echo "== $target: $seconds s, corpus $(ls "$corpus" | wc -l) files"
    started=$(date +%s)
    # shellcheck disable=SC2086
    if "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$findings/" ${LURO_FUZZ_ARGS:-} "$corpus" >"$log" 2>&1; then
        result=ok
    else
        result="FINDING (see $log and $findings/)"
        status=1
    fi
    ran=$(( $(date +%s) - started ))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    summary+=("$target: ran ${ran} s, ${runs:-?} inputs, corpus $(ls "$corpus" | wc -l) files: $result")
    tail -n 3 "$log"
done

echo
printf '%s\n' "${summary[@]}"
exit $status
