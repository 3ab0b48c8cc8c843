#!/usr/bin/env bash
# Sets up the machine, builds everything once (Debug with ASan and UBSan, every
# warning an error), builds the product's Release targets as the package is
# made, builds the product once more with clang (every warning an error, its
# tests not run again), and runs every test; app_install_package_test packs
# that Release build and holds the package to lintian (scripts/check-package.sh).
#
# The Release and clang builds are always made: on CI's 2 cores, cold, the
# set-up, Debug and Release builds, package lint and suite took 24.5 minutes
# and the clang build 18.1 more (CONTRIBUTING, "The install and the package"),
# well inside CI's 90.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${ORV_BUILD_DIR:-build}
release=${ORV_RELEASE_BUILD_DIR:-$PWD/build-release}
cmake --preset test -B "$build" -DORV_RELEASE_BUILD_DIR="$release" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
cmake --preset install -B "$release" >/dev/null
cmake --build "$release" --parallel "$(nproc)"
# A second compiler's warnings over the product's own code.
clang=${ORV_CLANG_BUILD_DIR:-$PWD/build-clang}
cmake --preset clang -B "$clang" >/dev/null
cmake --build "$clang" --parallel "$(nproc)"
# No test needs a display: widgets are drawn on Qt's offscreen platform.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300 --no-tests=error "$@"
