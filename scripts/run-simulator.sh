#!/usr/bin/env bash
# Starts the device simulator with a matrix imager on a pseudo-terminal, wakes
# and identifies it with orv-identify (frame log on standard error, identity on
# standard output), and stops the simulator again.
#
#   scripts/run-simulator.sh [profile] [orv-identify options...]
#
# The profile defaults to matrix-app; its rate is read from the profile file.
# ORV_BIN names the folder of the built programs (default build/bin).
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

work=$(mktemp -d)
sim=
stop() {
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT

# The simulator prints its terminal's path on the first line, then runs until stopped.
"$bin/orv-devsim" --profile "$file" --quiet >"$work/path" 2>"$work/simulator.log" </dev/null &
sim=$!
for _ in $(seq 100); do
  [ -s "$work/path" ] && break
  kill -0 "$sim" 2>/dev/null || { cat "$work/simulator.log" >&2; exit 1; }
  sleep 0.05
done
port=$(head -n 1 "$work/path")
[ -n "$port" ] || { echo "run-simulator: the simulator did not start" >&2; exit 1; }

echo "Simulator: $profile on $port at $rate" >&2
status=0
"$bin/orv-identify" "$port" "$rate" "$@" || status=$?
exit "$status"
