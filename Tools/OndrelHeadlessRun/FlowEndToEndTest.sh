#!/usr/bin/env bash
# The application flow end to end: runs the headless driver twice, with one home folder (one
# preferences store), over the flow test data folder the build writes (Tests/Data/Game/Flow/):
# the menu scene's splash runs the start-up and the scene flow's continue-or-start; the first run
# has no last played entry, so the first chapter's level loads; its set-up raises the scene-ready
# event and begins the entry, whose lock clears half a second later; completing it returns to the
# menu at the chapter's end, where the splash resumes the level last played. The second run starts
# with that level stored and resumes it. In the menu, before the splash moves on, both runs'
# event script touches the menu's bell, whose click shows a screen, and presses the escape key,
# which backs out of it again: the screen's doorway reports each call of the screen stack. Every
# line a run prints must be one of the kinds allowed_line names.
#   FlowEndToEndTest.sh <bin folder> <flow bundle>
set -uo pipefail
bin="$(cd "$1" && pwd)"
bundle="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
source "$(dirname "${BASH_SOURCE[0]}")/EndToEndSupport.sh"
# The preferences store lives in the home folder: the two runs share one, away from the user's.
export HOME="$work/home"
mkdir -p "$HOME"

# The only lines a good run may print, each with why it is there.
allowed_line() { # line
    case "$1" in
        "Loading player data from "*) ;;          # the data archive is mounted
        "Initialize engine version: "*) ;;        # graphics start-up
        "Renderer: "* | "Vendor: "* | "Version: "* | "GLES: "*) ;; # the OpenGL ES device's report of the driver
        "OPENGL LOG: Creating OpenGL ES "*) ;;    # and of the context it made
        "UnloadTime: "*) ;;                       # a scene load unloads the last scene's assets
        "Unloading "*" Unused Serialized files "* | "Unloading "*" unused Assets to reduce memory usage."* | "Total: "*" ms (FindLiveObjects: "*) ;; # the scene flow unloads the unused assets after each load
        "AppHelpers: the scene has its UI event system") ;; # the application start-up found the menu's event system
        "Waymark: "*) ;;                          # the scenes' waymarks report the flow
        "Doorbell: "* | "Doorway: "*) ;;          # the menu's bell and its screen report the screen stack
        "Curtain: "*) ;;                          # the menu's loading curtain reports when it is drawn and lifted
        "AudioCueManager: no clip for cue 7") ;; # the bell's click cue: the sound library holds no clips
        "Brelloq.AppFlowManager:Start()" | "Brelloq.Demo.Waymark:Update()" | "OndrelEngine.SetupCoroutine:"*) ;; # the managed stack trace under a log line
        "OndrelEngine.UI.UiEventSystem:Update()" | "Brelloq.ScreenRoot:Update()") ;; # under the click's and the back key's
        "(Filename: "*" Line: "*")") ;;           # the source footer of a log entry
        "" | " ") ;;                              # the blank lines between log entries
        "frames: "*) ;;                           # the driver's summary
        *) return 1 ;;
    esac
}

# The flow of one run: the menu (with the last played entry stored at its start), the level
# loaded by the splash, its lock and its release half a second later, its completion, the menu
# again (the hub's entry), and the level resumed from there.
expect_flow() { # file, last played at the start
    expect_in_order "$1" \
        "Waymark: Menu ready, entry none, last played $2, interaction enabled" \
        "Curtain: drawn, loading yes" \
        "Curtain: lifted after 4 updates" \
        "Waymark: Harbour ready, entry 01.0.Harbour, last played $2, interaction enabled" \
        "Waymark: interaction locked 0.0" \
        "Waymark: interaction enabled 0.5" \
        "Waymark: completing 01.0.Harbour" \
        "Waymark: interaction locked " \
        "Waymark: Menu ready, entry 00.0.Menu, last played 01.0.Harbour" \
        "Curtain: drawn, loading yes" \
        "Curtain: lifted after 4 updates" \
        "Waymark: Harbour ready, entry 01.0.Harbour, last played 01.0.Harbour" \
        "Waymark: interaction enabled 0.5"
    [ "$(grep -c "^Waymark: .* ready," "$1")" -eq 4 ] || fail "$(basename "$1"): not four scene starts"
    # The level loads twice behind the menu's curtain; the menu loads at once (the level has none).
    [ "$(grep -c "^Curtain: drawn" "$1")" -eq 2 ] || fail "$(basename "$1"): the curtain was not drawn twice"
}

# The menu's screen: prepared by the scene set-up (shut), shown by the bell's click and closed by
# the back key, which reaches the top screen through the screen root's poll of the escape key.
expect_screen() { # file
    expect_in_order "$1" \
        "Doorway: HarbourMaster prepared" \
        "Waymark: Menu ready, entry none" \
        "Doorbell: rung, showing HarbourMaster" \
        "Doorway: HarbourMaster open true, 1 on the stack" \
        "Doorway: HarbourMaster back" \
        "Doorway: HarbourMaster open false, 0 on the stack" \
        "Waymark: Harbour ready"
    [ "$(grep -c "^Doorbell: rung" "$1")" -eq 1 ] || fail "$(basename "$1"): the bell did not ring once"
    [ "$(grep -c "^Doorway: HarbourMaster back" "$1")" -eq 1 ] || fail "$(basename "$1"): not one back"
}

# A tap on the bell (in the 320 x 240 pixels at the lower left of the 750 x 1334 portrait screen,
# two pixels a point, where the menu's hotspot finds it), then the escape key ten frames later: all
# before the splash loads the level at its 45th update.
cat >"$work/screen.events" <<'EVENTS'
frame 10 touch 0 began 80 607
frame 12 touch 0 ended 80 607
frame 22 key escape
EVENTS

for run in 1 2; do
    out="$work/run$run.txt"
    "$bin/OndrelHeadlessRun" --bundle "$bundle" --frames 240 --events "$work/screen.events" -batchmode >"$out" 2>&1 || fail "run $run exited with $?"
    expect_clean "$out"
    expect_screen "$out"
    if [ "$run" -eq 1 ]; then
        expect_flow "$out" none
    else
        expect_flow "$out" 01.0.Harbour
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "flow end to end: passed"
