#!/bin/sh
# Rewrites the golden images of the GL tests from what Mesa renders now. Review the difference
# (git diff --stat Tests/Golden, and the images themselves) before committing the new goldens.
set -e
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
cd "$build/Tests"
ONDREL_UPDATE_GOLDENS=1 "$build/Tests/OndrelRuntimeTests" --gtest_filter='*GLES*Golden*'
echo "Goldens rewritten under $root/Tests/Golden/GLES; review them with git diff before committing."
