#!/usr/bin/env bash
# Builds Brelloq and runs the player on the built-in demo data folder.
# Until the player exists it builds the engine and reports what is built.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ondrel_ensure_packages

jobs="${ONDREL_JOBS:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

if [ -x build/release/Classes/brelloq ]; then
    exec build/release/Classes/brelloq "$@"
fi
build/release/bin/OndrelBuildReport
echo "The player (brelloq) is not built yet: the engine foundation above is all this build contains."
