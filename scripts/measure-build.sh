#!/usr/bin/env bash
# Measures a cold CI-shaped run of a commit: a fresh clone, ccache disabled, pinned to two cores,
# each phase (configure, build, test; release then asan) timed for wall and CPU (user + sys).
# Prints one line per phase, the load average beside it, and the lines of code.
# Usage: scripts/measure-build.sh [commit] [cpu list, default 0,1] [presets, default "release asan"]
# Extra configure arguments may be given in ONDREL_MEASURE_CONFIGURE_ARGS.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
commit="${1:-HEAD}"
cpus="${2:-0,1}"
presets="${3:-release asan}"
jobs=$(( $(tr ',' '\n' <<<"$cpus" | wc -l) ))
case "$cpus" in *-*) echo "give the cpu list as single numbers (0,1), not a range" >&2; exit 2;; esac

work="$(mktemp -d /tmp/ondrel-measure.XXXXXX)"
trap 'rm -rf "$work"' EXIT
git clone -q --no-checkout "$repo" "$work/src"
git -C "$work/src" checkout -q "$(git -C "$repo" rev-parse "$commit")"
cd "$work/src"

count_lines()
{
    local dirs=() d
    for d in "$@"; do [ -d "$d" ] && dirs+=("$d"); done
    find "${dirs[@]}" \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | xargs -0 cat | wc -l
}
engine_lines=$(count_lines Runtime Platform PlatformDependent Modules Managed Classes Game)
test_lines=$(count_lines Tests Benchmarks Fuzz Tools)
echo "commit $(git rev-parse --short HEAD): engine lines $engine_lines, test/tool lines $test_lines"
echo "pinned to cpus $cpus, -j $jobs, ccache disabled"

export CCACHE_DISABLE=1
export CI=true
TIMEFORMAT='%R %U %S'
phase()
{
    local name="$1"; shift
    local load t
    load="$(cut -d' ' -f1-3 /proc/loadavg)"
    { t=$( { time taskset -c "$cpus" "$@" >"$work/$name.log" 2>&1; } 2>&1 ); } || {
        echo "$name failed; last lines of its log:" >&2; tail -30 "$work/$name.log" >&2; exit 1; }
    read -r wall user sys <<<"$t"
    printf '%-16s wall %7.1f s  cpu %7.1f s  (load before: %s)\n' \
        "$name" "$wall" "$(echo "$user + $sys" | bc)" "$load"
}
for preset in $presets; do
    # shellcheck disable=SC2086
    phase "$preset-configure" cmake --preset "$preset" -DONDREL_WARNINGS_AS_ERRORS=ON \
        ${ONDREL_MEASURE_CONFIGURE_ARGS:-}
    phase "$preset-build" cmake --build --preset "$preset" -j "$jobs"
    phase "$preset-test" ctest --preset "$preset" -j "$jobs"
    tail -4 "$work/$preset-test.log" | grep -E 'tests passed|Total Test' || true
    if [ -n "${ONDREL_MEASURE_KEEP_LOGS:-}" ]; then
        mkdir -p "$ONDREL_MEASURE_KEEP_LOGS"
        cp "build/$preset/.ninja_log" "$ONDREL_MEASURE_KEEP_LOGS/$preset.ninja_log"
        cp "$work/$preset-test.log" "$ONDREL_MEASURE_KEEP_LOGS/$preset-test.log"
    fi
done
