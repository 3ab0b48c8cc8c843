#!/usr/bin/env bash
# Builds the serial port, the device simulator and the tests that drive them
# from several threads (the device tests on a pty, the simulator's tests) under
# ThreadSanitizer in build-tsan/, and runs them. Not part of CI: run it after
# touching the port's monitor thread, the simulator's thread or the virtual clock.
# Extra arguments go to ctest (e.g. -R device_pty_connect).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORV_TSAN_BUILD_DIR:-build-tsan}
jobs=${ORV_TSAN_JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake --preset tsan -B "$build" "${launcher[@]}" >/dev/null
tests='^(device_pty_.*|device_port_(sercomm_pty|FramingDecision)_test|device_object_device_(link|menu_transport)_test|tools_devsim_.*)$'
mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_-]*\): phony$/\1/p' | grep -E "$tests")
cmake --build "$build" --parallel "$jobs" --target orv-devsim "${targets[@]}"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# A race fails its test at exit (code 66); each report names both accesses.
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}
# Only the executables above are built; ctest lists every other one of their
# folders as <name>_NOT_BUILT.
rc=0
for dir in tests/device tests/tools/devsim; do
  ctest --test-dir "$build/$dir" --output-on-failure --parallel "$jobs" --timeout 600 --no-tests=error \
    -E '_NOT_BUILT$' "$@" || rc=1
done
exit $rc
