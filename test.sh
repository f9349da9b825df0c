#!/usr/bin/env bash
# Builds Brelloq and runs every test. Installs the Debian packages it needs first.
# Environment: ONDREL_PRESET (default release), ONDREL_JOBS (default: all cores),
# CI=true additionally turns warnings into errors, runs every benchmark program once for a minimal
# time (scripts/benchmark-smoke.sh), and runs the tests again under ASan/UBSan and the tests of the
# threaded parts under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ondrel_ensure_packages

# Paths taken relative to the checkout let checkouts share ccache results; a machine without a
# ccache configuration of its own (a fresh CI machine) gets that here.
if command -v ccache >/dev/null && [ -z "$(ccache -k base_dir 2>/dev/null)" ]; then
    export CCACHE_BASEDIR="$PWD"
fi

# A GL test that cannot get a context fails instead of skipping: a machine that lost its GL path
# must not pass as one that tested it. (ONDREL_REQUIRE_GL=0 lets a machine without GL skip them.)
export ONDREL_REQUIRE_GL="${ONDREL_REQUIRE_GL:-1}"

jobs="${ONDREL_JOBS:-$(nproc)}"
extra=()
if [ "${CI:-}" = "true" ]; then
    extra+=(-DONDREL_WARNINGS_AS_ERRORS=ON)
fi
# The test shards run their cases shuffled with a fixed seed (ONDREL_TEST_SHUFFLE_SEED, default 1;
# 0 keeps the source order): the same order on every run, so an order dependence fails every time.
shuffle_seed="${ONDREL_TEST_SHUFFLE_SEED:-1}"
extra+=(-DONDREL_TEST_SHUFFLE_SEED="$shuffle_seed")

# A tree configured by another compiler than the preset names now: CMake would delete its cache
# and configure again with the compiler alone, dropping every other preset variable (sanitizers,
# batching, optimisation), so such a tree is removed and configured afresh.
drop_tree_of_other_compiler()
{
    local preset="$1" cache="build/$1/CMakeCache.txt" want have
    [ -f "$cache" ] || return 0
    want=$(cmake --preset "$preset" -N 2>/dev/null | sed -n 's/^ *CMAKE_CXX_COMPILER="\(.*\)"$/\1/p')
    want=$(command -v "${want:-${CXX:-c++}}" || true)
    have=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
    if [ -n "$want" ] && [ -n "$have" ] && [ "$(realpath "$want")" != "$(realpath "$(command -v "$have" || echo "$have")")" ]; then
        echo "=== build/$preset was configured with $have, the preset now uses $want: configuring afresh"
        rm -rf "build/$preset"
    fi
}

# Every test program prints "[ GL cases ] N" (the cases that ran on a real OpenGL ES context).
report_gl_cases()
{
    local log="build/$1/Testing/Temporary/LastTest.log"
    [ -f "$log" ] || return 0
    local count
    # A tree whose tests print no GL case line counts zero: grep finding nothing is not a failure.
    count=$({ grep -h '^\[ GL cases \] [0-9]*$' "$log" || true; } | awk '{ sum += $NF } END { print sum + 0 }')
    echo "=== GL cases run ($1): $count"
}

run_preset()
{
    local preset="$1"
    echo "=== configure, build and test: $preset"
    drop_tree_of_other_compiler "$preset"
    cmake --preset "$preset" "${extra[@]}" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "=== test order: each shard shuffled with seed $shuffle_seed (ONDREL_TEST_SHUFFLE_SEED)"
    # The asan test preset sets ASAN_OPTIONS=intercept_tls_get_addr=0. With it on, the sanitizer
    # records each thread's blocks of the loaded libraries' thread-local storage by guessing a
    # header in front of each block; glibc now allocates those blocks with malloc, so about one
    # small block in a few hundred looks like one, and the leak checker's tracer then scans a made-up
    # address range at exit and crashes after every case has passed. Without the guess, heap blocks
    # held only in those libraries' thread-locals are still seen as reachable, and a real leak is
    # still reported.
    local status=0
    ctest --preset "$preset" -j "$jobs" || status=$?
    report_gl_cases "$preset"
    if [ "$status" -ne 0 ]; then
        # The summary above names only the failing programs; end with the failing cases and their
        # first assertion lines, so the tail of a long log says what broke.
        local log="build/$preset/Testing/Temporary/LastTest.log"
        if [ -f "$log" ]; then
            echo "=== failing cases ($preset)"
            grep -h -A3 ': Failure$\|ERROR: AddressSanitizer\|runtime error:' "$log" | head -40 || true
            grep -h '^\[  FAILED  \] [A-Za-z]' "$log" | sort -u | head -20 || true
        fi
        return 1
    fi
}

run_preset "${ONDREL_PRESET:-release}"
if [ "${CI:-}" = "true" ] && [ -d "build/${ONDREL_PRESET:-release}/bench" ]; then
    echo "=== benchmark smoke run: ${ONDREL_PRESET:-release}"
    scripts/benchmark-smoke.sh "build/${ONDREL_PRESET:-release}/bench" "$jobs"
fi
if [ "${CI:-}" = "true" ] && [ "${ONDREL_PRESET:-release}" != "asan" ]; then
    # A CI machine's disk may be small: the release tree has served its purpose once its tests
    # pass, so it makes room for the asan tree, and that one for the tsan tree.
    rm -rf "build/${ONDREL_PRESET:-release}"
    run_preset asan
    rm -rf build/asan
    run_preset tsan
fi
