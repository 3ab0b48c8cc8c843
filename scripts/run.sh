#!/usr/bin/env bash
# Sets up the machine, builds what the run starts and starts the workbench orv32.
# With no port named, it starts the device simulator (a matrix imager by default)
# and connects orv32 to it; with a port named (a device path such as
# /dev/ttyUSB0), orv32 connects to the scanner there.
#
#   scripts/run.sh                     orv32 on the simulator (profile matrix-app)
#   ORV_PROFILE=corded-9600 scripts/run.sh
#   scripts/run.sh /dev/serial/by-id/usb-...   orv32 on a real scanner
#   scripts/run.sh /dev/ttyUSB0        the same, kept by its by-id name where it has one
#
# The build is a folder of its own ($ORV_RUN_BUILD_DIR, default build-run),
# optimised and without sanitizers, and holds only the program, the simulator,
# the data files and the libraries, plugin and decoder the program loads; the tests keep
# their sanitizer build (scripts/test.sh). The run keeps its own user settings and
# desktop registrations in <build>/run-home (not the user's own), where
# "Com1Device" names the port that COM1 stands for. The simulator's terminal is reached through the fixed link
# <build>/orv-scanner, so that after a "replug" it is found under the same name;
# its commands ("scan TEXT", "hangup", "replug", ...; orv-devsim --help) are read
# from the pipe <build>/simulator-commands:
#
#   echo hangup >build-run/simulator-commands; echo replug >build-run/simulator-commands
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
build=${ORV_RUN_BUILD_DIR:-build-run}
[[ $build == /* ]] || build=$root/$build
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake --preset run -B "$build" "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target orv32 orv-devsim orv-regsvr ImgPaneCtrl imgread32 orv_data
bin=$build/bin
for program in orv32 orv-devsim orv-regsvr; do
  [ -x "$bin/$program" ] || { echo "run: $bin/$program is not built" >&2; exit 2; }
done

export XDG_CONFIG_HOME=$build/run-home
# The program registers its file types with the desktop for the user at its
# first start; the run's registration stays in the run's folder too.
export XDG_DATA_HOME=$build/run-home/share
# The display control of the JPEG viewer, registered as an installer does.
"$bin/orv-regsvr" "$bin/libImgPaneCtrl.so" >/dev/null
# The settings store that the vendor settings file's registry key names.
regkey=$(sed -n 's/^[[:space:]]*CompanyRegKey[[:space:]]*=[[:space:]]*\(.*[^[:space:]]\)[[:space:]]*$/\1/Ip' \
  "$bin/Orvane.INI" | head -n 1)
# The program's own folder, the company's file in it, both named as the program
# names them: lower case, every run of other characters than letters, digits,
# '.' and '_' one '-', none at either end.
linux_name() {
  local name
  name=$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]' | sed -E 's/[^a-z0-9._]+/-/g; s/^[-.]+//; s/[-.]+$//')
  printf '%s' "${name:-_}"
}
store=$XDG_CONFIG_HOME/orvane/$(linux_name "${regkey:-Veltrane Systems, Inc.}").ini
# The settings folder is the user's alone, as the program makes it.
mkdir -p "$(dirname "$store")"
chmod 700 "$(dirname "$store")"

# Sets one entry of section [Settings] of the store, keeping everything else.
set_setting() {
  local key=$1 value=$2 tmp
  tmp=$(mktemp)
  if [ -f "$store" ] && grep -q '^\[Settings\]' "$store"; then
    awk -v key="$key" -v value="$value" '
      /^\[/ { if (inSettings && !done) { print key "=" value; done = 1 } inSettings = ($0 == "[Settings]") }
      inSettings && index($0, key "=") == 1 { next }
      { print }
      END { if (inSettings && !done) print key "=" value }' "$store" >"$tmp"
  else
    { [ -f "$store" ] && cat "$store"; printf '[Settings]\n%s=%s\n' "$key" "$value"; } >"$tmp"
  fi
  mv "$tmp" "$store"
}

source "$root/scripts/run-simulator.sh"
commands=$build/simulator-commands
trap 'stop_simulator; rm -f "$commands"' EXIT

if [ $# -gt 0 ]; then
  port=$1
  # A USB adapter is kept by its stable name, which follows it to whatever
  # ttyUSB number it gets when plugged in again.
  if [ -e "$port" ] && [ -d /dev/serial/by-id ] && [[ $port != /dev/serial/by-id/* ]]; then
    device=$(readlink -f -- "$port")
    for link in /dev/serial/by-id/*; do
      if [ "$(readlink -f -- "$link")" = "$device" ]; then
        port=$link
        break
      fi
    done
  fi
  echo "Port: $port" >&2
else
  profile=${ORV_PROFILE:-matrix-app}
  rm -f "$commands"
  mkfifo "$commands"
  # Held open for reading and writing here, the pipe never reports an end to the
  # simulator between two writers.
  exec 7<>"$commands"
  sim_input=/dev/fd/7
  start_simulator "$bin" "$profile" --link "$build/orv-scanner" || exit 1
  port=$sim_port
  echo "Simulator: $profile on $port (commands: echo COMMAND >$commands)" >&2
fi

set_setting 'Com%20Port' 1
set_setting Com1Device "$port"
set_setting SkipAutoDetect 0
cd "$bin"
status=0
"$bin/orv32" 7>&- || status=$?
exit "$status"
