#!/usr/bin/env bash
# The README's install into a fresh user's ~/.local, as that user's desktop
# sees it afterwards: GIO knows the TDX type by its name and orv32 as a program
# for it, with nothing else run. A staged install (DESTDIR, as the package is
# made) leaves every database of the desktop to the package's triggers.
#
#   home_test.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export HOME=$work/home
mkdir -p "$HOME"
cmake --install "$build" --prefix ~/.local >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
share=$HOME/.local/share
for file in mime/mime.cache mime/image/x-orvane-tdx.xml applications/mimeinfo.cache; do
  [ -f "$share/$file" ] || { cat "$work/install.log"; fail "the install left no $share/$file"; }
done
grep -q 'image/x-orvane-tdx=orv32.desktop;' "$share/applications/mimeinfo.cache" ||
  fail "mimeinfo.cache: $(cat "$share/applications/mimeinfo.cache")"
if command -v gtk-update-icon-cache >/dev/null; then
  [ -f "$share/icons/hicolor/icon-theme.cache" ] || fail "no icon cache"
fi

# That user's desktop: only the install's data folder, the user's own settings.
if command -v gio >/dev/null; then
  export XDG_DATA_HOME=$share XDG_DATA_DIRS=$share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
  export GIO_USE_VFS=local
  mime=$(gio mime image/x-orvane-tdx 2>&1) || fail "gio mime: $mime"
  grep -q 'orv32.desktop' <<<"$mime" || fail "gio mime image/x-orvane-tdx names no orv32: $mime"
  printf '00000002000000020123' >"$work/x.tdx"
  type=$(cd "$work" && gio info -a standard::content-type x.tdx 2>&1) || fail "gio info: $type"
  grep -qx '  standard::content-type: image/x-orvane-tdx' <<<"$type" || fail "x.tdx: $type"
else
  echo "gio is not installed: the desktop's view is not checked"
fi
echo "the install into ~/.local is known to the desktop at once"

# Staged: the files only, no database of the desktop.
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "DESTDIR cmake --install"; }
[ -f "$stage/usr/share/mime/packages/orv32.xml" ] || fail "the staged install has no MIME package"
written=$(cd "$stage/usr/share" && find mime applications icons -type f ! -path 'mime/packages/*' \
  ! -name '*.desktop' ! -name '*.png' ! -name '*.svg')
[ -z "$written" ] || fail "the staged install wrote the desktop's databases: $written"
echo "a staged install leaves the desktop's databases to the package"
