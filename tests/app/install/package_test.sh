#!/usr/bin/env bash
# The Debian package of the product's Release build, where there is one: packed
# from that build as it stands (cpack -G DEB into a folder of the test's own)
# and held to scripts/check-package.sh, lintian first. Without a Release build
# the test is skipped (status 77): scripts/test.sh builds one before the tests,
# and scripts/package.sh makes and checks the package by itself.
#
#   package_test.sh <source folder> <Release build folder>
set -euo pipefail
source_root=$1 release=$2
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$release/CMakeCache.txt" 2>/dev/null || [ ! -x "$release/bin/orv32" ]; then
  echo "no Release build in $release: the package check is skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$release/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
bash "$source_root/scripts/check-package.sh" "$work"/orvane_*.deb
