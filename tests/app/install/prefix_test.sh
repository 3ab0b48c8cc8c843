#!/usr/bin/env bash
# The install a user runs: cmake --install of the built tree into a temporary
# prefix, laid out as the file-system standard puts a program's files; the
# installed programs carry no path of the build and answer --help and
# --version; the installed orv32, started offscreen from another folder against
# the installed simulator, reads the install's vendor settings file, finds its
# data in share/orvane, connects and registers its file types and display
# control for the user; the desktop's own tools accept what went into share/.
#
#   prefix_test.sh <build folder> <the build's version>
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d)
sim= program=
cleanup() {
  for pid in $program $sim; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Waits up to $1 seconds for the command after it to succeed.
until_true() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
tool() { command -v "$1" >/dev/null || { echo "$1 is not installed: its check is skipped"; return 1; }; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
programs=$prefix/lib/orvane data=$prefix/share/orvane
for file in orv32 orv-devsim orv-regsvr libVLTL.so libstackbar32.so libbullseye32.so libimgread32.so \
  libImgPaneCtrl.so; do
  [ -f "$programs/$file" ] || fail "$programs/$file is not installed"
done
for file in QZDevFil.dat QZCompat.dat 173.bmp orv32.desktop orv32.xml orv32.png guide/index.html \
  devsim/profiles/matrix-app.ini devsim/pictures/card-64x48.pgm; do
  [ -f "$data/$file" ] || fail "$data/$file is not installed"
done
# Nothing but binaries beside the programs.
others=$(find "$programs" -type f ! -name '*.so' ! -name orv32 ! -name orv-devsim ! -name orv-regsvr)
[ -z "$others" ] || fail "data among the programs: $others"
for file in etc/orvane/Orvane.INI share/applications/orv32.desktop share/mime/packages/orv32.xml \
  share/metainfo/com.veltrane.orvane.metainfo.xml share/icons/hicolor/scalable/apps/orv32.svg \
  share/man/man1/orv32.1.gz share/man/man1/orv-devsim.1.gz share/doc/orvane/copyright \
  share/doc/orvane/changelog.gz share/doc/orvane/guide/index.html; do
  [ -f "$prefix/$file" ] || fail "$prefix/$file is not installed"
done
# The icon at every size a desktop asks for, each drawn at its folder's size.
for size in 16 32 48 64 128 256; do
  [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/orv32.png" ] || fail "no ${size}x${size} icon"
done
if [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  /usr/bin/python3 - "$prefix/share/icons/hicolor" <<'PY' || fail "icon sizes"
import glob, os, sys
from PIL import Image
for path in glob.glob(os.path.join(sys.argv[1], "*x*", "apps", "orv32.png")):
    size = os.path.basename(os.path.dirname(os.path.dirname(path)))
    with Image.open(path) as icon:
        if "%dx%d" % icon.size != size:
            sys.exit("%s is %dx%d" % (path, *icon.size))
PY
fi
for program in orv32 orv-devsim; do
  [ "$(readlink -f "$prefix/bin/$program")" = "$(readlink -f "$programs/$program")" ] || fail "bin/$program leads elsewhere"
done

# Every program and library finds what it links beside itself, never in the build.
for elf in "$programs"/orv32 "$programs"/orv-devsim "$programs"/orv-regsvr "$programs"/*.so; do
  paths=$(readelf -d "$elf" | sed -n 's/.*(\(RUN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p' | sort -u | tr '\n' ' ')
  [ "$paths" = '$ORIGIN ' ] || fail "$elf: run path '$paths'"
done
# (Read whole first: grep -q ending the pipe early would fail it under pipefail.)
loads=$(ldd "$programs/orv32")
for library in libVLTL.so libstackbar32.so libbullseye32.so; do
  grep -q " => $programs/$library " <<<"$loads" || fail "orv32 does not load $programs/$library: $loads"
done
if grep -F "$build" <<<"$loads"; then fail "orv32 loads a library of the build"; fi
# The simulator finds its profiles and pictures in the install alone: no folder
# of the tree is compiled into it as theirs. Its debug information names the
# tree's folders as the sources' (absolutely when built without ccache), and a
# build with checks names its source files: neither is a folder it reads, so
# the program is looked at without its debug information, for whole strings.
source_root=$(cd "$(dirname "$0")/../../.." && pwd)
strip --strip-debug -o "$work/orv-devsim.nodebug" "$programs/orv-devsim"
devsim_strings=$(strings -n 8 "$work/orv-devsim.nodebug")
for folder in "$source_root/tools/devsim" "$source_root/tools/devsim/profiles" "$source_root/tools/devsim/pictures"; do
  if grep -qxF -e "$folder" -e "$folder/" <<<"$devsim_strings"; then fail "orv-devsim names the tree's $folder"; fi
done
# The simulator reads the profiles installed among the data. Both programs say
# their usage on standard output, and the one version of the build.
"$prefix/bin/orv-devsim" --help >"$work/help" 2>"$work/help.err" || fail "orv-devsim --help: $(cat "$work/help.err")"
grep -qF "Profiles are read from $data/devsim/profiles." "$work/help" || fail "orv-devsim: $(cat "$work/help")"
for program in orv32 orv-devsim; do
  answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version) ||
    fail "$program --version"
  [ "$answer" = "$program $version" ] || fail "$program --version: '$answer', the build's version is $version"
done

# The man pages read without a warning.
if tool man; then
  for page in orv32 orv-devsim; do
    text=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>"$work/man.err") || fail "man $page"
    [ ! -s "$work/man.err" ] || fail "man $page: $(cat "$work/man.err")"
    grep -q "EXIT STATUS" <<<"$text" || fail "man $page has no exit status"
  done
fi

# The desktop's tools read the installed entry, package and metainfo.
grep -qx "Exec=$prefix/bin/orv32 %f" "$prefix/share/applications/orv32.desktop" || fail "the installed entry's Exec"
if tool desktop-file-validate; then
  desktop-file-validate "$prefix/share/applications/orv32.desktop" || fail "desktop-file-validate"
fi
if tool appstreamcli; then
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/com.veltrane.orvane.metainfo.xml" ||
    fail "appstreamcli validate"
fi
if tool xmllint; then
  xmllint --noout "$prefix/share/mime/packages/orv32.xml" || fail "xmllint"
fi
if tool update-mime-database; then
  update-mime-database "$prefix/share/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log"; fail "update-mime-database"; }
  grep -q '^50:image/x-orvane-tdx:\*\.tdx$' "$prefix/share/mime/globs2" || fail "globs2: $(cat "$prefix/share/mime/globs2")"
fi

# The install's vendor settings file is the one read: it renames the device data
# file, which the program needs to start.
sed -i 's/^DeviceFile=.*/DeviceFile=Reseller.dat/' "$prefix/etc/orvane/Orvane.INI"
mv "$data/QZDevFil.dat" "$data/Reseller.dat"

# The simulated matrix imager, and a user whose settings put COM1 on it.
elsewhere=$work/elsewhere
mkdir -p "$elsewhere" "$work/config/Veltrane Systems, Inc."
cd "$elsewhere"
"$prefix/bin/orv-devsim" --profile matrix-app --link "$work/scanner" >"$work/sim.out" 2>"$work/sim.log" </dev/null &
sim=$!
until_true 30 test -s "$work/sim.out" || { cat "$work/sim.log"; fail "the simulator did not start"; }
printf '[Settings]\nCom%%20Port=1\nCom1Device=%s\nSkipAutoDetect=0\n' "$work/scanner" \
  >"$work/config/Veltrane Systems, Inc./Orvane.ini"

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# The link's lock is named for the link, "scanner", in every run of this test:
# a run beside another (a second suite) would find that one's live lock in
# /run/lock and be refused the port. Its locks go to a folder of its own.
export ORV_LOCK_FOLDER=$work/locks
mkdir -p "$ORV_LOCK_FOLDER"
"$prefix/bin/orv32" >"$work/orv32.log" 2>&1 &
program=$!
# After a connection the program switches the device's menu beep back on.
connected() { grep -qi 'mnubep1!' "$work/sim.log"; }
alive() { kill -0 "$program" 2>/dev/null || { cat "$work/orv32.log" >&2; fail "orv32 ended"; }; }
until_true 240 eval 'alive && connected' || {
  tail -n 40 "$work/sim.log" >&2
  cat "$work/orv32.log" >&2
  fail "orv32 did not connect to the simulator"
}
# Start-up registered the file types and the display control from its own folder.
grep -qx "Exec=$programs/orv32 %f" "$XDG_DATA_HOME/applications/orv32-user.desktop" || fail "the user's desktop entry"
grep -v X-Orvane-User-Registration "$XDG_DATA_HOME/mime/packages/orv32.xml" | cmp -s "$data/orv32.xml" - || fail "the user's MIME package"
grep -q "InprocServer32=$programs/libImgPaneCtrl.so" "$XDG_CONFIG_HOME/orvane/classes.ini" || fail "the display control: $(cat "$XDG_CONFIG_HOME/orvane/classes.ini")"
echo "orv32 installed in $prefix found its data and connected to the installed simulator"

# The program installed in a second prefix, the first one removed: started from
# there, orv32 writes the user's entry again for the program that exists. Once
# that prefix's entry is among the desktop's (its share in XDG_DATA_DIRS; it
# names the program by its path, so PATH needs nothing), the user's copy goes
# rather than show the program twice.
stop_program() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=
}
user_entry=$XDG_DATA_HOME/applications/orv32-user.desktop
stop_program
second=$work/second
cmake --install "$build" --prefix "$second" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
rm -rf "$prefix"
"$second/bin/orv32" >"$work/orv32.log" 2>&1 &
program=$!
until_true 240 eval 'alive && grep -qx "Exec=$second/lib/orvane/orv32 %f" "$user_entry"' ||
  fail "the user's entry names no program that exists: $(cat "$user_entry")"
stop_program
XDG_DATA_DIRS=$second/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share} "$second/bin/orv32" >"$work/orv32.log" 2>&1 &
program=$!
until_true 240 eval 'alive && [ ! -e "$user_entry" ]' || fail "the user's entry stays beside the installed one"
echo "the user's desktop entry follows the program from prefix to prefix and yields to an installed entry"
