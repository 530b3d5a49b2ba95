#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it. Arguments are passed to the player.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLURO_BUILD_TESTS=OFF >/dev/null
cmake --build build
exec ./build/runner/LuroPlayer "$@"
