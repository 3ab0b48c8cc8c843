#!/usr/bin/env bash
# Sets up the machine, builds, and starts the most useful runnable piece there is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${ORV_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
echo "The Orvane program itself is not built yet; only its libraries and their tests exist."
echo "Run 'bash scripts/test.sh' to build and run the tests."
