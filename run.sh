#!/usr/bin/env bash
# Builds the headless player and the demo bundle (Tools/OndrelDataFolderWriter/Demo/, written
# into build/release/Demo) and runs the demo through the engine headless: the engine's entry
# points in the shell's order, one player-loop step per frame drawn on the OpenGL ES device, then
# the clean-up and a summary line. Arguments go to the driver (for example --frames 60, --scene Game,
# --frame-dump 60 DIR or --print-scene; engine options such as -batchmode too; --help lists them).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ondrel_ensure_packages

# As in test.sh: paths relative to the checkout let checkouts share ccache results.
if command -v ccache >/dev/null && [ -z "$(ccache -k base_dir 2>/dev/null)" ]; then
    export CCACHE_BASEDIR="$PWD"
fi

# Only what this script runs: the headless player, and the demo bundle with its two writers.
jobs="${ONDREL_JOBS:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target OndrelHeadlessRun OndrelDemo

bin=build/release/bin
demo=build/release/Demo
if [ "$#" -eq 0 ]; then
    set -- --frames 600 -batchmode
fi
exec "$bin/OndrelHeadlessRun" --bundle "$demo" "$@"
