#!/usr/bin/env bash
# The command line of the built programs as a shell user meets it: --help and
# --version answer on standard output with status 0 and start nothing (no
# display needed, nothing written for the user); without a display orv32 says
# so in one line and ends with status 1, in place of Qt's abort.
#
#   command_line_test.sh <folder of the programs> <the build's version>
set -euo pipefail
bin=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs a program in a session with no display and an empty home; sets status,
# out and err.
run() {
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_RUNTIME_DIR="$work/runtime" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  out=$(cat "$work/out") err=$(cat "$work/err")
  last_status=$status
}
mkdir -m 700 "$work/runtime"

# Asked anywhere on the line, the answer to the first question and nothing else.
while IFS='|' read -r answer args; do
  read -ra words <<<"$args"
  run "$bin/orv32" "${words[@]}"
  [ "$last_status" -eq 0 ] || fail "orv32 $args: status $last_status: $err"
  [ -z "$err" ] || fail "orv32 $args wrote on standard error: $err"
  case $answer in
  version) [ "$out" = "orv32 $version" ] || fail "orv32 $args: '$out'" ;;
  usage) grep -q '^usage: orv32 \[FILE\]$' <<<"$out" || fail "orv32 $args: '$out'" ;;
  esac
done <<'CASES'
usage|--help
usage|-h
version|--version
version|Prüfbild ä.bmp --version
usage|--help --version
CASES
# Nothing started: no settings, registration or class store for the user.
[ ! -e "$work/config" ] && [ ! -e "$work/data" ] || fail "orv32 --help wrote for the user: $(find "$work/config" "$work/data")"

# No display: one line that names the reason, status 1 (Qt alone aborts, 134).
run "$bin/orv32"
[ "$last_status" -eq 1 ] || fail "orv32 without a display: status $last_status: $err"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "orv32 without a display said more than one line: $err"
grep -q '^orv32 needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set' <<<"$err" || fail "'$err'"

# A display that is named but not there, and Qt's own platform choice without one.
display=7391
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
run env DISPLAY=":$display" "$bin/orv32" some.bmp
[ "$last_status" -eq 1 ] || fail "orv32 on a display that is not there: status $last_status: $err"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "orv32 on a display that is not there said more than one line: $err"
grep -q "^orv32 needs a graphical display: .*:$display" <<<"$err" || fail "'$err'"
run env QT_QPA_PLATFORM=xcb "$bin/orv32"
[ "$last_status" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "orv32 on xcb without a display: $last_status: $err"
grep -q '^orv32 needs a graphical display: ' <<<"$err" || fail "'$err'"

# The simulator: usage and version on standard output, a wrong option on standard error.
run "$bin/orv-devsim" --help
[ "$last_status" -eq 0 ] && [ -z "$err" ] || fail "orv-devsim --help: $last_status: $err"
grep -q '^usage: orv-devsim ' <<<"$out" && grep -q '^Profiles are read from ' <<<"$out" || fail "orv-devsim --help: $out"
run "$bin/orv-devsim" --version
[ "$last_status" -eq 0 ] && [ "$out" = "orv-devsim $version" ] || fail "orv-devsim --version: $last_status: '$out'"
run "$bin/orv-devsim" --frobnicate
[ "$last_status" -eq 2 ] && [ -z "$out" ] || fail "orv-devsim --frobnicate: $last_status: '$out'"
grep -q '^usage: orv-devsim ' <<<"$err" || fail "orv-devsim --frobnicate: '$err'"
echo "orv32 and orv-devsim answer --help and --version, and orv32 says when there is no display"
