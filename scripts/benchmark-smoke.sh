#!/usr/bin/env bash
# Runs every benchmark program of a build once, each case for a minimal time, so that a benchmark
# that crashes, aborts or reports an error (a wrong result, a missing device) fails the run. The
# figures are not judged: on a shared or small machine they mean nothing.
# Usage: scripts/benchmark-smoke.sh [bench folder, default build/release/bench] [parallel programs]
set -uo pipefail
cd "$(dirname "$0")/.."
folder="${1:-build/release/bench}"
parallel="${2:-1}"
if [ ! -d "$folder" ]; then
    echo "benchmark smoke run: no folder $folder" >&2
    exit 1
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

run_one()
{
    local program="$1" name log start status
    name=$(basename "$program")
    log="$2/$name.log"
    start=$(date +%s%N)
    # A whole program is bounded, so that a hang fails as well.
    timeout --kill-after=10 600 "$program" --benchmark_min_time=0.0001 --benchmark_repetitions=1 >"$log" 2>&1
    status=$?
    echo "$name $status $((($(date +%s%N) - start) / 1000000))" >"$log.status"
}
export -f run_one

started=$(date +%s)
find "$folder" -maxdepth 1 -type f -executable -name '*Benchmark*' | sort |
    xargs -P "$parallel" -I{} bash -c 'run_one "$1" "$2"' _ {} "$logs"

failed=0
count=0
for status_file in "$logs"/*.status; do
    [ -e "$status_file" ] || continue
    read -r name status seconds <"$status_file"
    count=$((count + 1))
    if [ "$status" != 0 ]; then
        failed=$((failed + 1))
        echo "=== benchmark $name failed (exit $status after ${seconds} ms); its last lines:"
        tail -n 20 "$logs/$name.log"
    fi
done
echo "benchmark smoke run: $count programs, $failed failed, $(($(date +%s) - started)) s"
if [ "$count" = 0 ]; then
    echo "benchmark smoke run: no benchmark program in $folder" >&2
    exit 1
fi
[ "$failed" = 0 ]
