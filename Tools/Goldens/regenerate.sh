#!/bin/sh
# Rewrites the golden images of the GL tests, and the player's demo frame, from what Mesa renders
# now. Review the difference (git diff --stat Tests/Golden, and the images themselves) before
# committing the new goldens.
set -e
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
cd "$build/Tests"
ONDREL_UPDATE_GOLDENS=1 "$build/Tests/OndrelRuntimeTests" --gtest_filter='*GLES*Golden*'
# The demo's frame 10 as the headless driver dumps it, and as the shell dumps it (its surface is
# multisampled; the window's run compares with the shell's picture).
ONDREL_UPDATE_GOLDENS=1 "$build/Tests/OndrelToolsTests" \
    --gtest_filter='HeadlessDriver.FrameDumpsMatchTheGoldenAndTheHash:ShellProgram.TheDemoIsDrawnDumpedAndLoggedOnce'
echo "Goldens rewritten under $root/Tests/Golden; review them with git diff before committing."
