#!/usr/bin/env bash
# Sets up the machine, builds everything once (Debug with ASan and UBSan, every
# warning an error) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${ORV_BUILD_DIR:-build}
cmake --preset test -B "$build" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
# No test needs a display: widgets are drawn on Qt's offscreen platform.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300 --no-tests=error "$@"
