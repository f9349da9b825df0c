#!/usr/bin/env bash
# Runs libFuzzer targets of the fuzz preset from their committed corpora for a while each, one
# after another (or a few at once), and reports each target's outcome and memory:
#   scripts/run-fuzzers.sh SECONDS [TARGET...]      every target when none is named
# Needs `cmake --preset fuzz && cmake --build --preset fuzz` first. New inputs and crash files go
# to a scratch folder (printed at the end), never into Fuzz/Corpus; a crash, leak, timeout or
# out-of-memory report fails the target, and the script then exits 1.
# Environment: ONDREL_FUZZ_PARALLEL (targets run at once, default 1), ONDREL_FUZZ_RSS_LIMIT_MB
# (default 2048), ONDREL_FUZZ_BUILD (default build/fuzz).
# The memory line gives the resident size after the first minute and at the end (sampled every
# ten seconds), for runs long enough to show whether it stays flat.
set -euo pipefail

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 SECONDS [TARGET...]" >&2
    exit 2
fi
seconds=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ONDREL_FUZZ_BUILD:-$root/build/fuzz}
parallel=${ONDREL_FUZZ_PARALLEL:-1}
rss_limit=${ONDREL_FUZZ_RSS_LIMIT_MB:-2048}
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for source in "$root"/Fuzz/*Fuzzer.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ondrel-fuzz.XXXXXX")
# The fuzz preset lets UBSan go on after a finding; here the first one stops the target, so that
# libFuzzer writes the input that caused it.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

run_one() {
    local name=$1
    local program=$build/fuzz/$name
    local work=$scratch/$name
    mkdir -p "$work/corpus" "$work/artifacts"
    if [[ ! -x $program ]]; then
        echo "$name: not built ($program)"
        return 1
    fi
    "$program" -max_total_time="$seconds" -rss_limit_mb="$rss_limit" -timeout=60 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "$work/corpus" "$root/Fuzz/Corpus/$name" >"$work/log" 2>&1 &
    local pid=$! elapsed=0 first="" last=""
    while kill -0 "$pid" 2>/dev/null; do
        sleep 10
        elapsed=$((elapsed + 10))
        local rss
        rss=$(awk '/^VmRSS/ {print int($2 / 1024)}' "/proc/$pid/status" 2>/dev/null || true)
        if [[ -n $rss ]]; then
            last=$rss
            if [[ -z $first && $elapsed -ge 60 ]]; then
                first=$rss
            fi
        fi
    done
    local status=0
    wait "$pid" || status=$?
    local runs
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/log" | tail -1)
    local memory="resident ${first:-?} MB after the first minute, ${last:-?} MB at the end"
    if [[ $status -ne 0 ]] || grep -qE "^==[0-9]+==ERROR|^SUMMARY: |ERROR: libFuzzer" "$work/log"; then
        echo "$name: FAILED (status $status, ${runs:-0} inputs; $memory); log: $work/log"
        grep -m 3 -E "^==[0-9]+==ERROR|^SUMMARY: |ERROR: libFuzzer|Test unit written" "$work/log" | sed 's/^/    /'
        return 1
    fi
    echo "$name: ok (${runs:-0} inputs; $memory)"
}
export -f run_one
export seconds build rss_limit root scratch

failed=0
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} || failed=1
echo "scratch folder (new inputs, crash files, logs): $scratch"
exit $failed
