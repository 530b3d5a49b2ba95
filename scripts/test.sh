#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them under a private D-Bus session with an unlocked keyring. The libFuzzer targets are
# built too (with clang, unoptimised, in a folder of their own: scripts/fuzz.sh makes its optimised
# build when it runs them), so they cannot break unnoticed; they are not run here. Ends with the
# times.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/check-layering.sh
bash scripts/install-deps.sh
bash scripts/install-deps.sh --check

build=${LURO_TEST_BUILD:-build-test}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$top"

start=$(date +%s)
# Line tables are all the sanitizers' reports need, and the build is some tenth faster without
# the full debug information.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DLURO_SANITIZE=ON \
  -DLURO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
built=$(date +%s)

fuzz_build=${LURO_FUZZ_CHECK_BUILD:-build-fuzz-check}
cmake -S tests/fuzz -B "$fuzz_build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 >/dev/null
cmake --build "$fuzz_build"
fuzz_built=$(date +%s)

set +e
# Most test programs spend most of their time waiting on loopback servers, timers and the media
# engine rather than computing, so a machine of few cores runs more of them than it has cores.
jobs=$(nproc)
(( jobs < 6 )) && jobs=6
dbus-run-session -- bash scripts/with-keyring.sh ctest --test-dir "$build" --output-on-failure -j "$jobs"
status=$?
set -e
done_at=$(date +%s)

echo "build time: $((built - start)) s"
echo "fuzz build time: $((fuzz_built - built)) s"
echo "test time: $((done_at - fuzz_built)) s"
exit $status
