#!/usr/bin/env bash
# Builds the Release package as it is published, then holds it to the checks of
# scripts/check-package.sh (lintian: no error and no warning).
#
#   scripts/package.sh [build folder]      default build-release
#
# The build is the product's Release build without sanitizers or tests (the one
# scripts/test.sh builds too), with the hardening flags of the top
# CMakeLists.txt; cpack -G DEB leaves orvane_<version>_<arch>.deb in it.
# Set the maintainer with -DORV_PACKAGE_MAINTAINER="Name <address>" on a first
# configure (ORV_PACKAGE_CMAKE_ARGS), or in the build's cache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
build=${1:-build-release}
[[ $build == /* ]] || build=$root/$build
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
read -ra extra <<<"${ORV_PACKAGE_CMAKE_ARGS:-}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_SANITIZE=OFF -DORV_TESTS=OFF \
  "${launcher[@]}" "${extra[@]}" >/dev/null
cmake --build "$build" --parallel "${ORV_PACKAGE_JOBS:-$(nproc)}"
rm -f "$build"/orvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/orvane_*.deb)
bash scripts/check-package.sh "$deb"
