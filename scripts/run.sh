#!/usr/bin/env bash
# Sets up the machine, builds, and starts the most useful runnable piece there is:
# until the main program exists, the identification tool, against the scanner on
# PORT when one is named, otherwise against the device simulator.
#
#   scripts/run.sh [PORT [RATE]]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${ORV_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
if [ $# -gt 0 ]; then
  exec "$build/bin/orv-identify" "$@"
fi
ORV_BIN=$PWD/$build/bin exec bash scripts/run-simulator.sh
