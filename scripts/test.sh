#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them under a private D-Bus session with an unlocked keyring. Ends with the times.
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
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLURO_SANITIZE=ON -DLURO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
built=$(date +%s)

set +e
dbus-run-session -- bash scripts/with-keyring.sh ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
status=$?
set -e
done_at=$(date +%s)

echo "build time: $((built - start)) s"
echo "test time: $((done_at - built)) s"
exit $status
