#!/usr/bin/env bash
# Runs every benchmark program once, one after another, as the figures in
# bench/README.md are made: each program's console output and its JSON (every
# repetition) go to OUT, with the commit and the one-minute load average when
# each program starts and ends.
#
#   bash bench/run-all.sh [BUILD [OUT]]     (BUILD: build-bench, OUT: BUILD/figures)
#   ORV_BENCH_REPETITIONS=3 bash bench/run-all.sh
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
out=${2:-$build/figures}
repetitions=${ORV_BENCH_REPETITIONS:-5}
mkdir -p "$out"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
load() { cut -d' ' -f1 /proc/loadavg; }
echo "commit $(git rev-parse --short HEAD), $(nproc) cores, $repetitions repetitions" | tee "$out/run.txt"
for program in "$build"/bin/*_bench; do
    name=$(basename "$program")
    echo "$name start $(date +%H:%M) load $(load)" | tee -a "$out/run.txt"
    "$program" --benchmark_repetitions="$repetitions" --benchmark_out="$out/$name.json" >"$out/$name.txt" 2>&1
    status=$?
    echo "$name end $(date +%H:%M) load $(load) exit $status" | tee -a "$out/run.txt"
done
