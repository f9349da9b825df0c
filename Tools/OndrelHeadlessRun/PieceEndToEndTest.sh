#!/usr/bin/env bash
# The piece graph end to end: runs the headless driver over the piece test data folder the build
# writes (Tests/Data/Game/Pieces/): the scene's flow manager registers its six pieces, whose
# points' partners give the permanent links (one points array has a hole); the surveyor then
# reports the chains the path search finds (the shorter of two routes, a longer one, none to a
# piece apart, one over the links the proximity linker makes, one headed by its start), the piece found from its collider's object (the colliders
# are on the piece layer the data folder names), the two viewpoints in name order, and, after moving the
# camera to the first viewpoint on the portrait screen, where the camera, its rig and the backdrop
# (placed a frame later at the far end of the view) stand. Every line the run prints must be one
# of the kinds allowed_line names.
#   PieceEndToEndTest.sh <bin folder> <piece bundle>
set -uo pipefail
bin="$(cd "$1" && pwd)"
bundle="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
source "$(dirname "${BASH_SOURCE[0]}")/EndToEndSupport.sh"
export HOME="$work/home"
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
        "Viewpoint takes the camera's portrait size: CameraViewpoint View2" | "Viewpoint takes the camera's landscape size: CameraViewpoint View2") ;; # the second viewpoint has no sizes of its own
        "Surveyor: "*) ;;                         # the surveyor's reports
        "Picker: "*) ;;                           # the picker's reports
        "Brelloq.AppFlowManager:Start()" | "Brelloq.CameraViewpoint:Start()" | "Brelloq.Demo.Surveyor:Update()" | "Brelloq.Demo.Picker:Update()" | "OndrelEngine.SetupCoroutine:"*) ;; # the managed stack trace under a log line
        "(Filename: "*" Line: "*")") ;;           # the source footer of a log entry
        "" | " ") ;;                              # the blank lines between log entries
        "frames: "*) ;;                           # the driver's summary
        *) return 1 ;;
    esac
}

out="$work/run.txt"
"$bin/OndrelHeadlessRun" --bundle "$bundle" --frames 12 -batchmode >"$out" 2>&1 || fail "the run exited with $?"
expect_clean "$out"
# The portrait screen frames the first viewpoint at its portrait size, 6: the rig stands 40 units
# behind the viewpoint (3 4 -20) along its forward axis, the camera at the rig, and the backdrop
# 980 units (the far clip, 1000, less 20) ahead of the camera.
expect_lines_in_order "$out" \
    "Surveyor: path PieceA -> PieceD: PieceE PieceD" \
    "Surveyor: path PieceA -> PieceC: PieceB PieceC" \
    "Surveyor: path PieceA -> PieceF: none" \
    "Surveyor: path PieceF -> PieceH: PieceG PieceH" \
    "Surveyor: path PieceD -> PieceB with its start: PieceD PieceC PieceB" \
    "Surveyor: pieces from SpanB: PieceB" \
    "Surveyor: viewpoints View1 View2" \
    "Surveyor: camera at 3 4 -60, size 6, rig at 3 4 -60, backdrop at 3 4 920"
[ "$(grep -c "^Surveyor: " "$out")" -eq 8 ] || fail "not eight surveyor reports"
# Picking through the physics module's queries over the spans' box colliders (unit boxes on the
# piece layer): a ray from 10 units before the first span meets its face at 9.5; a tap on the
# second span picks its piece; a tap 0.3 above the third misses it and the sweep (radius 0.3 of
# the view's size) finds it nearest on screen; off the screen nothing is asked.
expect_lines_in_order "$out" \
    "Picker: the ray hits SpanA at 9.500" \
    "Picker: on SpanB picked PieceB" \
    "Picker: beside SpanC picked PieceC" \
    "Picker: off the screen picked nothing (empty)"

if [ "$failures" -ne 0 ]; then
    cat "$out"
    echo "$failures failure(s)"
    exit 1
fi
echo "piece end to end: passed"
