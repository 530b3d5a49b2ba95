#!/usr/bin/env bash
# Installs what is missing, builds the player alone (no tests, no benchmarks) and starts it.
# Arguments are passed to the player.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

echo "run: checking the Debian packages the build needs"
bash scripts/install-deps.sh
export CCACHE_BASEDIR="$top"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
echo "run: configuring the player build in build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLURO_BUILD_TESTS=OFF -DLURO_BUILD_BENCH=OFF >/dev/null
echo "run: building the player (the first build takes a few minutes, later ones seconds)"
cmake --build build --target LuroPlayer
echo "run: starting the player"
exec ./build/runner/LuroPlayer "$@"
