#!/usr/bin/env bash
# End-to-end run of the player: writes the demo bundle packed and loose into a temporary folder,
# runs the headless driver on each for a few frames and checks the engine's lines, the scene as
# described and the game clock; then each kind of bad bundle, which must fail with its line and
# status 1 and leave the data folder as it was.
#   EndToEndTest.sh <bin folder> <demo description>
set -uo pipefail
bin="$(cd "$1" && pwd)"
description="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The lines the engine prints, without the managed class look-up reports and log footers.
engine_lines() {
    grep -v -e '^Unable to find ' -e '^(Filename: ' -e '^ $' -e '^$' "$1"
}

expect_line() { # file, fixed text
    grep -qF -- "$2" "$1" || fail "$(basename "$1"): no line \"$2\""
}

expect_in_order() { # file, lines...
    local file="$1"
    shift
    local at=0
    for text in "$@"; do
        local found
        found=$(engine_lines "$file" | grep -nF -- "$text" | cut -d: -f1 | awk -v at="$at" '$1 > at {print; exit}')
        if [ -z "$found" ]; then
            fail "$(basename "$file"): \"$text\" missing or out of order"
            return
        fi
        at="$found"
    done
}

write_bundle() { # folder, writer options...
    local folder="$1"
    shift
    "$bin/OndrelDataFolderWriter" --description "$description" --bundle "$folder" "$@" >/dev/null || fail "the writer failed for $folder"
    "$bin/MirrakMetadataWriter" "$folder/Data/Managed" >/dev/null || fail "the metadata writer failed for $folder"
}

run_driver() { # output file, driver arguments...
    local out="$1"
    shift
    "$bin/OndrelHeadlessRun" "$@" >"$out" 2>&1
}

frames=5
for layout in packed loose; do
    bundle="$work/$layout"
    if [ "$layout" = loose ]; then write_bundle "$bundle" --loose; else write_bundle "$bundle"; fi
    out="$work/$layout.out"
    # The packed bundle is named relative to the working folder, as ./run.sh names its bundle.
    # It also traces the start-up and shutdown steps and the per-frame probes.
    if [ "$layout" = packed ]; then
        (cd "$work" && run_driver "$out" --bundle "$layout" --frames "$frames" --print-scene --trace -batchmode)
    else
        run_driver "$out" --bundle "$bundle" --frames "$frames" --print-scene -batchmode
    fi
    status=$?
    [ "$status" -eq 0 ] || { fail "$layout: exit status $status"; cat "$out"; }
    expect_in_order "$out" \
        "Initialize engine version: " \
        "object: World parent: - position: 0 0 0" \
        "object: Ground parent: World position: 0 -1 0" \
        "object: Lantern parent: World position: 2 1.5 -3" \
        "object: Camera parent: - position: 0 2 -10" \
        "time: " \
        "frames: $frames, scene: Assets/Scenes/Demo.scene, objects: 4, start-up: "
    if [ "$layout" = packed ]; then
        expect_in_order "$out" \
            "trace: InitRuntime" "trace: runtime initialised" "trace: main thread recorded for scripting" \
            "trace: InitEngineNoGraphics" "trace: modules registered" "trace: global managers loaded" \
            "trace: InitEngineGraphics" "trace: before device creation" "trace: device created" \
            "Initialize engine version: " "trace: engine graphics initialised" "trace: player graphics initialised" \
            "trace: motion sensors started" \
            "trace: LoadFirstScene" "trace: before first scene" "trace: scene loaded" "trace: frame statistics started" \
            "trace: delayed calls on the game clock" "trace: main-thread job ran in frame 1" \
            "when due on the game clock" "trace: tree wind at the game time" \
            "trace: CleanupEngine" "trace: player quit" "trace: object release" "trace: objects released" \
            "trace: runtime cleaned up" "trace: game clocks released"
    fi
    # While no shader class exists the error-shader look-up fails, and that is the only error.
    errors=$(engine_lines "$out" | grep -c -i -e 'error' -e 'failed' -e 'could not')
    [ "$errors" -eq 1 ] || { fail "$layout: $errors error lines, expected 1"; engine_lines "$out"; }
    expect_line "$out" "The resource Internal-ErrorShader.shader could not be loaded from the resource file!"
    # The game clock advanced over the frames (a fixed first step, then real time).
    time=$(grep '^time: ' "$out" | cut -d' ' -f2)
    awk -v t="$time" 'BEGIN { exit !(t > 0 && t < 60) }' || fail "$layout: the game time after $frames frames is \"$time\""
