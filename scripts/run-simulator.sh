#!/usr/bin/env bash
# Starts the device simulator with a matrix imager on a pseudo-terminal, wakes
# and identifies it with orv-identify (frame log on standard error, identity on
# standard output), and stops the simulator again.
#
#   scripts/run-simulator.sh [profile] [orv-identify options...]
#
# The profile defaults to matrix-app; its rate is read from the profile file.
# ORV_BIN names the folder of the built programs (default build/bin).
#
# Sourced (scripts/run.sh does), it only defines start_simulator and
# stop_simulator.

sim= sim_port= sim_work=

# Starts orv-devsim of folder $1 with profile $2 (a name or a file) and any
# further options, and waits for the path of its terminal: sets sim (its
# process) and sim_port. Its commands come from $sim_input (default none); its
# log goes to a folder of its own, shown when it does not start.
start_simulator() {
  local bin=$1 profile=$2
  shift 2
  sim_work=$(mktemp -d)
  # The simulator prints its terminal's path on the first line, then runs until stopped.
  "$bin/orv-devsim" --profile "$profile" --quiet "$@" >"$sim_work/path" 2>"$sim_work/simulator.log" \
    <"${sim_input:-/dev/null}" &
  sim=$!
  for _ in $(seq 100); do
    [ -s "$sim_work/path" ] && break
    kill -0 "$sim" 2>/dev/null || { cat "$sim_work/simulator.log" >&2; return 1; }
    sleep 0.05
  done
  sim_port=$(head -n 1 "$sim_work/path")
  [ -n "$sim_port" ] || { echo "the simulator did not start" >&2; return 1; }
}

# Ends the simulator that start_simulator started, if any, and removes its folder.
stop_simulator() {
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  sim=
  if [ -n "$sim_work" ]; then rm -rf "$sim_work"; fi
  sim_work=
}

[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0

set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${ORV_BIN:-$root/build/bin}
profile=${1:-matrix-app}
shift || true

file=$profile
[[ $file == */* || $file == *.ini ]] || file=$root/tools/devsim/profiles/$profile.ini
[ -r "$file" ] || { echo "run-simulator: no profile $file" >&2; exit 2; }
rate=$(sed -n 's/^LineSettings *= *\([0-9][0-9]*\),.*/\1/p' "$file" | head -n 1)
[ -n "$rate" ] || { echo "run-simulator: $file names no line settings" >&2; exit 2; }
for program in orv-devsim orv-identify; do
  [ -x "$bin/$program" ] || { echo "run-simulator: $bin/$program is not built" >&2; exit 2; }
done

trap stop_simulator EXIT
start_simulator "$bin" "$file" || exit 1

echo "Simulator: $profile on $sim_port at $rate" >&2
status=0
"$bin/orv-identify" "$sim_port" "$rate" "$@" || status=$?
exit "$status"
