#!/usr/bin/env bash
# Holds a built Debian package to what Debian and a software centre accept:
# lintian with every tag shown fails on any error or warning; the vendor
# settings file is a configuration file; the desktop entry and the metainfo
# pass their validators; the programs it carries are stripped and report the
# package's version.
#
#   scripts/check-package.sh orvane_<version>_<arch>.deb
set -euo pipefail
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "lintian $(lintian --version | sed 's/^Lintian v//') on $deb:"
lintian --display-info --pedantic --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"

dpkg-deb -e "$deb" "$work/control"
grep -qx /etc/orvane/Orvane.INI "$work/control/conffiles" || fail "the vendor settings file is no conffile"
version=$(dpkg-deb -f "$deb" Version)
grep -q '^Recommends:.*xdg-utils' "$work/control/control" || fail "xdg-utils is not recommended"

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/orv32.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/"*.metainfo.xml || fail "appstreamcli validate"
for elf in "$work/root/usr/lib/orvane/"*; do
  if file "$elf" | grep -q 'not stripped'; then fail "$elf is not stripped"; fi
done
# No path of the tree or of the build folder (where the package was made) in
# what is installed.
for tree in "$(cd "$(dirname "$0")/.." && pwd)" "$(dirname "$deb")"; do
  found=$(grep -rlF "$tree" "$work/root" || true)
  [ -z "$found" ] || fail "$tree named in $found"
done
for program in orv32 orv-devsim; do
  answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/lib/orvane/$program" --version)
  [ "$answer" = "$program $version" ] || fail "$program --version says '$answer', the package is $version"
done
echo "$deb: lintian clean, conffile, validators, stripped, version $version"
