#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: packages
# already present are skipped, so a second run costs a few dpkg queries.
set -euo pipefail

packages=(
  # toolchain; the format check names its clang-format version (cmake/check_format.py)
  g++ cmake ninja-build pkg-config clang-format-14
  # the second compiler CI builds the product with (the clang preset), and the
  # runtime of the fuzz preset's libFuzzer and sanitizers
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the system links
  zlib1g-dev libjpeg62-turbo-dev liblzo2-dev libtiff-dev qt6-base-dev libzxing-dev
  qt6-serialport-dev
  # outside tools the tests check our output with
  python3 xvfb imagemagick libtiff-tools poppler-utils
  python3-pil python3-numpy python3-qrcode python3-zxing-cpp zint
  desktop-file-utils libxml2-utils shared-mime-info appstream lintian man-db libglib2.0-bin
  # another serial program whose port locks the workbench honours
  minicom
  # the Debian package of the install (cpack -G DEB reads the libraries' dependencies)
  dpkg-dev
  # peers the benchmarks compare with
  libzint-dev liblua5.4-dev lrzsz
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