done
[ -f "$work/packed/Data/data.ondrel3d" ] && [ ! -f "$work/packed/Data/level0" ] || fail "the packed bundle is not packed"
[ -f "$work/loose/Data/level0" ] && [ ! -f "$work/loose/Data/data.ondrel3d" ] || fail "the loose bundle is not loose"

# Bad bundles: each fails with its line and status 1, and writes nothing into the data folder.
expect_failure() { # name, bundle, expected line
    local out="$work/$1.out"
    local before
    before=$(cd "$2" 2>/dev/null && find . -type f -exec md5sum {} + | sort)
    run_driver "$out" --bundle "$2" --frames 3
    local status=$?
    [ "$status" -eq 1 ] || fail "$1: exit status $status, expected 1"
    expect_line "$out" "$3"
    local after
    after=$(cd "$2" 2>/dev/null && find . -type f -exec md5sum {} + | sort)
    [ "$before" = "$after" ] || fail "$1: the bundle changed"
}

expect_failure missing-bundle "$work/nothing-here" "   the bundle folder $work/nothing-here does not exist"
mkdir -p "$work/no-data"
expect_failure missing-data "$work/no-data" "   the data folder $work/no-data/Data does not exist"

cp -r "$work/loose" "$work/no-metadata"
rm -rf "$work/no-metadata/Data/Managed"
expect_failure no-metadata "$work/no-metadata" "   MIRRAK intialization failed"

cp -r "$work/loose" "$work/truncated"
truncate -s 100 "$work/truncated/Data/globalgamemanagers"
expect_failure truncated-managers "$work/truncated" "PlayerInitEngineNoGraphics settings: Failed to load PlayerSettings (internal index #0)."
expect_line "$work/truncated-managers.out" "   engine intialization failed"

cp -r "$work/loose" "$work/no-managers"
rm "$work/no-managers/Data/globalgamemanagers"
expect_failure no-managers "$work/no-managers" "No GlobalGameManagers file was found at $work/no-managers/Data, quitting player!"

# A corrupt archive: the archive's failure ends its line; with no loose files the
# managers cannot be found, beside the loose files the player runs from them.
cp -r "$work/packed" "$work/corrupt"
printf 'garbage!' | dd of="$work/corrupt/Data/data.ondrel3d" bs=1 seek=64 conv=notrunc 2>/dev/null
expect_failure corrupt-archive "$work/corrupt" "   engine intialization failed"
grep -q -- "Failed to install Player data archive: $work/corrupt/Data/data.ondrel3d!\$" "$work/corrupt-archive.out" ||
    fail "corrupt-archive: the archive's failure does not end its line"
grep -q -- "^No GlobalGameManagers file was found at " "$work/corrupt-archive.out" ||
    fail "corrupt-archive: the missing managers do not start a line"
expect_in_order "$work/corrupt-archive.out" "Failed to install Player data archive: " "No GlobalGameManagers file was found at "
cp -r "$work/loose" "$work/corrupt-beside-loose"
cp "$work/corrupt/Data/data.ondrel3d" "$work/corrupt-beside-loose/Data/"
run_driver "$work/corrupt-beside-loose.out" --bundle "$work/corrupt-beside-loose" --frames 2 -batchmode
[ $? -eq 0 ] || fail "corrupt-beside-loose: the player did not run from the loose files"
expect_in_order "$work/corrupt-beside-loose.out" "Failed to install Player data archive: " "frames: 2, scene: Assets/Scenes/Demo.scene, objects: 4"

# A boot configuration that is binary or malformed is not fatal.
cp -r "$work/loose" "$work/bad-boot"
printf '\x01\x02\xff=\n=novalue\nno equals sign\n' >"$work/bad-boot/Data/boot.config"
run_driver "$work/bad-boot.out" --bundle "$work/bad-boot" --frames 2 -batchmode
[ $? -eq 0 ] || fail "bad-boot: the player did not run"
expect_line "$work/bad-boot.out" "frames: 2, scene: Assets/Scenes/Demo.scene, objects: 4"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "end-to-end: all runs passed"
