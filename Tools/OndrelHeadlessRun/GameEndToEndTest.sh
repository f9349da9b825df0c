#!/usr/bin/env bash
# The demo's game scene end to end, as "./run.sh --scene Game --frames 600 --events
# Tools/OndrelDataFolderWriter/Demo/game-events.txt" runs it: the headless driver starts the
# scene by name over the demo bundle the build writes, with the scripted touches (a tap on a
# square, a pinch, a swipe that rolls the die one square as the die's move hint guide shows, a
# swipe the board refuses, and taps that walk the tap walker along a path of four stones, one of
# them replacing a walk's path) and a content panel showing a localised title, twice with one
# --home folder: the second run reads the saved "demo.moves" the first stored and adds its own
# roll. Every line a run prints must be one of the kinds allowed_line names.
#   GameEndToEndTest.sh <bin folder> <demo bundle> <touch script>
set -uo pipefail
bin="$(cd "$1" && pwd)"
bundle="$2"
events="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
source "$(dirname "${BASH_SOURCE[0]}")/EndToEndSupport.sh"
# Nothing of the runs may reach the user's own home folder.
export HOME="$work/home-user"
mkdir -p "$HOME"

# The only lines a good run may print, each with why it is there.
allowed_line() { # line
    case "$1" in
        "Loading player data from "*) ;;          # the data archive is mounted
        "Initialize engine version: "*) ;;        # graphics start-up
        "Renderer: "* | "Vendor: "* | "Version: "* | "GLES: "*) ;; # the OpenGL ES device's report of the driver
        "OPENGL LOG: Creating OpenGL ES "*) ;;    # and of the context it made
        "UnloadTime: "*) ;;                       # the first scene's load
        "AppHelpers: the scene has its UI event system") ;; # the application start-up found the event system
        "AudioCueManager: no clip for cue 12" | "AudioCueManager: no clip for cue 13") ;; # the refused and the accepted roll's cues: the demo's sound library holds no clips
        "SwipeRoller: "* | "Stowaway: "*) ;;     # the game scene's player reports, and the persistent prefab's script the start-up makes
        "Placard: "*) ;;                          # the content panel's reports
        "Brelloq.AppFlowManager:Start()" | "Brelloq.Demo."* | "OndrelEngine.SetupCoroutine:"*) ;; # the managed stack trace under a log line
        "Brelloq.AudioCueManager:"* | "Brelloq.HingeRollMover:"* | "Brelloq.PointerHandler:"* | "System.Action"*) ;; # and under the cue manager's line while a roll starts
        "(Filename: "*" Line: "*")") ;;           # the source footer of a log entry
        "" | " ") ;;                              # the blank lines between log entries
        "frames: "*) ;;                           # the driver's summary
        *) return 1 ;;
    esac
}

home="$work/home"
for run in 1 2; do
    out="$work/game-$run.out"
    "$bin/OndrelHeadlessRun" --bundle "$bundle" --scene Game --frames 600 --events "$events" --home "$home" -batchmode >"$out" 2>&1 ||
        fail "game run $run exited with $?"
    expect_clean "$out"
    grep -q "^frames: 600, scene: Assets/Scenes/Game.scene, " "$out" || fail "game run $run: not 600 frames of the game scene"
    # The tap picks the square under it; the pinch's first finger lies off the board; each swipe
    # starts on the square under the die. The first swipe rolls the die right (+x) onto the next
    # square, which counts and is stored at once; the second finds no square beyond the board and
    # is refused. The die's guide placed its hint over the top face, 4 units towards the camera,
    # for the stored roll right, and the roll made it take the next step. After the pinch the
    # camera came back to exactly where it was.
    expect_lines_in_order "$out" \
        "SwipeRoller: demo.moves was $((run - 1))" \
        "SwipeRoller: picked: SquareC1" \
        "SwipeRoller: picked: nothing" \
        "SwipeRoller: picked: SquareB2" \
        "SwipeRoller: swipe 120.000 0.000 rolls towards 1.000 0.000 0.000" \
        "SwipeRoller: rolls along 1.000 0.000 0.000" \
        "SwipeRoller: rolled onto SquareB3; saved demo.moves=$run" \
        "SwipeRoller: picked: SquareB3" \
        "SwipeRoller: swipe 120.000 0.000 rolls towards 1.000 0.000 0.000" \
        "SwipeRoller: the roll is refused" \
        "SwipeRoller: rolls: 1, refused: 1" \
        "SwipeRoller: guide step 1, hint at (0.000, 5.500, 0.000)" \
        "SwipeRoller: camera: size 5.000 at (0.000, 10.000, 0.000)"
    [ "$(grep -c '^SwipeRoller: rolls along ' "$out")" -eq 1 ] || fail "game run $run: not exactly one roll"
    # The content panel made its text table over the text resource in English once the scene
    # set-up prepared its screen, then opened the screen, whose label shows the key's text.
    expect_lines_in_order "$out" \
        "Placard: table 1 in en" \
        "Placard: shown with \"Roll the die\""
    [ "$(grep -c '^Placard: shown ' "$out")" -eq 1 ] || fail "game run $run: the content panel was not shown exactly once"
    # The tap walker on the path below the board: placed on the first stone, a tap on the last
    # walks it over the three after it, in order; a tap on the first sends it back, and a tap on
    # the last again while it is on its way replaces that walk's path: it turns back at the third
    # stone and never reaches the second.
    expect_lines_in_order "$out" \
        "SwipeRoller: walker on Pad1" \
        "SwipeRoller: picked: Pad4" \
        "SwipeRoller: walker on Pad2" \
        "SwipeRoller: walker on Pad3" \
        "SwipeRoller: walker on Pad4" \
        "SwipeRoller: picked: Pad1" \
        "SwipeRoller: walker on Pad3" \
        "SwipeRoller: picked: Pad4" \
        "SwipeRoller: walker on Pad4"
    [ "$(grep -c '^SwipeRoller: walker on ' "$out")" -eq 6 ] || fail "game run $run: the walker did not stop at the replaced path's end"
done
[ -d "$home/Library/Preferences" ] || fail "the runs stored nothing under --home"

if [ "$failures" -ne 0 ]; then
    cat "$work/game-1.out"
    echo "$failures failure(s)"
    exit 1
fi
echo "game end to end: passed"
