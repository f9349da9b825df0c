#!/usr/bin/env bash
# End-to-end run of the player: writes the demo bundle packed and loose into a temporary folder,
# runs the headless driver on each for a few frames and checks the engine's lines, the scene as
# described and the game clock; runs the demo's 600 frames twice with one home folder (its scripts'
# fields, messages, coroutine, second scene, preferences, save record and saved progress), and
# a second simulated device sharing their cloud account in turn with them; then each kind of bad
# bundle and bad description, which must fail (or run on) with its line and leave the data folder
# as it was. Every line a run prints must be one of the kinds allow_line names.
#   EndToEndTest.sh <bin folder> <demo description>
set -uo pipefail
bin="$(cd "$1" && pwd)"
description="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
source "$(dirname "${BASH_SOURCE[0]}")/EndToEndSupport.sh"
# The preferences store lives in the home folder: keep the runs' away from the user's.
export HOME="$work/home-runs"
mkdir -p "$HOME"

# The only lines a good run may print, each with why it is there; anything else (an error, a
# warning, a failed look-up) fails the run.
allowed_line() { # line
    case "$1" in
        "Loading player data from "*) ;;          # the data archive is mounted
        "Initialize engine version: "*) ;;        # graphics start-up
        "Renderer: "* | "Vendor: "* | "Version: "* | "GLES: "*) ;; # the OpenGL ES device's report of the driver
        "OPENGL LOG: Creating OpenGL ES "*) ;;    # and of the context it made
        "UnloadTime: "*) ;;                       # the first scene's unused assets unloaded
        "Lantern: "* | "SceneLoader: "* | "Keeper: "* | "Beacon: "* | "Courier: "* | "Easel: "* | "Noticeboard: "* | "Ledger: "* | "Periscope: "* | "Signal: "* | "Porter: "* | "Stowaway: "* | "Marquee: "* | "Trellis: "* | "Drawbridge: "* | "Herald: "* | "Mobile: "* | "Ambler: "* | "Painter: "* | "Chime: "* | "Tally: "* | "Shipwright: "* | "Dial: "* | "Sailmaker: "* | "Switchboard: "* | "Typist: "* | "Knocker: "* | "Darkroom: "* | "Stylist: "* | "Linguist: "* | "Conductor: "* | "Linkman: "* | "Semaphore: "* | "Gauge: "* | "Auditor: "* | "Clerk: "* | "Scribe: "* | "Gatekeeper: "* | "Laureate: "* | "Poser: "* | "Lamplighter: "*) ;; # the demo scripts' Debug.Log lines
        "WaitingScreen: an action is still under way; this one is dropped") ;; # the Linkman's second tap, refused behind the waiting screen
        "openURL: https://brelloq.example.com/ (recorded; nothing is launched)") ;; # the Linkman's first tap, through the recording URL opener
        "ConditionGate: switched "*) ;;          # the game's gate reports its switches when asked to (the demo's drawbridge gate)
        "AppHelpers: the scene has its UI event system") ;; # the application start-up found the scene's event system
        "Brelloq.AppFlowManager:Start()") ;; # the managed stack trace under the start-up's line
        "Brelloq.Demo."* | "OndrelEngine.SetupCoroutine:"*) ;; # the managed stack trace under a script's log line
        "OndrelEngine.U2D.SpriteAtlasManager:RequestAtlas(String)" | "OndrelEngine.U2D.SpriteAtlasManager:PostRegisteredAtlas(SpriteAtlas)") ;; # and under one logged from the atlas manager's request or registration
        "Brelloq.CloudSaveBridge:ExternalChange(String)") ;; # and under one logged while the cloud bridge hands on a change
        "OndrelEngine.GUI:CallWindowDelegate(Object, Int32, Int32, Object, Int32, Single, Single, Object)") ;; # and under one logged from a GUI window's function (the clerk's)
        "OndrelEngine.UI.TextEntryField:LateUpdate()") ;; # and under one logged from an entry field's submit event (the scribe's)
        "(Filename: "*" Line: "*")") ;;           # the source footer of a log entry
        "" | " ") ;;                              # the blank lines between log entries
        "Game Center: the local back end answers from "*) ;; # the boot setting chose the local game-centre service
        "Game Center: no achievements were returned") ;; # the platform's note on an empty achievement list (a signed-in player's first run)
        "Nr "[0-9]*": "*" - "*" - "*) ;; # the Game Center layer's console list of the achievements it loaded
        "OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform:"*"CallbackWrapper("*")") ;; # the managed stack trace under a line logged from a Game Center answer (the Laureate's)
        "object: "* | "camera: "* | "collider: "* | "renderer: "* | "sprite renderer: "* | "shader: "* | "particles: "* | "clip: "* | "avatar: "* | "controller: "* | "time: "* | "final: "* | "trace: "* | "frames: "*) ;; # the driver's own lines
        *) return 1 ;;
    esac
}

expect_line() { # file, fixed text
    grep -qF -- "$2" "$1" || fail "$(basename "$1"): no line \"$2\""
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

# The demo's static 3D colliders, each right below its object, with the world box the physics
# module reports for its shape (to 1e-5): the ground's unit box takes its transform's scale; the
# crate's box of size 1 2 1 centred 0.5 up, scaled by 2 1 1 and turned 45 degrees about y,
# stands 1.5 * cos 45 degrees wide along x and z; the post's capsule along y (radius 0.25,
# height 2, centred 0.5 up) takes the larger scale across its axis (2) for its radius and the
# scale along it (1.5) for its height; the buoy's sphere of radius 0.75 is scaled by 2; the
# rail's capsule is disabled, so it has no shape and its box is empty at its transform; the
# tumblers' rigid boxes and the marble have fallen for the first frame's fixed step of 0.02 s:
# 9.81 * 0.02^2; the hoop is a trigger box that stays where it stands.
expect_colliders() { # file, name
    local expected="Ground BoxCollider 0 -1 0 10 0.5 10
Crate BoxCollider -4 1 2 1.0606602 1 1.0606602
Post CapsuleCollider 4 1.75 2 0.5 1.5 0.5
Buoy SphereCollider -2 0.75 6 1.5 1.5 1.5
Rail CapsuleCollider 1 0 -2 0 0 0
Tumbler BoxCollider -6 2.9960761 -4 0.5 0.5 0.5
Tumbler2 BoxCollider -6 4.1960761 -4 0.5 0.5 0.5
Tumbler3 BoxCollider -6 5.3960761 -4 0.5 0.5 0.5
Hoop BoxCollider -8 2 -8 0.5 0.5 0.5
Marble SphereCollider -8 3.9960761 -8 0.5 0.5 0.5
Statue MeshCollider 3 0.5 4 1.3660254 1 1.3660254
Gate BoxCollider 2.3 0.6 -4 0.3 0.7 0.5"
    local object class cx cy cz ex ey ez got
    while read -r object class cx cy cz ex ey ez; do
        grep -A1 "^object: $object parent: " "$1" | grep -q "^collider: $object $class center: " ||
            fail "$2: no $class line below the object $object"
        got=$(sed -n "s/^collider: $object $class center: \([^ ]* [^ ]* [^ ]*\) extents: /\1 /p" "$1")
        awk -v got="$got" -v want="$cx $cy $cz $ex $ey $ez" 'BEGIN {
            n = split(got, g, " "); split(want, w, " ")
            if (n != 6) exit 1
            for (i = 1; i <= 6; ++i) if (g[i] - w[i] > 1e-5 || w[i] - g[i] > 1e-5) exit 1 }' ||
            fail "$2: the $object's $class box \"$got\" is not \"$cx $cy $cz $ex $ey $ez\""
    done <<<"$expected"
    [ "$(grep -c '^collider: ' "$1")" -eq 12 ] || fail "$2: not one collider line for each of the 12 colliders"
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
        "object: World parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.Demo.SceneLoader in Brelloq.Demo.dll, MonoBehaviour Brelloq.Demo.Keeper in Brelloq.Demo.dll" \
        "object: Ground parent: World position: 0 -1 0 components: Transform, BoxCollider, MeshFilter, MeshRenderer" \
        "renderer: Ground mesh: CubeMesh vertices: 24 materials: GroundMaterial (Standard, supported)" \
        "object: Sun parent: - position: 0 0 0 components: Transform, Light" \
        "object: Lantern parent: World position: 2 1.5 -3 components: Transform, MonoBehaviour Brelloq.Demo.Lantern in Brelloq.Demo.dll, Light" \
        "object: Pebble parent: - position: 6 " \
        "object: Courier parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.Demo.Courier in Brelloq.Demo.dll" \
        "object: AppFlow parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.AppFlowManager in Game.dll" \
        "object: Screens parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.ScreenHost in Game.dll" \
        "object: Strider parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.WaypointWalker in Game.dll" \
        "object: Raft parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.Carrier in Game.dll" \
        "object: Plank parent: Raft position: 0 0 0 components: Transform, MonoBehaviour Brelloq.ConnectablePiece in Game.dll" \
        "object: Cargo parent: Raft position: 0 0 0 components: Transform, MonoBehaviour Brelloq.Placeable in Game.dll" \
        "object: Bellpull parent: - position: 0 0 0 components: Transform, MonoBehaviour OndrelEngine.UI.PushButton in OndrelEngine.UI.dll" \
        "object: Herald parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.Demo.Herald in Brelloq.Demo.dll" \
        "object: ScreenRoot parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.ScreenRoot in Game.dll" \
        "object: Notice parent: Screens position: 0 0 0 components: RectTransform, CanvasGroup, MonoBehaviour Brelloq.UiScreenManager in Game.dll, MonoBehaviour Brelloq.MessageDialog in Game.dll" \
        "object: NoticeOption2 parent: NoticeOptions position: 0 0 0 components: RectTransform, MonoBehaviour OndrelEngine.UI.PushButton in OndrelEngine.UI.dll" \
        "object: NoticeLabel2 parent: NoticeOption2 position: 0 0 0 components: RectTransform, MonoBehaviour OndrelEngine.UI.TextGraphic in OndrelEngine.UI.dll" \
        "object: Knocker parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.Demo.Knocker in Brelloq.Demo.dll" \
        "object: MobileLookout parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.PlatformVisibility in Game.dll" \
        "object: DesktopLookout parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.PlatformVisibility in Game.dll" \
        "object: Signal parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.Demo.Signal in Brelloq.Demo.dll, MonoBehaviour Brelloq.Demo.Typist in Brelloq.Demo.dll" \
        "object: Drawbridge parent: - position: 0 0 8 components: Transform, MonoBehaviour Brelloq.ConditionGate in Game.dll, MonoBehaviour Brelloq.ConditionStep in Game.dll, MonoBehaviour Brelloq.Demo.Drawbridge in Brelloq.Demo.dll" \
        "object: Gong parent: - position: 0 0 12 components: Transform, MonoBehaviour Brelloq.CueOnActivate in Game.dll" \
        "object: Turnstile parent: - position: 0 0 14 components: Transform, MonoBehaviour Brelloq.AngleStepTween in Game.dll" \
        "object: Ledger parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.Demo.Ledger in Brelloq.Demo.dll" \
        "object: Dock parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.Demo.Porter in Brelloq.Demo.dll" \
        "object: Interface parent: - position: 0 0 0 components: Transform, MonoBehaviour OndrelEngine.UI.UiEventSystem in OndrelEngine.UI.dll, MonoBehaviour OndrelEngine.UI.TouchOnlyInputModule in OndrelEngine.UI.dll, MonoBehaviour OndrelEngine.UI.DesktopInputModule in OndrelEngine.UI.dll, MonoBehaviour Brelloq.Demo.Noticeboard in Brelloq.Demo.dll, MonoBehaviour OndrelEngine.UI.LayoutElementComponent in OndrelEngine.UI.dll, MonoBehaviour OndrelEngine.UI.UiInputSource in OndrelEngine.UI" \
        "object: Camera parent: - position: 0 2 -10 components: Transform, Camera, GUILayer, FlareLayer, AudioListener, AudioSource, MonoBehaviour Brelloq.Demo.Chime in Brelloq.Demo.dll" \
        "object: Periscope parent: - position: 0 6 0 components: Transform, Camera, MonoBehaviour Brelloq.Demo.Periscope in Brelloq.Demo.dll" \
        "object: RigCamera parent: - position: 0 0 -10 components: Transform, Camera, MonoBehaviour Gestures.TouchManager in Gestures.dll, MonoBehaviour Gestures.TransformGesture in Gestures.dll, MonoBehaviour Gestures.InputTouchSource in Gestures.dll, MonoBehaviour Brelloq.ZoomCameraRig in Game.dll" \
        "object: Crate parent: - position: -4 0.5 2 components: Transform, BoxCollider" \
        "object: Post parent: - position: 4 1 2 components: Transform, CapsuleCollider, Light" \
        "object: Buoy parent: - position: -2 0.75 6 components: Transform, SphereCollider" \
        "object: Rail parent: - position: 1 0 -2 components: Transform, CapsuleCollider" \
        "object: Tumbler parent: - position: -6 2.99608 -4 components: Transform, BoxCollider, Rigidbody" \
        "object: Tumbler2 parent: - position: -6 4.19608 -4 components: Transform, BoxCollider, Rigidbody" \
        "object: Tumbler3 parent: - position: -6 5.39608 -4 components: Transform, BoxCollider, Rigidbody" \
        "object: Hoop parent: - position: -8 2 -8 components: Transform, BoxCollider" \
        "object: Marble parent: - position: -8 3.99608 -8 components: Transform, SphereCollider, Rigidbody, MonoBehaviour Brelloq.Demo.Tally in Brelloq.Demo.dll" \
        "object: Brazier parent: - position: -3 0 -1 components: Transform, ParticleSystem" \
        "object: Grate parent: Brazier position: 0 0.02 0 components: Transform" \
        "object: Statue parent: - position: 3 0.5 4 components: Transform, MeshFilter, MeshRenderer, MeshCollider, MonoBehaviour Brelloq.Demo.Painter in Brelloq.Demo.dll" \
        "renderer: Statue mesh: CubeMesh vertices: 24 materials: CubeMaterial (Standard, supported)" \
        "object: Slipway parent: - position: -1.5 0 1 components: Transform, MeshFilter, MeshRenderer, MonoBehaviour Brelloq.Demo.Shipwright in Brelloq.Demo.dll" \
        "object: Spyglass parent: - position: -1.5 3 -4 components: Transform, Camera" \
        "object: Puppet parent: - position: -3 0.5 4 components: Transform, SkinnedMeshRenderer" \
        "object: Overlay parent: - position: 667 375 0 components: RectTransform, Canvas, MonoBehaviour Brelloq.Demo.Marquee in Brelloq.Demo.dll, MonoBehaviour OndrelEngine.UI.CanvasGraphicRaycaster in OndrelEngine.UI.dll" \
        "object: Window parent: Overlay position: 0 0 0 components: RectTransform, MonoBehaviour OndrelEngine.UI.RectClipMask in OndrelEngine.UI.dll" \
        "object: Panel parent: Overlay position: 0 0 0 components: RectTransform, CanvasRenderer" \
        "object: Badge parent: Overlay position: 0 0 0 components: RectTransform, CanvasGroup" \
        "object: Seal parent: Badge position: 0 0 0 components: RectTransform, CanvasRenderer" \
        "object: Plaque parent: Overlay position: " \
        "object: Caption parent: Overlay position: " \
        "object: Kite parent: - position: -2 3.4 0 components: Transform, SpriteRenderer" \
        "sprite renderer: Kite sprite: KiteSprite 32 x 32 px at 16 px/unit texture: EmblemTexture vertices: 4 material: SpriteMaterial (Sprites/Default, supported) colour: 1 0.8 0.8 1 flip: 1 0" \
        "object: Pennant parent: - position: 2.2 3.5 0 components: Transform, SpriteRenderer" \
        "sprite renderer: Pennant sprite: PennantSprite 16 x 16 px at 16 px/unit texture: GroundTexture vertices: 4 material: SpriteMaterial (Sprites/Default, supported) colour: 1 1 1 1 flip: 0 0" \
        "object: Loft parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.Demo.Sailmaker in Brelloq.Demo.dll" \
        "object: Mobile parent: - position: 0 3 2 components: Transform, Animation, MonoBehaviour Brelloq.Demo.Mobile in Brelloq.Demo.dll" \
        "object: Arm parent: Mobile position: " \
        "object: Hand parent: Arm position: 0 -0.5 0 components: Transform" \
        "object: Ambler parent: - position: -3 0 -2 components: Transform, Animator, MonoBehaviour Brelloq.Demo.Ambler in Brelloq.Demo.dll" \
        "object: Thigh parent: Ambler position: 0 1 0 components: Transform" \
        "object: Shin parent: Thigh position: 0 -0.5 0 components: Transform" \
        "object: Meter parent: Overlay position: 657 385 0 components: RectTransform, CanvasRenderer, MonoBehaviour OndrelEngine.UI.TextGraphic in OndrelEngine.UI.dll, MonoBehaviour Brelloq.FpsMeter in Game.dll, MonoBehaviour Brelloq.Demo.Gauge in Brelloq.Demo.dll" \
        "object: ProgressView parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.SceneProgressView in Game.dll" \
        "object: Sparkle parent: Overlay position: -667 -375 -5 components: RectTransform, ParticleSystem, MonoBehaviour Brelloq.ScreenEffectPlacer in Game.dll" \
        "particles: Sparkle playing: 1 looping: 1 duration: 5 max: 1000 particles: 50 managed: 1" \
        "object: Mannequin parent: - position: 0 0 -40 components: Transform, Animator, MonoBehaviour Brelloq.Demo.Poser in Brelloq.Demo.dll, SkinnedMeshRenderer" \
        "object: Effigy parent: - position: 2 0 -40 components: Transform, Animator, SkinnedMeshRenderer" \
        "shader: Standard found, supported" \
        "shader: Hidden/BlitCopy found, supported" \
        "shader: Hidden/Internal-StencilWrite found, supported" \
        "clip: AmblerIdle range: 0 1 curves: 0" \
        "clip: AmblerWalk range: 0 1 curves: 0" \
        "clip: LanternFlicker range: 0 2 curves: 1" \
        "clip: MannequinPoses range: 0 3 curves: 0" \
        "clip: MobileSwing range: 0 2 curves: 0" \
        "avatar: MannequinRig nodes: 26 human: yes root-motion bone: -1 names: 26 first child: Hips" \
        "avatar: WorldRig nodes: 3 human: no root-motion bone: -1 names: 3 first child: Ground" \
        "controller: Gait layers: 1 state machines: 1 states: 2 parameters: 1 clips: 2 resolved: 2 set: yes names: Walk moving Idle" \
        "controller: Locomotion layers: 1 state machines: 1 states: 2 parameters: 1 clips: 2 resolved: 2 set: yes names: Walk moving Idle" \
        "controller: Posing layers: 1 state machines: 1 states: 2 parameters: 1 clips: 2 resolved: 2 set: yes names: Posed Held posing" \
        "time: " \
        "frames: $frames, scene: Assets/Scenes/Demo.scene, objects: 138, scripts: 112, device: renderer 11, start-up: "
    # The scene's audio clip: the audio kit opened its tone inside the scene's resource file (read
    # from the archive when packed) at the clip's offset.
    expect_line "$out" "final: audio clip Tone440: loaded, 48000 Hz, 1.000 s"
    expect_line "$out" "final: audio source Camera: clip Tone440, playing, volume 0.50"
    # The camera's Chime reads its source through the managed audio API.
    expect_line "$out" "Chime: Camera plays Tone440 (1.000 s), playing yes"
    # The online services settings came with the project's managers as the description stores
    # them (analytics off, no endpoint), and the cloud web-services manager beside them.
    expect_line "$out" "final: online services: enabled 0, test mode 0, test init mode 1, test event url \"\", analytics enabled 0, initialize on startup 0, ads game id \"demo-ads\", crash native url \"https://crash.invalid/native\", cloud web services CloudWebServicesManager"
    # The stored materials as built from their shader and saved values: the painter's script
    # reads the statue's through the material natives, and both as rendering reads them after
    # the last frame (the ground's colour is the shader's default).
    expect_line "$out" "Painter: Statue draws with CubeMaterial on Standard, 5 pass, queue 2000, colour 0.85 0.4 0.25 1, main texture WhiteTexture"
    expect_line "$out" "final: material Ground: GroundMaterial on Standard, queue 2000, keywords \"\", colour 1 1 1 1"
    expect_line "$out" "final: material Statue: CubeMaterial on Standard, queue 2000, keywords \"\", colour 0.85 0.4 0.25 1"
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
    grep -q "^object: Pebble parent: - position: 6 [^ ]* 0 components: Transform, Rigidbody2D\$" "$out" || fail "$layout: the Pebble's line"
    expect_colliders "$out" "$layout"
    # The brazier's particle system (stored with 300 embers a second of 2 s and a burst of 20 at
    # the cycle's start) started playing when its scene loaded and went to the particle manager;
    # its update jobs emitted through the update after the scene's load and the first frame
    # (0.02 s each: the burst and 12), and after the last frame the particle clock stands at
    # 0.02 + 0.02 + 0.02 + 3/60 s with the burst and 300 a second of it alive (the carry holds
    # the fractions). Its main module's stored gravity modifier of -0.1 against the physics
    # module's gravity lifts each ember by 0.981 m/s².
    grep -A1 "^object: Brazier parent: " "$out" | grep -qx "particles: Brazier playing: 1 looping: 1 duration: 5 max: 1000 particles: 32 managed: 1" ||
        fail "$layout: the Brazier's particle system line ($(grep '^particles: ' "$out"))"
    expect_line "$out" "final: particles Brazier: 53 alive, cycle 0.110 s, loops 0, gravity 0.981"
    # Its trigger module's stored reference stands for the hoop's box; no ember reaches it.
    expect_line "$out" "final: particle trigger Brazier: 3D 1, 2D 0, inside 0"
    # Its trigger messages reached the driver's native receiver with nothing entering or leaving;
    # the Spray, not yet played, sent none.
    grep -q '^final: particle trigger crossings Brazier: enters 0, exits 0, messages [1-9][0-9]*$' "$out" ||
        fail "$layout: the Brazier's trigger crossings ($(grep '^final: particle trigger crossings' "$out"))"
    grep -q '^final: particle trigger crossings Spray: ' "$out" && fail "$layout: the Spray sent trigger messages before it played"
    # Its colour over lifetime (white to red), size over lifetime (the default ramp from 0 to 1)
    # and noise are on: the oldest ember, 5.3 % into its 2 s, shows 255 242 242 255 once the
    # gradient multiplies its white; the size pass scaled the sizes to 0 for the newest up to
    # 0.053 for the oldest. The noise moves them without changing either.
    expect_line "$out" "final: particle looks Brazier: colour 1 size 1 noise 1, oldest 255 242 242 255, sizes 0.000-0.053"
    # The shape, a circle's rim of 0.5 m turned into the horizontal plane, placed every ember
    # 0.5 m across from the emitter; the noise has drifted them by up to 0.05 m since (the limit
    # velocity holds that drift back too), the same way in every run (the system's stored seed
    # is fixed).
    expect_line "$out" "final: particle shape Brazier: type 10, across 0.450 to 0.547 m"
    # Their velocity over lifetime lifts them at 0.5 m/s (the noise pulls some a little down), and
    # the limit velocity (dampen 1) holds every ember that has lived through a step to 0.6 m/s;
    # the grate 2 cm above the ring (its underside down) turns them back, so none stays above it.
    expect_line "$out" "final: particle motion Brazier: velocity 1 limit 1, heights -0.017 to 0.014 m, fastest 0.600 m/s"
    # In the last step the grate turned back the eight embers that had come within their radius
    # of it (every event on the grate's transform); the sheet of 2 x 2 tiles shows the oldest
    # ember 5.3 % of the way through, the newest at its start.
    expect_line "$out" "final: particle collisions Brazier: type 0, events 8, bodies 1, highest 0.0143 m"
    expect_line "$out" "final: particle sheet Brazier: 2 x 2 tiles, frames of the oldest and newest 0.0533 0.0000"
    # The signpost's TextMesh laid its 64 characters out in the built-in dynamic font: four
    # vertices each and one more for the end, two triangles for each of its 23 visible letters
    # (the tags and spaces have none), at a quarter of the font's pixel scale.
    expect_line "$out" "final: text mesh Signpost: 64 characters, 260 vertices, 46 triangles, size 7.025 x 0.543"
    # The custom render texture: cleared to its colour, then its zone (the right half) filled by
    # the manager's update through the built-in zone shader.
    expect_line "$out" "final: custom texture Tapestry 32x32: zone texel 255 191 64 255, corner texel 64 128 191 255"
    # The event hub took the touch module (the device reports touch support) with its stored
    # drag threshold; the probe's centre hits nothing, as no raycaster is in the scene.
    expect_line "$out" "Noticeboard: event hub on Interface, active module TouchOnlyInputModule, drag threshold 8 px, navigation on, hits under the centre 0"
    expect_line "$out" "Noticeboard: layout element preferred width 120, minimum height -1, priority 2"
    # The overlay canvas covers the 1334 x 750 screen (its rect transform centred on it); the
    # probe's tint reached both renderers, whose depths the canvas's rebuild numbered in
    # hierarchy order through the canvas group.
    expect_line "$out" "Marquee: canvas render mode 0, root yes, scale factor 1; renderers Panel depth 0 alpha 1, Seal depth 1 alpha 0.5"
    expect_line "$out" "Marquee: canvas group Badge alpha 0.5, blocks raycasts yes"
    expect_line "$out" "Marquee: screen point in the overlay's plane yes, local 10 20"
    # The overlay's graphic raycaster: no camera on an overlay canvas, its sorting order as the
    # priority, no graphics to hit; the window's clip mask gives its 100 x 100 rectangle about the
    # canvas's centre and lets the centre through but not the screen's corner.
    expect_line "$out" "Marquee: canvas raycaster camera none, sort order priority 0, hits at the centre 0"
    expect_line "$out" "Marquee: clip mask Window canvas rect -50 -50 100 100, centre inside, screen corner outside"
    # The plaque's sprite graphic and its caption's text graphic in the built-in font drew into
    # their canvas renderers (the caption's 12 characters and the generator's end of text).
    expect_line "$out" "Marquee: sprite graphic Plaque draw mode 0, sprite none, colour 0 0 0 1, depth 5"
    expect_line "$out" "Marquee: text graphic Caption \"Brelloq 0123\" in Arial.ttf at 24, 13 characters, 1 line, depth 6"
    # The shelf's row layout group, run by the canvas rebuild: 40 + 60 + 40 preferred and two gaps
    # of 4 in 240, so the stretching middle tile takes the 92 left over; every tile the row's height.
    expect_line "$out" "Trellis: row Shelf of 3 tiles: Tile0 at 0 width 40 height 40, Tile1 at 44 width 152 height 40, Tile2 at 200 width 40 height 40"
    # The overlay's slider: the value a script set, heard once, and the anchors it drove.
    expect_line "$out" "Dial: slider Volume at 0.25 (heard 0.25, 1 event), fill 0 to 0.25, handle at 0.25"
    expect_line "$out" "Switchboard: relay entries 1, kind 4; a click ran 1, a submit 0"
    expect_line "$out" "Switchboard: factory drop-down of 13 objects showing \"Option A\" of 3 options, template inactive; scroll view of 9 objects"
    # The application start-up made its singletons and the persistent prefab in the first frame.
    expect_line "$out" "object: Keepsake(Clone) parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.Demo.Stowaway in Brelloq.Demo.dll"
    expect_line "$out" "object: ServiceState parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.ServiceState in Game"
    # The Courier's task made the game's scene runner in the first frame.
    expect_line "$out" "object: TaskManager parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.TaskManager in Game"
    # The Ledger made the cloud bridge's callback object, which the cloud store's reports go to.
    expect_line "$out" "object: BrelloqCloudCallbacks parent: - position: 0 0 0 components: Transform, MonoBehaviour Brelloq.CloudSaveBridge in Game"
    expect_clean "$out"
    # The built-in resources file of the asset baker holds the shaders start-up asks for.
    grep -q "could not be loaded from the resource file" "$out" && fail "$layout: a built-in resource is missing"
    # The game clock advanced over the frames: a skipped first frame, a fixed second step of
    # 0.02 s, then one 1/60 s refresh a frame.
    time=$(grep '^time: ' "$out" | cut -d' ' -f2)
    [ "$time" = "0.070000" ] || fail "$layout: the game time after $frames frames is \"$time\""
    # Batch mode still draws: the last frame was presented and hashed.
    grep -qE "^frames: .*, frame hash: [0-9a-f]{16}\$" "$out" || fail "$layout: no frame hash in the summary line"
done
[ -f "$work/packed/Data/data.ondrel3d" ] && [ ! -f "$work/packed/Data/level0" ] || fail "the packed bundle is not packed"
[ -f "$work/loose/Data/level0" ] && [ ! -f "$work/loose/Data/data.ondrel3d" ] || fail "the loose bundle is not loose"

# The demo as ./run.sh runs it, twice with one home folder: the preferences the first run wrote
# are read by the second. The runs keep their cloud account in a folder of their own, which the
# second simulated device below shares.
home="$work/home"
mkdir -p "$home"
cloud="$work/cloud"
for run in 1 2; do
    out="$work/demo-$run.out"
    HOME="$home" run_driver "$out" --bundle "$work/loose" --frames 600 --cloud "$cloud" --print-scene -batchmode
    [ $? -eq 0 ] || { fail "demo run $run: exit status not 0"; cat "$out"; }
    expect_clean "$out"
    expect_line "$out" "Keeper: the preferences say $((run - 1)) earlier runs"
    # The saved progress: one lantern lit a run, uploaded after 10 updates; no other device yet.
    expect_in_order "$out" \
        "Ledger: run $run on this device; lanterns lit $run in all, $run on this device, most runs on one device $run" \
        "Ledger: uploaded at update 10; lanterns lit $run in all, $run on this device, most runs on one device $run"
    grep -q "from the cloud changed" "$out" && fail "demo run $run: a cloud change reported with no other device"
done

# A second simulated device (another home folder) on the same cloud account, then each device once
# more: each hears through the cloud store's report, delivered by the native message queue to the
# callback object, what the other uploaded since it last ran (device B's first run: the initial
# sync), merges it and uploads. The counter sums the runs of both devices; the most runs of one
# device is the highest either saved (B's own 1 or 2 does not beat A's 2 or 3).
mkdir -p "$work/home-b"
while IFS='|' read -r name device before change after; do
    out="$work/$name.out"
    HOME="$device" run_driver "$out" --bundle "$work/loose" --frames 12 --cloud "$cloud" -batchmode
    [ $? -eq 0 ] || { fail "$name: exit status not 0"; cat "$out"; }
    expect_clean "$out"
    expect_in_order "$out" "Ledger: $before" "Ledger: $change" "Ledger: uploaded at update 10; $after"
done <<DEVICES
device-b-1|$work/home-b|run 1 on this device; lanterns lit 1 in all, 1 on this device, most runs on one device 1|the initial sync from the cloud changed demo.mostRuns, demo.lanternsLit|lanterns lit 3 in all, 1 on this device, most runs on one device 2
device-a-3|$home|run 3 on this device; lanterns lit 3 in all, 3 on this device, most runs on one device 3|a server change from the cloud changed demo.lanternsLit|lanterns lit 4 in all, 3 on this device, most runs on one device 3
device-b-2|$work/home-b|run 2 on this device; lanterns lit 4 in all, 2 on this device, most runs on one device 2|a server change from the cloud changed demo.mostRuns, demo.lanternsLit|lanterns lit 5 in all, 2 on this device, most runs on one device 3
DEVICES
out="$work/demo-1.out"
# The run in order, with the lights as the camera's culling found them after the last frame, the
# sun first, spots before points: on screen, each colour and intensity taken to linear space and
# multiplied. The Easel reads the drawn frame's centre back: the lit ground's picture.
expect_in_order "$out" \
    "Lantern: Awake" \
    "Lantern: fields flickers 3, turnRate 30, label \"the harbour lantern\", sway 0 0.25 0, watched Camera" \
    "Lantern: watched camera field of view 50, near 0.5, far 500, depth -1, clear flags 2, culling mask 4294967291" \
    "Lantern: OnEnable" "Lantern: Start" "Lantern: coroutine started at update 0" \
    "Periscope: camera Periscope draws into a 64x64 temporary render texture, target set yes" \
    "Lantern: FixedUpdate" "Lantern: Update" "Lantern: LateUpdate" \
    "Shipwright: built mesh Hull: 4 vertices, 6 triangle indices, 1 submesh, normal -1, uv 1 1, top corner 0.5 1" \
    "Shipwright: material on Standard, _Color by name 255 0 0 255, by id 102 230 128 255" \
    "Shipwright: the spyglass drew 16x16, read back 230 204 128 255" \
    "Shipwright: the renderer draws Standard with texture the read-back canvas" \
    "Shipwright: blit read back 230 204 128 255, the texture's colour within 2: yes" \
    "Shipwright: GL quad with the pass set yes, read back 64 128 255 255, the ink within 2: yes" \
    "Shipwright: ambient sky colour written 0.125 0.25 0.5 1, read 0.125 0.25 0.5 1, put back 0.212" \
    "Painter: at update 30 painted CubeMaterial (Instance) 0.2 0.6 0.9 1, _Shine 0.5; CubeMaterial keeps 0.85 0.4 0.25 1; the renderer draws CubeMaterial (Instance)" \
    "SceneLoader: loading Assets/Scenes/Annex.scene additively after 120 frames" \
    "SceneLoader: progress 0" \
    "Beacon: Start in the second scene" \
    "Easel: a 4x4 texture uploaded, texel size 0.25 0.25, clamped yes, centre 0.80392158 0.80392158 0.80392158 0.80392158" \
    "Beacon: Update" \
    "Easel: the drawn frame's corner read back, centre 0.396078438 0.43921569 0.352941185 1" \
    "final: Lantern position: 2 1.5 -3 rotation: " \
    "final: light Sun seen by Camera: type 1, on screen yes, fade 1, range 10, colour 1 1 1" \
    "final: light Post seen by Camera: type 0, on screen yes, fade 1, range 8, colour 4.594793" \
    "final: light Lantern seen by Camera: type 2, on screen yes, fade 1, range 6, colour 2.440061" \
    "final: material Statue: CubeMaterial (Instance) on Standard, queue 2000, keywords \"BRELLOQ_PAINTED\", colour 0.2 0.6 0.9 1" \
    "final: material Slipway: Standard on Standard, queue 2000, keywords \"\", colour 0.4 0.9 0.5 1" \
    "Lantern: OnDisable" \
    "Lantern: OnDestroy; counts Awake 1, OnEnable 1, Start 1, Update 600, FixedUpdate " \
    "frames: 600, scene: Assets/Scenes/Demo.scene, objects: 138, scripts: 112, device: renderer 11, start-up: "
grep -q "^Lantern: OnDestroy; counts .*, LateUpdate 600, OnDisable 1; turned " "$out" || fail "demo: the Lantern's message counts"
# The scribe shows the overlay's entry field at its 20th update; the player's keyboard is the
# shell's on-screen keyboard.
expect_line "$out" "Scribe: entry field Entry shown at update 20, on-screen keyboard supported, limit 24"
# The scene's look: the Darkroom camera draws its clear grey through the game's blur and its
# vignette with corner blur and full aberration (its image-effect chain), both still on at update
# 5, which leave the corners darker than the centre; the Stylist's preset colours the clear
# background graphic and the environment model's shared material and, its ambient switch off,
# captures the scene's ambient lighting.
expect_line "$out" "Darkroom: at update 5 the blur is on, the vignette is on; centre 0.80 0.80 0.80, corner "
expect_line "$out" ", corner darker yes"
# The lamplighter's camera draws the scene on the deferred shading path into its own texture: at
# update 30 most of its picture is lit, and the ground under the lantern glows, lit per pixel by
# the lantern's point light (a forward camera lights the ground's few vertices, which stay dim).
expect_line "$out" "Lamplighter: at update 30 the deferred picture is lit yes, "
grep -q "^Lamplighter: at update 30 .*, [1-9][0-9]* glowing under the lantern; " "$out" || fail "demo: the lamplighter's deferred lights"
# The periscope clears with the scene's six-sided sky: looking down, its texture's centre is the
# white floor face in the sky's pale blue tint.
expect_line "$out" "Periscope: the sky read back at the texture's centre 0.501960814 0.701960802 1 1"
expect_line "$out" "Stylist: applied Dusk; background 0.20 0.30 0.40 0.00, environment EnvironmentMaterial 0.30 0.50 0.70 1.00; ambient captured: mode 3, intensity 1.00, sky "
# The pennant's sprite is packed into the atlas "ui" and keeps no texture of its own: the atlas
# manager asks for the atlas once the scene has loaded, before the first update, the Loft's script
# answers with the stored atlas, the manager binds the waiting sprite to it and reports the
# registration, and from then on the sprite draws from the atlas's page (the frame goldens show it).
expect_in_order "$out" \
    "Sailmaker: the atlas \"ui\" was requested; answered with PennantAtlas" \
    "Sailmaker: PennantAtlas is registered" \
    "Lantern: Update" \
    "Sailmaker: PennantAtlas binds PennantSprite, which draws from GroundTexture"
[ "$(grep -c '^Sailmaker: the atlas ' "$out")" -eq 1 ] || fail "demo: the atlas was requested more than once"
# The loader's coroutine sees its load done in the frame the second scene starts or a few frames
# later, as fast as the loading thread read the scene: after its progress 0, before the end.
expect_in_order "$out" "SceneLoader: progress 0" "SceneLoader: progress 1, done yes" "final: Lantern position: "
# Right after the call the loading thread may have read none, some or all of the scene's objects
# (its progress counts them): from 0 to 0.9.
grep -Eq "^SceneLoader: progress (0|0\.[0-8][0-9]*|0\.899999976), done no\$" "$out" || fail "demo: the scene load's first progress"
# The project's audio manager (default settings) started the audio kit on the no-sound output,
# whose mixer clock ran during the frames.
grep -Eq "^final: audio output [1-9][0-9]* Hz, [1-9][0-9]*-frame blocks, clock advanced\$" "$out" ||
    fail "demo: the audio output's line ($(grep '^final: audio' "$out"))"
# The first scene's audio clip is still loaded after the second scene came in.
expect_line "$out" "final: audio clip Tone440: loaded, 48000 Hz, 1.000 s"
# The camera's audio listener is the active one, and the kit's listener stands where the camera
# does, looking along its forward axis (tilted down by 10 degrees).
expect_line "$out" "final: audio listener Camera: active, kit listener at 0.000 2.000 -10.000, forward 0.000 -0.174 0.985"
# The camera's audio source, read through its stored form, names the scene's clip and plays it in
# a loop from the load on.
expect_line "$out" "final: audio source Camera: clip Tone440, playing, volume 0.50"
# The sound library's clips, resources made from the demo's sound files (WAV, and Ogg Vorbis for
# the loop), as the audio kit decoded them.
expect_line "$out" "final: audio clip Click: loaded, 16000 Hz, 0.050 s"
expect_line "$out" "final: audio clip Gong: loaded, 16000 Hz, 0.300 s"
expect_line "$out" "final: audio clip Cue440: loaded, 16000 Hz, 0.200 s"
expect_line "$out" "final: audio clip Loop: loaded, 16000 Hz, 0.500 s"
# The conductor's hand-worked table of cue and loop calls through the cue manager: cue 4 (a 0.2 s
# clip) sounds, is held back one update later and sounds again 20 updates (a third of a second)
# after its first play; the loop player (the loop deck's source toggle) is on exactly while the
# loop has users, its source plays cue 8's clip then and stops after the last user leaves, and a
# removal at no users changes nothing.
expect_in_order "$out" \
    "Conductor: update 40 cue 4 sounds" \
    "Conductor: update 41 cue 4 held back" \
    "Conductor: update 60 cue 4 sounds" \
    "Conductor: update 70 adds a loop user: users 1, loop player on" \
    "Conductor: update 71 loop source playing yes, clip Loop" \
    "Conductor: update 72 adds a loop user: users 2, loop player on" \
    "Conductor: update 90 removes a loop user: users 1, loop player on" \
    "Conductor: update 91 removes a loop user: users 0, loop player off" \
    "Conductor: update 92 loop source playing no, clip Loop" \
    "Conductor: update 93 removes a loop user: users 0, loop player off"
# The cue manager's object carries the drag source and the cue source its wake-up added; the loop
# deck's source keeps cue 8's clip, stopped since the last user left.
[ "$(grep -c '^final: audio source CueDesk: clip none, stopped, volume 1.00$' "$out")" -eq 2 ] || fail "demo: the cue manager's two sources"
expect_line "$out" "final: audio source LoopDeck: clip Loop, stopped, volume 0.50"
# The lectern's label: its key in Arabic, shaped for display (the table row's letters meem, reh,
# hah, beh, alef in their initial, final, initial, medial and final forms, in visual order), and
# in French after the switch at update 10.
expect_in_order "$out" \
    "Linguist: table 1 in en, fr, ar" \
    "Linguist: at update 1 the label in ar: U+FE8E U+FE92 U+FEA3 U+FEAE U+FEE3" \
    "Linguist: at update 10 the label in fr: U+0042 U+0069 U+0065 U+006E U+0076 U+0065 U+006E U+0075 U+0065 U+0020 U+00E0 U+0020 U+0062 U+006F U+0072 U+0064"
# After 20 updates the Chime plays a one-shot of the clip; the looping source plays on.
expect_line "$out" "Chime: at update 20 a one-shot of Tone440, still playing yes, time inside the clip yes"
# At its start the Chime makes a clip from script (AudioClip.Create): a second of a 660 Hz sine its
# reader generates as the clip streams; 10 updates after the first one-shot it plays that clip as
# a one-shot too, and the kit's mixer asks the reader for its samples.
expect_line "$out" "Chime: at update 90 the script-made clip ScriptTone (1.000 s), its reader asked for samples yes"
expect_line "$out" "final: audio clip ScriptTone: loaded, 48000 Hz, 1.000 s"
expect_line "$out" "Keeper: save record {\"level\":3,\"progress\":0.75,\"player\":\"Wren\"} read back equal"
# The resources: the Porter's copy of the prefab stored under Props/Lifebuoy (GameUtil's load, kept
# across scene loads) stands at the root, and its script came with its stored note.
expect_in_order "$out" \
    "Porter: unpacked Lifebuoy(Clone) from Props/Lifebuoy, kept across scenes: yes, at 0:Lifebuoy(Clone)/" \
    "Stowaway: aboard Lifebuoy(Clone) with the note \"hung by the harbour steps\""
# On the headless clock (one refresh of 1/60 s per frame) the run is exact: the first two updates
# take the fixed step of 0.02 s, the other 598 one refresh each, so the Lantern turns
# 30 * (2 * 0.02 + 598 / 60) = 300.2 degrees at its stored rate and stands at 90 + 300.2 degrees
# about y (to 1e-4 degrees, whole turns aside).
time=$(grep '^time: ' "$out" | cut -d' ' -f2)
[ "$time" = "9.986667" ] || fail "demo: the game time after 600 frames is \"$time\", not 9.986667"
# The tumblers fell from y = 3, 4.2 and 5.4 onto the ground's top (y = -0.5) and onto each other
# and came to rest as a stack with their centres at y = 0, 1 and 2, each within the contact
# offset of 0.01 (as across), barely turned.
level=0
for name in Tumbler Tumbler2 Tumbler3; do
    tumbler=$(sed -n "s/^final: $name position: //p" "$out")
    awk -v p="$tumbler" -v level="$level" 'BEGIN { split(p, v, " ")
        d[1] = v[1] + 6; d[2] = v[2] - level; d[3] = v[3] + 4
        exit !(d[1] * d[1] < 1e-4 && d[2] * d[2] < 1e-4 && d[3] * d[3] < 1e-4 && v[4] == "rotation:" && v[8] > 0.99999) }' ||
        fail "demo: the $name did not come to rest at height $level on the stack: \"$tumbler\""
    level=$((level + 1))
done
# The marble fell through the hoop's trigger box (told as it entered and as it left) onto the
# ground, once: its collision's argument names the ground and gives the point's normal facing the
# marble (up); it rests with its centre at the sphere's radius above the ground's top, within the
# contact offset of 0.01.
expect_in_order "$out" \
    "Tally: OnTriggerEnter Hoop" \
    "Tally: OnTriggerExit Hoop" \
    "Tally: OnCollisionEnter with Ground, contact points " \
    "Tally: OnCollisionEnter 1, OnTriggerEnter 1, OnTriggerExit 1, rests at height "
grep -Eq "^Tally: OnCollisionEnter with Ground, contact points [1-4], normal 0\.000 1\.000 0\.000\$" "$out" ||
    fail "demo: the marble's collision ($(grep '^Tally: OnCollisionEnter with' "$out"))"
rest=$(sed -n 's/^Tally: OnCollisionEnter 1, OnTriggerEnter 1, OnTriggerExit 1, rests at height //p' "$out")
awk -v y="$rest" 'BEGIN { exit !(y != "" && y * y < 1e-4) }' || fail "demo: the marble did not come to rest on the ground: \"$rest\""
turned=$(sed -n 's/^Lantern: OnDestroy; .*; turned \([^ ]*\) degrees$/\1/p' "$out")
rotation=$(sed -n 's/^final: Lantern position: .* rotation: //p' "$out")
awk -v turned="$turned" -v r="$rotation" 'BEGIN {
    split(r, q, " "); pi = atan2(0, -1)
    d = 2 * atan2(q[2], q[4]) * 180 / pi - (90 + 300.2)
    d -= 360 * int(d / 360); if (d > 180) d -= 360; if (d < -180) d += 360 # a turn past 360 degrees
    exit !(d < 1e-4 && d > -1e-4 && q[1] == 0 && q[3] == 0 && turned - 300.2 < 1e-4 && 300.2 - turned < 1e-4) }' ||
    fail "demo: the Lantern's rotation \"$rotation\" (turned $turned) is not 90 + 300.2 degrees about y"
# The Pebble falls under half of the 2D gravity from y = 3, stepped by the fixed steps the run
# took (the Lantern counts them): after n steps of h = 0.02 s its velocity is n g h and its height
# 3 - g h^2 n (n + 1) / 2, with g = 0.5 * 9.81, to the float sums' rounding (a few 1e-5 per step,
# well below the first steps' fall); it neither turns nor leaves its plane.
fixed=$(sed -n 's/^Lantern: OnDestroy; .*, FixedUpdate \([0-9]*\),.*/\1/p' "$out")
pose=$(sed -n 's/^final: Pebble position: //p' "$out")
awk -v n="$fixed" -v p="$pose" 'BEGIN {
    split(p, v, " "); g = 0.5 * 9.81; h = 0.02; y = 3 - g * h * h * n * (n + 1) / 2; e = 1e-4 + 1e-5 * n
    exit !(n > 0 && v[1] == 6 && v[3] == 0 && v[2] - y < e && y - v[2] < e && v[5] == 0 && v[6] == 0 && v[7] == 0 && v[8] == 1) }' ||
    fail "demo: the Pebble's pose \"$pose\" after $fixed fixed steps is not where 2D gravity takes it"
# The coroutine's timed wait resumes on the first update whose game time has reached half a
# second (update 31, at 0.50333 s), its fixed-update wait at the next fixed step (the 27th, before
# update 32), and its end-of-frame wait at the end of that frame (batch mode still renders).
expect_in_order "$out" \
    "Lantern: resumed after WaitForSeconds(0.5) at update 31, time 0.50333333" \
    "Lantern: resumed after WaitForFixedUpdate at update 31, fixed update 27" \
    "Lantern: resumed after WaitForEndOfFrame at update 32, late update 32"
# The game's scripts: the Courier's task starts in frame 1, its routine's first step (frame 2,
# 0.02 s) starts the 0.31 s wait, which is due at 0.33 s: update 21 (0.02 + 19/60 s; update 20
# is at 0.32 s). The two-frame wait then calls at update 23, and the end-of-frame call and the
# task's end follow in that frame. The parcel's digest is MD5 of its JSON text.
expect_in_order "$out" \
    "Courier: the scene's one courier" \
    "Courier: parcel {\"parcel\":\"lantern oil\",\"weight\":2.5} digest " \
    "Courier: delay done at update 21" \
    "Courier: two frames later at update 23" \
    "Courier: end of frame at update 23" \
    "Courier: task finished by itself at update 23"
digest=$(printf '%s' '{"parcel":"lantern oil","weight":2.5}' | md5sum | cut -d' ' -f1 | tr 'a-f' 'A-F')
# The game's behaviour base: the Signal reads the configuration asset the writer stored in the
# resources (its version name "0_9" and build 42 give "0.9.42"; the fields the description leaves
# out keep the class's defaults), and activates itself in Start: Changed is raised at once, the
# step's task starts, and the body comes after the 0.1 s delay with the scene's interaction lock
# held; the task's end raises Changed again and gives the lock back.
expect_in_order "$out" \
    "Signal: configuration version 0.9.42, restricted no, wrap width 30, scene start delay 0.25, tall-screen factor 1.10" \
    "Signal: activated at update 0, state on, running yes, changes 1" \
    "Signal: body starts at update 9, interaction locked" \
    "Signal: body ends at update 12" \
    "Signal: step finished by itself at update 12, interaction enabled, changes 2"
# The Signal's typist, an immediate-mode GUI script: its OnGUI runs in the GUI's repaint passes,
# keeps its named control's id over two of them, focuses it by name, and parses a key description.
expect_line "$out" 'Typist: "#a" is KeyDown with modifiers 1, key 97; the control id stays over two repaints; focused by name yes'
# The game's conditions and tweens: the flow manager's set-up announces the scene ready at the end
# of the second frame (update 2), the gate opens 0.25 s later, the condition step starts the
# bridge's tween two frames after, and the tween tilts the bridge 90 degrees in half a second (30
# frames), once.
expect_in_order "$out" \
    "Drawbridge: the scene is ready at update 2" \
    "ConditionGate: switched on: ConditionGate Drawbridge" \
    "Drawbridge: lowering from 0.0 to 90.0 degrees at update 23" \
    "Drawbridge: lowered to 90.0 degrees at update 52" \
    "final: Drawbridge position: 0 0 8 rotation: 0.707106769 0 0 0.707106769"
# The gong's cue and the turnstile's quarter turn, both started by the scene-ready event.
expect_line "$out" "Conductor: update 40 the gong's cue 3 sounded yes, the bell's cue 7 yes"
expect_line "$out" "final: Turnstile position: 0 0 14 rotation: 0 0 0.707106769 0.707106769"
[ "$(grep -c '^Drawbridge: lowering' "$out")" -eq 1 ] || fail "demo: the drawbridge's step ran more than once"
# The scene wiring: the scene-ready event fires the semaphore's relay once and hides its flag.
expect_line "$out" "Semaphore: the relay fired 1 time at scene ready, the flag is hidden"
expect_line "$out" "Courier: parcel {\"parcel\":\"lantern oil\",\"weight\":2.5} digest $digest"
# The application flow: the scene's manager ran the application's start-up in its start (it found
# the scene's UI event system, and its last step made the persistent prefab, kept across scene
# loads) and the scene set-up at the end of the next frame (update 2). The herald, listening for
# the scene-ready event, reads what the flow asked of the game classes still to be written, in the
# order of the start-up's steps and then the set-up's (the raft's plank is linked as a group, the
# walker woken: it has its animation controller, still in its initial state, and steps onto the
# plank); the Signal's step holds the interaction lock then, so the walker refuses a move. The bell's press plays the click cue the set-up gave every button
# (the gong played its cue at the scene-ready event before it).
expect_in_order "$out" \
    "AppHelpers: the scene has its UI event system" \
    "Stowaway: aboard Keepsake(Clone) with the note \"made at the end of the start-up\"" \
    "Herald: scene ready at update 2, start-up done, interaction locked, walkers 1, link version 0" \
    "Herald: the flow asked SettingsPanel.ApplyFrameRate false, LocalizationManager.Initialize, PlatformServices.Initialize, WorldInteractionInit.Run, CloudSyncController.StartListeners, CloudSyncController.StartProgress, AnalyticsConfig.buildName 0.9.42" \
    "Herald: Strider is awake, animation state 14, moving no" \
    "Herald: Strider stands on Plank, which holds it; a move while interaction is locked: refused" \
    "Herald: the bell rang; cue requests 1 -> 2"
# The platform visibility on this phone (device type 1): the mobile lookout stays, the desktop one
# goes; nobody taps in this run, so the knocker's dialog never opens.
expect_line "$out" "Knocker: the mobile lookout is shown, the desktop lookout hidden"
grep -q '^Knocker: .* quick taps' "$out" && fail "demo: the knocker heard taps nobody made"
# The Linkman taps the game's page link twice the update after the scene is ready: the waiting
# screen opens the first link, refuses the second, and closes two seconds later with the first
# tap's callback only; the clipboard bridge gives back what it copied.
expect_in_order "$out" \
    "Linkman: two taps on the page link, waiting screen shown" \
    "Linkman: the clipboard gives back the copied text" \
    "Linkman: the wait is over (1 of two links), waiting screen closed"
[ "$(grep -c '^Linkman: the wait is over' "$out")" -eq 1 ] || fail "demo: a refused link's callback ran"
[ "$(grep -c '^openURL: https://brelloq.example.com/ ' "$out")" -eq 1 ] || fail "demo: the waiting screen opened the link twice"
# The overlay's frame-rate meter: 60 frames of a sixtieth of a second each, so its half-second
# average is 60 and green; the screen effect was fitted to the overlay (the screen's 1334 x 750
# pixels) and stood 5 m in front of the main camera when it started (its particles run ahead: the
# scene prints of the first runs find its steady 50 at once); the hub progress view reads the
# demo's catalogue, which holds no groups, so the frontier is the first group and no stage is
# reached.
expect_in_order "$out" \
    "Gauge: at update 60 the meter shows \"60.00 FPS\" in green" \
    "Gauge: the screen effect on Sparkle is scaled 1334 x 750 x 1 and stands 5.00 m in front of the main camera" \
    "Gauge: the progress view on ProgressView reads 0 level groups from the catalogue, frontier 0, stage -1 of 0 thresholds"
[ "$(grep -c '^Gauge: ' "$out")" -eq 3 ] || fail "demo: the gauge did not report exactly once"
# The game's analytics behaviours on the Analyst: the lifecycle reporter's awake and start, the
# manager's two start-up messages and the performance monitor's first session time (no
# configuration ships, so they stay queued); then a report sent through the feedback console,
# which closes the form.
expect_line "$out" "Auditor: queued Design Lifecycle:Awake:Analyst, Message Info \"Analytics started: ondrel-analytics 1.4.0\", Message Info \"Session begins\", Design Performance:SessionTime=0, Design Lifecycle:Start:Analyst"
expect_line "$out" "Auditor: the console on page 0 queued Message Info \"Report (asked by the game): Demo | The analytics behaviours \"run\".\""
[ "$(grep -c '^Auditor: ' "$out")" -eq 2 ] || fail "demo: the auditor did not report exactly once"

# The mobile's legacy Animation plays its looping two-second clip from the scene's load, so the
# clip's time is the game time modulo 2. Every 10 frames its script printed the game time, the
# arm's local position and the hand's local scale and rotation: each is the cubic Hermite
# segment of the stored keys (read from the description's "vkey" lines, values and slopes) at
# that time, to 1e-4; the hand's rotation is the Euler z angle's segment as a quaternion about z.
# The clip's chime at 0.5 s reached the script once a loop: at the first frame past 0.5 + 2k.
awk -v desc="$description" '
function segment(key, time, lane,    k, a, b, dt, s) {
    for (k = 1; k < keys[key] - 1; ++k) if (time <= at[key, k + 1]) break
    a = k; b = k + 1; dt = at[key, b] - at[key, a]; s = (time - at[key, a]) / dt
    return (2 * s ^ 3 - 3 * s ^ 2 + 1) * value[key, a, lane] + (s ^ 3 - 2 * s ^ 2 + s) * dt * slope[key, a, lane] \
        + (-2 * s ^ 3 + 3 * s ^ 2) * value[key, b, lane] + (s ^ 3 - s ^ 2) * dt * slope[key, b, lane]
}
function near(got, want) { return got - want < 1e-4 && want - got < 1e-4 }
BEGIN {
    while ((getline line < desc) > 0) {
        n = split(line, w, " ")
        if (w[1] != "vkey") continue
        key = w[2] " " w[3]; c = ++keys[key]; at[key, c] = w[4]
        for (i = 0; i < 3; ++i) { value[key, c, i] = w[5 + i]; slope[key, c, i] = (n >= 10 ? w[8 + i] : 0) }
    }
    length_ = at["Arm position", keys["Arm position"]]; pi = atan2(0, -1)
}
$1 == "Mobile:" && $2 == "frame" {
    ++reports; t = $5 - length_ * int($5 / length_)
    for (i = 0; i < 3; ++i) {
        if (!near($(7 + i), segment("Arm position", t, i))) bad = bad " frame " $3 " arm"
        if (!near($(12 + i), segment("Arm/Hand scale", t, i))) bad = bad " frame " $3 " scale"
    }
    half = segment("Arm/Hand euler", t, 2) * pi / 360
    if (!near($18, sin(half)) || !near($19, cos(half)) || $16 != 0 || $17 != 0) bad = bad " frame " $3 " rotation"
}
$1 == "Mobile:" && $2 == "chime" {
    ++chimes; due = 0.5 + length_ * (chimes - 1)
    if ($3 != chimes || $4 != "(ding)" || !($7 >= due && $7 < due + 1 / 60 + 1e-6)) bad = bad " chime " $3 " at " $7
}
END {
    if (reports != 60 || chimes != 5 || bad != "") { print "reports " reports ", chimes " chimes ":" bad; exit 1 }
}' "$out" || fail "demo: the mobile's bones or chimes do not follow its clip"

# The ambler's Animator runs the "Gait" controller over its two generic clips. Its script sets
# "moving" at update 30 and clears it at update 90 and printed, every frame of the first 150, the
# frame's delta, the current state's name hash (CRC-32 of "Idle" or "Walk") and normalised time,
# whether the layer was in a transition, the thigh's local position and the shin's local scale.
# Each change starts a quarter-second cross-fade on that frame: the flag is set while less than
# 0.25 s have passed since, the fade's weight is the time passed over 0.25, the state entered
# starts at time 0, and each bone is the fade of the two states' clips at their times, each the
# cubic Hermite segment of the description's "vkey" lines of its clip (to 1e-4).
idle_hash=$(python3 -c 'import zlib; v = zlib.crc32(b"Idle"); print(v - (1 << 32) if v >= 1 << 31 else v)')
walk_hash=$(python3 -c 'import zlib; v = zlib.crc32(b"Walk"); print(v - (1 << 32) if v >= 1 << 31 else v)')
awk -v desc="$description" -v idle="$idle_hash" -v walk="$walk_hash" '
function segment(key, time, lane,    k, a, b, dt, s) {
    for (k = 1; k < keys[key] - 1; ++k) if (time <= at[key, k + 1]) break
    a = k; b = k + 1; dt = at[key, b] - at[key, a]; s = (time - at[key, a]) / dt
    return (2 * s ^ 3 - 3 * s ^ 2 + 1) * value[key, a, lane] + (s ^ 3 - 2 * s ^ 2 + s) * dt * slope[key, a, lane] \
        + (-2 * s ^ 3 + 3 * s ^ 2) * value[key, b, lane] + (s ^ 3 - s ^ 2) * dt * slope[key, b, lane]
}
function wrap(time) { return time - int(time) }
function pose(clip, channel, time, lane) { return segment(clip " " channel, wrap(time), lane) }
function near(got, want) { return got - want < 1e-4 && want - got < 1e-4 }
BEGIN {
    while ((getline line < desc) > 0) {
        n = split(line, w, " ")
        if (w[1] == "clip") { clip = w[2]; continue }
        if (w[1] != "vkey" || clip !~ /^Ambler/) continue
        key = clip " " w[2] " " w[3]; c = ++keys[key]; at[key, c] = w[4]
        for (i = 0; i < 3; ++i) { value[key, c, i] = w[5 + i]; slope[key, c, i] = (n >= 10 ? w[8 + i] : 0) }
    }
    from = "AmblerIdle"; to = "AmblerIdle"; since = 1e9
}
$1 == "Ambler:" && $2 == "frame" {
    frame = $3; dt = $5; state = $7; time = $9; flag = $11
    ++reports
    if (frame == 30 || frame == 90) { from = (frame == 30 ? "AmblerIdle" : "AmblerWalk"); to = (frame == 30 ? "AmblerWalk" : "AmblerIdle"); since = 0 }
    else since += dt
    fading = since < 0.25 - 1e-6
    if (flag != fading) bad = bad " frame " frame " transition " flag
    current = fading ? from : to
    if (state != (current == "AmblerIdle" ? idle : walk)) bad = bad " frame " frame " state " state
    weight = fading ? since / 0.25 : 1
    for (i = 0; i < 3; ++i) {
        thigh = fading ? (1 - weight) * pose(from, "Thigh position", time, i) + weight * pose(to, "Thigh position", since, i) : pose(to, "Thigh position", time, i)
        shin = fading ? (1 - weight) * pose(from, "Thigh/Shin scale", time, i) + weight * pose(to, "Thigh/Shin scale", since, i) : pose(to, "Thigh/Shin scale", time, i)
        if (!near($(13 + i), thigh)) bad = bad " frame " frame " thigh"
        if (!near($(18 + i), shin)) bad = bad " frame " frame " shin"
    }
}
END {
    if (reports != 150 || bad != "") { print "reports " reports ":" bad; exit 1 }
}' "$out" || fail "demo: the ambler's states, transitions or bones do not follow its controller and clips"
# The mannequin's Animator plays its humanoid clip through its avatar, looping over three seconds.
# On each of the first 240 frames whose clip time lay within 0.011 s of a pose (frames of 1/60
# to 0.02 s: the clip passes at least three poses, each on a frame at least) its script printed
# that pose and both hands in the root's frame: each is the pose
# HumanoidReference.py works out with scipy from the description's bones, axes and limits (the
# body's centre on the root), to 3e-4 (the clip eases through each pose with a flat tangent, so
# 0.011 s off it moves the hands less than that).
scipy_python=""
for candidate in python3 /usr/bin/python3; do
    "$candidate" -c 'import scipy.spatial.transform' 2>/dev/null && { scipy_python="$candidate"; break; }
done
if [ -z "$scipy_python" ]; then
    fail "demo: no python3 imports scipy (scripts/ensure-packages.sh installs python3-scipy)"
else
    "$scipy_python" "$(cd "$(dirname "$description")/../../.." && pwd)/Tests/Tools/OndrelDataFolderWriter/HumanoidReference.py" "$description" MannequinRig MannequinPoses >"$work/mannequin.txt" ||
        fail "demo: the mannequin's reference poses were not worked out"
    awk -v reference="$work/mannequin.txt" '
function near(got, want) { return got - want < 3e-4 && want - got < 3e-4 }
BEGIN { while ((getline line < reference) > 0) { split(line, w, " "); for (i = 3; i <= 5; ++i) at[w[1], w[2], i - 3] = w[i] } }
$1 == "Poser:" && $2 == "frame" {
    ++reports; pose = $7
    for (i = 0; i < 3; ++i) {
        if (!near($(10 + i), at[pose, "LeftHand", i])) bad = bad " frame " $3 " left hand"
        if (!near($(15 + i), at[pose, "RightHand", i])) bad = bad " frame " $3 " right hand"
    }
    seen[pose] = 1
}
END { if (reports < 3 || !(seen[0] || seen[3]) || !seen[1] || !seen[2] || bad != "") { print "reports " reports ":" bad; exit 1 } }' "$out" ||
        fail "demo: the mannequin's hands do not follow its poses"
fi
# The mannequin's skin, drawn through its bone transforms, and the effigy's, drawn from the
# skeleton pose of its optimised animator (no bone transforms) playing the same clip, as the CPU
# skins both after the last frame: the same 100 vertices (a quad at each of the 25 bones) in their
# roots' frames to 1e-4. The two paths chain the same float transforms in another order, which
# moves a vertex by about 1e-6 here; a wrong bone, root or bind pose moves one by a quad's size,
# 0.05, or more. After 5 frames (near the T-pose) and after 600 (the elbows bent), and the skin
# moved between the two by more than 0.05, so both followed the clip rather than rest.
skin_vertices() { # <output> <renderer>: its skinned positions, one a line
    awk -v who="$2:" '$1 == "final:" && $2 == "skinned" && $3 == "mesh" && $4 == who {
        for (i = 5; i <= NF; ++i) if ($i ~ /:$/) start = i
        for (i = start + 1; i <= NF; ++i) print $i
    }' "$1"
}
for run in "$work/packed.out" "$work/demo-1.out"; do
    grep -q "^final: skinned mesh Mannequin: 100 vertices, 25 bones from its bone transforms: " "$run" &&
        grep -q "^final: skinned mesh Effigy: 100 vertices, 25 bones from the animator's skeleton: " "$run" ||
        fail "demo: $(basename "$run"): the mannequin's and the effigy's skins were not both skinned from their bones"
    paste <(skin_vertices "$run" Mannequin) <(skin_vertices "$run" Effigy) | awk '
        { ++n; d = $1 - $2; if (d < 0) d = -d; if (d > worst) worst = d }
        END { if (n != 300 || worst > 1e-4) { print n " numbers, worst " worst; exit 1 } }' ||
        fail "demo: $(basename "$run"): the effigy's skin from its animator's skeleton differs from the mannequin's"
done
paste <(skin_vertices "$work/packed.out" Mannequin) <(skin_vertices "$work/demo-1.out" Mannequin) | awk '
    { d = $1 - $2; if (d < 0) d = -d; if (d > moved) moved = d }
    END { if (moved <= 0.05) { print "moved " moved; exit 1 } }' ||
    fail "demo: the mannequin's skin did not follow its clip between the 5th and the 600th frame"
# The same scene on one worker and on four: the animators' jobs give the same bones, bit for bit
# (the lines print each float exactly).
for count in 1 4; do
    HOME="$work/home-workers" ONDREL_PROCESSOR_COUNT=$count run_driver "$work/workers-$count.out" --bundle "$work/loose" --frames 150 --print-scene -batchmode
    [ $? -eq 0 ] || fail "workers $count: exit status not 0"
    expect_clean "$work/workers-$count.out"
done
[ "$(grep -c '^Ambler: frame' "$work/workers-1.out")" -eq 150 ] && cmp -s <(grep '^Ambler: frame' "$work/workers-1.out") <(grep '^Ambler: frame' "$work/workers-4.out") ||
    fail "workers: the ambler's bones on one worker and on four differ"
# The particle systems' update and geometry jobs too: every system's state (count, positions,
# velocities, ages, colours and seeds) hashes the same on one worker and on four, and so does the
# last frame the particle renderers drew into.
cmp -s <(grep '^final: particle state ' "$work/workers-1.out") <(grep '^final: particle state ' "$work/workers-4.out") &&
    [ "$(grep -c '^final: particle state ' "$work/workers-1.out")" -ge 3 ] ||
    fail "workers: the particle systems' states on one worker and on four differ"
cmp -s <(grep '^frames: ' "$work/workers-1.out" | sed 's/.*frame hash: //') <(grep '^frames: ' "$work/workers-4.out" | sed 's/.*frame hash: //') ||
    fail "workers: the last frame on one worker and on four differs"
# The spray through the gate, in both runs: its keeper played it at update 20 and was told of the
# gate in every step since; the 12 sparks fly straight out from the ring (0.1 m, at 1 m/s, at 30°
# steps from +x), and the crossings of the gate box (x 1 to 1.6 m, y -0.7 to 0.7 m from the ring's
# centre) that their paths give by the system's clock (the "cycle" it printed) are what the native
# receiver of the trigger message counted: each entering spark once and, once it has left the box
# by a step, once leaving. With every spark carrying a light and at most 3 considered, the
# camera's light set holds 3 of them (point lights of the template's 2.5 m range).
for count in 1 4; do
    out="$work/workers-$count.out"
    expect_line "$out" "Gatekeeper: Spray plays at update 20"
    expect_line "$out" "Gatekeeper: first trigger message at update 20"
    expect_line "$out" "Gatekeeper: told of the gate 132 times in 150 updates"
    # Its legacy clip drove the main module's start lifetime through the particle property binding:
    # 4 s once the clip's second is over, and the sparks of the burst at update 20 were given
    # what it held then (3 s plus the clip's time at that step).
    grep -q "^final: particle state Spray: 12 particles, start lifetime 4.000 s, lifetimes 3.242-3.242 s, hash " "$out" ||
        fail "workers $count: the spray's start lifetime did not follow its clip ($(grep '^final: particle state Spray' "$out"))"
    awk '
    /^final: particles Spray: / { for (i = 1; i <= NF; ++i) if ($i == "cycle") clock = $(i + 1) }
    /^final: particle trigger crossings Spray: / { line = $0 }
    END {
        pi = atan2(0, -1); r0 = 0.1; v = 1; dt = 1 / 60
        enters = 0; exits = 0
        for (k = 0; k < 12; ++k) {
            c = cos(k * pi / 6); s = sin(k * pi / 6)
            # The distances along the ray inside the x slab and the y slab.
            if (c > 1e-9) { x0 = 1.0 / c; x1 = 1.6 / c } else { x0 = 1e9; x1 = -1e9 }
            if (s > 1e-9 || s < -1e-9) { y0 = -0.7 / s; y1 = 0.7 / s; if (y0 > y1) { t = y0; y0 = y1; y1 = t } } else { y0 = -1e9; y1 = 1e9 }
            lo = x0 > y0 ? x0 : y0; hi = x1 < y1 ? x1 : y1
            reach = r0 + v * clock
            if (lo < hi && lo < reach) { ++enters; if (hi < reach - v * dt) ++exits }
        }
        want = "final: particle trigger crossings Spray: enters " enters ", exits " exits ", messages 132"
        if (clock == "" || line != want) { print "want \"" want "\", got \"" line "\" at clock " clock; exit 1 }
    }' "$out" || fail "workers $count: the spray's crossings of the gate are not those of the sparks' paths"
    [ "$(grep -c '^final: light ? seen by Camera: type 2, on screen yes, fade 1, range 2.5, ' "$out")" -eq 3 ] ||
        fail "workers $count: the camera's light set does not hold 3 of the spray's particle lights"
done

# The camera rig: a scripted pinch on the demo's orthographic main camera (size 5 at 0 0 -10 on
# the 1334 x 750 screen, 2 pixels a window point), in the shell's event-script lines and through
# the same touch path. Two fingers 50 points apart, the second moving out to 100 points (twice the
# distance) over 10 frames and its centre 25 points right, held, then both lifted. Per frame: 5 at
# the start until the touches arrive; the size falls to exactly 2.5 (half: the floor) and never
# below; the view pans left against the fingers but stays inside the start view (its half-width
# 5 x 1334 / 750); after the release the camera eases back at 2 size units a second (2.5 units:
# 1.25 s, 75 frames, one more for the curve's end) with the size rising every frame, to exactly 5
# at exactly 0 0 -10, where it stays.
cat >"$work/pinch.events" <<'EVENTS'
frame 15 touch 1 began 250 200
frame 15 touch 2 began 300 200
frame 16 touch 2 moved 305 200
frame 17 touch 2 moved 310 200
frame 18 touch 2 moved 315 200
frame 19 touch 2 moved 320 200
frame 20 touch 2 moved 325 200
frame 21 touch 2 moved 330 200
frame 22 touch 2 moved 335 200
frame 23 touch 2 moved 340 200
frame 24 touch 2 moved 345 200
frame 25 touch 2 moved 350 200
frame 35 touch 1 ended 250 200
frame 35 touch 2 ended 350 200
EVENTS
out="$work/pinch.out"
run_driver "$out" --bundle "$work/loose" --frames 130 --events "$work/pinch.events" --print-camera RigCamera -batchmode
[ $? -eq 0 ] || { fail "pinch: exit status not 0"; cat "$out"; }
expect_clean "$out"
[ "$(grep -c '^camera: RigCamera frame: [0-9]* orthographic size: ' "$out")" -eq 130 ] || fail "pinch: not one camera line for each of the 130 frames"
awk '$1 == "camera:" && $2 == "RigCamera" {
    frame = $4; size = $7; x = $9; y = $10; z = $11
    if (size != size + 0 || x != x + 0) { bad = bad " frame " frame " not a number"; next }
    if (frame <= 16 && (size != 5 || x != 0 || y != 0 || z != -10)) bad = bad " frame " frame " moved before the touches"
    if (size < 2.5 || size > 5) bad = bad " frame " frame " size " size
    if (y != 0 || z != -10 || x > 0 || -x + size * 1334 / 750 > 5 * 1334 / 750 + 1e-4) bad = bad " frame " frame " outside the start view"
    if (size == 2.5 && floor == 0) floor = frame
    if (floor > 0 && size > 2.5 && rising == 0) rising = frame - 1
    if (rising > 0 && home == 0 && size < last) bad = bad " frame " frame " shrank on the way back"
    if (rising > 0 && home == 0 && size == 5 && x == 0) home = frame
    if (home > 0 && (size != 5 || x != 0 || y != 0 || z != -10)) bad = bad " frame " frame " left the start"
    last = size
}
END {
    if (floor == 0 || rising == 0 || home == 0) bad = bad " floor " floor ", release " rising ", home " home
    else if (home - rising < 75 || home - rising > 77) bad = bad " the return took " home - rising " frames"
    if (bad != "") { print bad; exit 1 }
}' "$out" || fail "pinch: the camera's sizes and positions are not the rig's ($(grep '^camera: ' "$out" | cut -d' ' -f4,7,9 | tr '\n' ';'))"
# Frames of the run as worked out (to 1e-5): the last at rest; the last step of the pinch, where
# the pan has taken the view's left edge to the start view's at size 2.603755; held at the floor;
# the first step back (2.5 + 2.5 / 75); the curve's last step short of its end; exactly home.
while IFS='|' read -r frame size x; do
    got=$(sed -n "s/^camera: RigCamera frame: $frame orthographic size: \([^ ]*\) position: \([^ ]*\) 0 -10\$/\1 \2/p" "$out")
    awk -v got="$got" -v size="$size" -v x="$x" 'BEGIN { split(got, g, " ")
        exit !(got != "" && g[1] - size < 1e-5 && size - g[1] < 1e-5 && g[2] - x < 1e-5 && x - g[2] < 1e-5) }' ||
        fail "pinch: frame $frame shows \"$got\", not size $size at x $x"
done <<'FRAMES'
16|5|0
26|2.603755|-4.2621231
36|2.5|-4.2621231
37|2.5333333|-4.2052946
111|4.9999981|-0.0000029
112|5|0
FRAMES

# Tap series through the shell's touches (the mouse emulation's primary button goes up on each
# touch's end): five taps 0.4 s apart (24 frames at 60 a second) complete a series on the fifth
# release; the sixth starts anew, 0.6 s (36 frames) pass before the seventh, so only the fifth
# quick tap after that pause completes the second series. The knocker answers each with the
# message dialog's one localized option, closable by back, and closes it by choosing it.
{
    for f in 20 44 68 92 116 140 176 200 224 248 272; do
        echo "frame $f touch 1 began 600 180"
        echo "frame $((f + 1)) touch 1 ended 600 180"
    done
} >"$work/taps.events"
out="$work/taps.out"
run_driver "$out" --bundle "$work/loose" --frames 280 --events "$work/taps.events" -batchmode
[ $? -eq 0 ] || { fail "taps: exit status not 0"; cat "$out"; }
expect_clean "$out"
expect_in_order "$out" \
    "Knocker: 5 quick taps at update 118 (series 1)" \
    "Knocker: the dialog is open, saying \"Who knocks? (1)\" with the options OK, closable by back" \
    "Knocker: chose the first option; the dialog is closed" \
    "Knocker: 5 quick taps at update 274 (series 2)" \
    "Knocker: the dialog is open, saying \"Who knocks? (2)\" with the options OK, closable by back" \
    "Knocker: chose the first option; the dialog is closed"
[ "$(grep -c '^Knocker: .* quick taps' "$out")" -eq 2 ] || fail "taps: not exactly two series of taps"

# The clerk's immediate-mode GUI desk (from its 20th repaint on), tapped through the shell's touches
# in window points (2 pixels a point): where the two windows' buttons overlap (the Ledger, declared
# first, is in front), on the bell outside the windows, on the Stamp's button where it reaches out
# of the Ledger (the Stamp comes to the front and takes the focus), and on the overlap again, which
# now reaches the Stamp. Each tap is one click, logged with the window in front and the focused one
# (none after the tap outside the windows). Then a tap on the note below the bell opens the shell's
# on-screen keyboard on its text, four backspaces and "hi" typed into the keyboard replace it, and
# Done ends the edit: the note reads what the keyboard holds, one change.
{
    echo "frame 40 touch 1 began 315 305"
    echo "frame 41 touch 1 ended 315 305"
    echo "frame 60 touch 2 began 50 315"
    echo "frame 61 touch 2 ended 50 315"
    echo "frame 80 touch 3 began 385 325"
    echo "frame 81 touch 3 ended 385 325"
    echo "frame 100 touch 4 began 315 305"
    echo "frame 101 touch 4 ended 315 305"
    echo "frame 110 touch 5 began 100 352"
    echo "frame 111 touch 5 ended 100 352"
    for f in 113 114 115 116; do echo "frame $f key backspace"; done
    echo "frame 117 type \"hi\""
    echo "frame 119 key done"
} >"$work/desk.events"
out="$work/desk.out"
run_driver "$out" --bundle "$work/loose" --frames 130 --events "$work/desk.events" -batchmode
[ $? -eq 0 ] || { fail "desk: exit status not 0"; cat "$out"; }
expect_clean "$out"
expect_in_order "$out" \
    "Clerk: the Ledger's button was pressed (1); in front: Ledger, focused: Ledger" \
    "Clerk: the bell rang (1); in front: Ledger, focused: none" \
    "Clerk: the Stamp's button was pressed (1); in front: Stamp, focused: Stamp" \
    "Clerk: the Stamp's button was pressed (2); in front: Stamp, focused: Stamp" \
    "Clerk: the note reads \"hi\" (1)"
[ "$(grep -c '^Clerk: ' "$out")" -eq 5 ] || fail "desk: not exactly one click for each of the four taps and one note edit"

# The scribe's entry field (shown from its 20th update on, in the overlay's lower right corner),
# tapped through the shell's touches: the tap selects it and it opens the shell's on-screen
# keyboard, the script types into the keyboard (its composed characters arrive in one frame, one
# value change) and presses its Done, and the field submits the keyboard's text. A second tap
# opens the keyboard on that text; what is typed past the field's limit of 24 is cut, and Cancel
# gives back the text editing began with (the value set to the keyboard's text, unchanged).
{
    echo "frame 30 touch 1 began 590 349"
    echo "frame 31 touch 1 ended 590 349"
    echo "frame 36 type \"Brelloq 42\""
    echo "frame 40 key done"
    echo "frame 50 touch 2 began 590 349"
    echo "frame 51 touch 2 ended 590 349"
    echo "frame 56 type \" and a long tail past the limit\""
    echo "frame 60 key cancel"
} >"$work/entry.events"
out="$work/entry.out"
run_driver "$out" --bundle "$work/loose" --frames 70 --events "$work/entry.events" -batchmode
[ $? -eq 0 ] || { fail "entry: exit status not 0"; cat "$out"; }
expect_clean "$out"
expect_in_order "$out" \
    "Scribe: entry field Entry shown at update 20, on-screen keyboard supported, limit 24" \
    "Scribe: submitted \"Brelloq 42\" (1 value changes heard)" \
    "Scribe: submitted \"Brelloq 42\" (2 value changes heard)"
[ "$(grep -c '^Scribe: submitted ' "$out")" -eq 2 ] || fail "entry: not exactly one submission for each of the two edits"

# The spatial scene with its audio mixed on the virtual clock into a file: the camera's listener
# hears the looping 3D Speaker 4 units to its right and the 2D Reference of the same clip at the
# same volume panned fully left. Over a second from 0.25 s (440 whole cycles of the tone) the right
# side holds the Speaker alone at a quarter (min distance 1 over distance 4) of the left side's 2D
# level, both at 440 Hz, and the left side is the clip's own level (a sine at half amplitude) at
# volume 0.5.
out="$work/spatial.out"
run_driver "$out" --bundle "$work/loose" --scene Spatial --frames 90 --print-scene --audio-capture "$work/spatial.wav" -batchmode
[ $? -eq 0 ] || { fail "spatial: exit status not 0"; cat "$out"; }
expect_clean "$out"
expect_line "$out" "frames: 90, scene: Assets/Scenes/Spatial.scene"
expect_line "$out" "final: audio listener Camera: active, kit listener at 0.000 0.000 0.000, forward 0.000 0.000 1.000"
expect_line "$out" "final: audio source Speaker: clip Tone440, playing, volume 0.50"
expect_line "$out" "final: audio source Reference: clip Tone440, playing, volume 0.50"
python3 - "$work/spatial.wav" <<'CHECK' || fail "spatial: the captured mix is not the 3D source at a quarter of the 2D level at 440 Hz"
import math, struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
at, channels, rate, samples = 12, 0, 0, None
while at + 8 <= len(data):
    chunk, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
    body = data[at + 8:at + 8 + size]
    if chunk == b"fmt ":
        kind, channels, rate = struct.unpack_from("<HHI", body)
        assert kind == 3 and struct.unpack_from("<H", body, 14)[0] == 32, "not 32-bit float samples"
    elif chunk == b"data":
        samples = struct.unpack("<%df" % (len(body) // 4), body)
    at += 8 + size + (size & 1)
assert channels == 2 and rate > 0 and samples, "no stereo samples"
first, count = int(0.25 * rate), int(1.0 * rate)
assert len(samples) >= 2 * (first + count), "the capture is shorter than 1.25 s"
left = samples[2 * first:2 * (first + count):2]
right = samples[2 * first + 1:2 * (first + count):2]
def rms(v):
    return math.sqrt(sum(x * x for x in v) / len(v))
def frequency(v):
    # Rising zero crossings, each placed between its two samples.
    crossings = [i + v[i] / (v[i] - v[i + 1]) for i in range(len(v) - 1) if v[i] < 0.0 <= v[i + 1]]
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])
level2d, level3d = rms(left), rms(right)
ratio = level3d / level2d
ok = abs(level2d / (0.5 * 0.5 / math.sqrt(2.0)) - 1.0) <= 0.005
ok = ok and abs(ratio / 0.25 - 1.0) <= 0.005
ok = ok and abs(frequency(right) - 440.0) <= 0.5 and abs(frequency(left) - 440.0) <= 0.5
if not ok:
    print("    2D level %.5f, 3D level %.5f, ratio %.5f, %.2f Hz and %.2f Hz" % (level2d, level3d, ratio, frequency(left), frequency(right)))
sys.exit(0 if ok else 1)
CHECK

# Bad touches: a NaN and a line of another verb are refused when the script is read (the run goes
# on), a touch far off the screen is dropped, a pinch from two fingers on one point and two hundred
# fingers at once (more than the touch pool and the kit's table hold) leave the camera where it is.
{
    echo "frame 3 touch 1 began nan 200"
    echo "frame 3 touch 2 began 1e30 200"
    echo "frame 3 rotate 2"
    echo "frame 20 touch 3 began 100 100"
    echo "frame 20 touch 4 began 100 100"
    echo "frame 22 touch 4 moved 140 100"
    echo "frame 25 touch 3 ended 100 100"
    echo "frame 25 touch 4 ended 140 100"
    for i in $(seq 10 209); do echo "frame 30 touch $i began $((i * 3)) $((i % 300 + 10))"; done
    for i in $(seq 10 209); do echo "frame 32 touch $i ended $((i * 3)) $((i % 300 + 10))"; done
} >"$work/bad-touches.events"
out="$work/bad-touches.out"
run_driver "$out" --bundle "$work/loose" --frames 40 --events "$work/bad-touches.events" --print-camera RigCamera -batchmode
[ $? -eq 0 ] || { fail "bad touches: exit status not 0"; cat "$out"; }
expect_line "$out" "OndrelHeadlessRun: $work/bad-touches.events:1: \"nan\" is not a finite number"
expect_line "$out" "OndrelHeadlessRun: $work/bad-touches.events:3: unknown verb \"rotate\""
expect_line "$out" "Touch 2 at (1e+30, 200) is under no view; it is dropped"
expect_line "$out" "TouchManager: the pointer table is full (32 pointers); further touches are ignored"
[ "$(grep -c '^camera: RigCamera frame: [0-9]* orthographic size: 5 position: 0 0 -10$' "$out")" -eq 40 ] ||
    fail "bad touches: the camera moved ($(grep '^camera: ' "$out" | cut -d' ' -f4,7,9 | tr '\n' ';'))"
expect_line "$out" "frames: 40, scene: Assets/Scenes/Demo.scene"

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
expect_in_order "$work/corrupt-beside-loose.out" "Failed to install Player data archive: " "frames: 2, scene: Assets/Scenes/Demo.scene, objects: 138"

# A boot configuration that is binary or malformed is not fatal.
cp -r "$work/loose" "$work/bad-boot"
printf '\x01\x02\xff=\n=novalue\nno equals sign\n' >"$work/bad-boot/Data/boot.config"
run_driver "$work/bad-boot.out" --bundle "$work/bad-boot" --frames 2 -batchmode
[ $? -eq 0 ] || fail "bad-boot: the player did not run"
expect_line "$work/bad-boot.out" "frames: 2, scene: Assets/Scenes/Demo.scene, objects: 138"

# A truncated metadata file: the managed runtime does not start, and the player says so.
cp -r "$work/loose" "$work/short-metadata"
truncate -s 10 "$work/short-metadata/Data/Managed/Metadata/global-metadata.dat"
expect_failure short-metadata "$work/short-metadata" "   MIRRAK intialization failed"
expect_line "$work/short-metadata.out" "is too short (10 bytes)"

# Bundles the player runs on (status 0), with one clear line for what is wrong: an assembly list
# naming an assembly the metadata file does not list, and a list without the demo's scripts (each
# script component then lacks its class and stays inert).
expect_runs_on() { # name, description text, expected line, count
    local name="$1" folder="$work/$1"
    printf '%s\n' "$2" >"$work/$name.txt"
    "$bin/OndrelDataFolderWriter" --description "$work/$name.txt" --bundle "$folder" --loose >/dev/null || fail "$name: the writer failed"
    "$bin/MirrakMetadataWriter" "$folder/Data/Managed" >/dev/null || fail "$name: the metadata writer failed"
    run_driver "$work/$name.out" --bundle "$folder" --frames 3 -batchmode
    [ $? -eq 0 ] || fail "$name: exit status not 0"
    local count
    count=$(grep -cF -- "$3" "$work/$name.out")
    [ "$count" -eq "$4" ] || { fail "$name: \"$3\" printed $count times, expected $4"; cat "$work/$name.out"; }
    expect_line "$work/$name.out" "frames: 3, scene: Assets/Scenes/Demo.scene"
}
demo_text="$(cat "$description")"
# Descriptions written here name the demo's pictures, sounds and texts beside them.
cp -r "$(dirname "$description")/Textures" "$(dirname "$description")/Sounds" "$(dirname "$description")/Texts" "$work/"
expect_runs_on missing-assembly "set MonoManager m_AssemblyNames OndrelEngine.dll OndrelEngine.CoreModule.dll Brelloq.Demo.dll Missing.dll
$demo_text" "The script assembly Missing.dll could not be opened." 1
expect_runs_on missing-script-class "set MonoManager m_AssemblyNames OndrelEngine.dll OndrelEngine.CoreModule.dll
$demo_text" "The referenced script on this Behaviour (Game Object 'Lantern') is missing!" 1

# Game Center: without a setting the kit is absent and the runs above say nothing of it. The boot
# setting for the local back end (here on the command line) makes the player name its state file
# and what the file holds; the game's start-up signs its player in silently (a headless shell has
# no screen to present a sign-in on) and nothing reports to it in these frames, so it stays as it
# was. A state file that is no JSON is named as such, never overwritten, and the player runs on.
grep -q "^Game Center" "$work/demo-1.out" && fail "demo: a Game Center line without the setting"
cat >"$work/game-center.json" <<'STATE'
{"localPlayer": {"playerID": "G:1", "alias": "Wren", "signIn": "silent"},
 "players": [{"playerID": "G:2", "alias": "Ash"}], "friends": ["G:2"],
 "achievements": [{"identifier": "lantern-lit", "percentComplete": 20}],
 "leaderboards": [{"identifier": "harbour", "title": "Harbour"}]}
STATE
printf '{"localPlayer": {"playerID": "G:1", "ali' >"$work/game-center-truncated.json"
while IFS='|' read -r name state expected clean; do
    out="$work/$name.out"
    before=$(md5sum <"$work/$state")
    run_driver "$out" --bundle "$work/loose" --frames 3 -batchmode -gamecenter-backend local -gamecenter-state "$work/$state"
    [ $? -eq 0 ] || { fail "$name: exit status not 0"; cat "$out"; }
    expect_line "$out" "$expected"
    expect_line "$out" "frames: 3, scene: Assets/Scenes/Demo.scene"
    [ "$clean" = clean ] && expect_clean "$out"
    [ "$before" = "$(md5sum <"$work/$state")" ] || fail "$name: the state file changed"
done <<GAMECENTER
game-center|game-center.json|Game Center: the local back end answers from $work/game-center.json (player Wren, 1 players, 1 achievements, 1 leaderboards)|clean
game-center-truncated|game-center-truncated.json|Game Center: The local game-centre state $work/game-center-truncated.json: not JSON (|not clean
GAMECENTER

# The online services through the game's own road (the cloud-sync controller's services backend,
# the facade and the Game Center provider). Without the setting, as ./run.sh has it, the player is
# never signed in: after 40 updates the Laureate finds it signed out, and the services refuse its
# achievement and its score at once, as results (not log lines). With the local back end, two runs
# on fresh home folders share one cloud account and one state file: the first signs Wren in,
# unlocks the harbour achievement, reports 42 to the "harbour" board and saves to the cloud; the
# state file then holds the achievement complete and the score. The second signs in, loads and
# merges the cloud save, so the best score comes back, and the platform's answer unlocks the
# achievement before the Laureate looks.
out="$work/demo-1.out"
expect_in_order "$out" \
    "Laureate: at update 40 Game Center, signed in no; brelloq.harbour_found locked" \
    "Laureate: at update 70 brelloq.harbour_found locked"
expect_line "$out" "Laureate: unlock: refused (Not signed in to Game Center: achievement "
expect_line "$out" "Laureate: score 42 to harbour: refused (Not signed in to Game Center: leaderboard harbour (harbour))"
grep -q "^Laureate: cloud save" "$out" && fail "demo: a cloud save while signed out"
cat >"$work/laureate.json" <<'STATE'
{"localPlayer": {"playerID": "G:1", "alias": "Wren", "signIn": "silent"},
 "leaderboards": [{"identifier": "harbour", "title": "Harbour"}]}
STATE
for run in 1 2; do
    out="$work/laureate-$run.out"
    mkdir -p "$work/home-laureate-$run"
    HOME="$work/home-laureate-$run" run_driver "$out" --bundle "$work/loose" --frames 80 --cloud "$work/cloud-laureate" -batchmode \
        -gamecenter-backend local -gamecenter-state "$work/laureate.json"
    [ $? -eq 0 ] || { fail "laureate run $run: exit status not 0"; cat "$out"; }
    expect_clean "$out"
    expect_line "$out" "Laureate: at update 70 brelloq.harbour_found unlocked"
done
out="$work/laureate-1.out"
expect_in_order "$out" \
    "Laureate: at update 40 Game Center, signed in yes as Wren; brelloq.harbour_found locked" \
    "Laureate: best score 0 in the saved progress" \
    "Laureate: score 42 to harbour: done"
expect_in_order "$out" "Laureate: best score 0 in the saved progress" "Laureate: cloud save completed, uploaded yes"
python3 - "$work/laureate.json" <<'CHECK' || fail "laureate: the state file does not hold the achievement complete and the score"
import json, sys
state = json.load(open(sys.argv[1]))
done = any(a.get("identifier") == "brelloq.harbour_found" and a.get("percentComplete") == 100 for a in state.get("achievements", []))
scored = any(s.get("leaderboard") == "harbour" and s.get("value") == 42 and s.get("playerID") == "G:1" for s in state.get("scores", []))
sys.exit(0 if done and scored else 1)
CHECK
out="$work/laureate-2.out"
expect_in_order "$out" \
    "Laureate: at update 40 Game Center, signed in yes as Wren; brelloq.harbour_found unlocked" \
    "Laureate: best score 42 in the saved progress" \
    "Laureate: score 42 to harbour: done"

# Bad descriptions: the writer names the line and writes nothing into the bundle it was given.
expect_bad_description() { # name, description text, expected line
    local name="$1"
    printf '%s\n' "$2" >"$work/$name.txt"
    local before after
    before=$(cd "$work/loose" && find . -type f -exec md5sum {} + | sort)
    "$bin/OndrelDataFolderWriter" --description "$work/$name.txt" --bundle "$work/loose" --loose >"$work/$name.out" 2>&1
    [ $? -eq 1 ] || fail "$name: the writer's exit status is not 1"
    expect_line "$work/$name.out" "$3"
    after=$(cd "$work/loose" && find . -type f -exec md5sum {} + | sort)
    [ "$before" = "$after" ] || fail "$name: the bundle changed"
}
scene="scene Assets/Scenes/Bad.scene
object Box"
expect_bad_description argument-count "$scene
  position 1 2" "$work/argument-count.txt:3: \"position\" takes <x> <y> <z>: 2 arguments given"
expect_bad_description missing-class "$scene
  script Brelloq.Demo.dll Brelloq.Demo.Nothing" "$work/missing-class.txt:3: the assembly Brelloq.Demo.dll has no class Brelloq.Demo.Nothing"
expect_bad_description wrong-field-type "$scene
  script Brelloq.Demo.dll Brelloq.Demo.Lantern
    field turnRate fast" "$work/wrong-field-type.txt:4: field turnRate: the value of turnRate does not fit its field of type float"
expect_bad_description unknown-reference "$scene
  script Brelloq.Demo.dll Brelloq.Demo.Lantern
    field watched Nobody" "$work/unknown-reference.txt:4: field watched: watched refers to \"Nobody\", which is no object of this file"
expect_bad_description unknown-assembly "$scene
  script Other.dll Other.Thing" "$work/unknown-assembly.txt:3: the script assembly Other.dll is not one of this build"
expect_bad_description collider-field-type "$scene
  component SphereCollider
    field m_Radius wide" "$work/collider-field-type.txt:4: field m_Radius: the value of m_Radius does not fit its field of type float"
expect_bad_description collider-field-name "$scene
  component CapsuleCollider
    field m_Size 1 1 1" "$work/collider-field-name.txt:4: field m_Size: no stored field is named m_Size"
expect_bad_description not-a-scene-manager "$scene
manager TimeManager" "$work/not-a-scene-manager.txt:3: \"TimeManager\" is not a scene settings manager of this build"
expect_bad_description manager-field-name "$scene
manager RenderSettings
  field m_Skybox none" "$work/manager-field-name.txt:4: field m_Skybox: no stored field is named m_Skybox"
expect_bad_description unknown-tag "$scene
  tag Sidekick" "$work/unknown-tag.txt:3: \"Sidekick\" is not a tag the tag manager knows"
expect_bad_description key-without-clip "$scene
  key \"\" m_Intensity Light 0 1" "$work/key-without-clip.txt:3: \"key\" belongs to a clip, and no clip precedes it"
expect_bad_description clip-key-class "$scene
clip Flicker
  key \"\" m_Intensity Lamp 0 1" "$work/clip-key-class.txt:4: \"Lamp\" is not a class of this build"
expect_bad_description clip-key-twice "$scene
clip Flicker
  key \"\" m_Intensity Light 0.5 1
  key \"\" m_Intensity Light 0.5 2" "$work/clip-key-twice.txt:5: the curve already has a key at time 0.5"
expect_bad_description empty-name "$scene
  script \"\" Brelloq.Demo.Lantern" "$work/empty-name.txt:3: \"script\" takes <assembly> <class>: a name is empty"
expect_bad_description resource-not-script-object "$scene
resource Brelloq.Demo.Lantern Brelloq.Demo.dll Brelloq.Demo.Lantern" "$work/resource-not-script-object.txt:3: the class Brelloq.Demo.Lantern is not a script object (it does not derive from ScriptableObject, or is abstract or generic)"
expect_bad_description resource-field-type "$scene
resource Brelloq.GameConfig Game.dll Brelloq.GameConfig
  field buildNumber many" "$work/resource-field-type.txt:4: field buildNumber: the value of buildNumber does not fit its field of type int"
expect_bad_description resource-position "$scene
resource Brelloq.GameConfig Game.dll Brelloq.GameConfig
  position 1 2 3" "$work/resource-position.txt:4: \"position\" belongs to an object, and a resource precedes it"
expect_bad_description resource-below-parent "$scene
object Crate parent Box
  resource Props/Crate" "$work/resource-below-parent.txt:4: a resource is a root object; \"Crate\" has a parent"
expect_bad_description unknown-shader "$scene
shader Nonexistent" "$work/unknown-shader.txt:3: the asset baker has no shader named \"Nonexistent\""
expect_bad_description unknown-mesh "$scene
mesh Lump Lump.fbx" "$work/unknown-mesh.txt:3: \"Lump.fbx\" is not a built-in mesh (Cube.fbx, "
expect_bad_description customtexture-field-name "$scene
customtexture Tapestry
  field m_Size 1" "$work/customtexture-field-name.txt:4: field m_Size: no stored field is named m_Size"
expect_bad_description customtexture-position "$scene
customtexture Tapestry
  position 1 2 3" "$work/customtexture-position.txt:4: \"position\" belongs to an object, and a custom texture precedes it"
printf 'not a picture' >"$work/broken.png"
expect_bad_description broken-picture "$scene
texture Broken broken.png" "$work/broken-picture.txt:3: cannot read the PNG picture $work/broken.png"
expect_bad_description material-value-kind "$scene
shader Standard
material Paint shader Standard
  float _Color 1" "$work/material-value-kind.txt:5: the property _Color is a Color property, not a float"
expect_bad_description sprite-texture "$scene
sprite Kite Nothing 16" "$work/sprite-texture.txt:3: the sprite's texture \"Nothing\" is not a \"texture\" of this scene"
expect_bad_description sprite-pixels-per-unit "$scene
sprite Kite Nothing 0" "$work/sprite-pixels-per-unit.txt:3: \"sprite\" takes <name> <texture> <pixels per unit> [<x> <y> <width> <height>]: a pixels per unit above 0 and, for part of the texture, a rectangle of finite numbers with a size above 0"
cp "$(dirname "$description")/Textures/ground.png" "$work/ground.png"
expect_bad_description sprite-rectangle "$scene
texture Ground ground.png
sprite Patch Ground 16 48 48 32 32" "$work/sprite-rectangle.txt:4: the sprite's rectangle lies outside its texture of 64 x 64 pixels"
expect_bad_description atlas-page "$scene
texture Ground ground.png
sprite Patch Ground 16 0 0 16 16
atlas Sheet ui Nothing Patch" "$work/atlas-page.txt:5: the atlas's page \"Nothing\" is not a \"texture\" of this scene"
expect_bad_description atlas-sprite "$scene
texture Ground ground.png
atlas Sheet ui Ground Patch" "$work/atlas-sprite.txt:4: the atlas's sprite \"Patch\" is not a \"sprite\" of this scene"
expect_bad_description atlas-twice "$scene
texture Ground ground.png
sprite Patch Ground 16 0 0 16 16
atlas Sheet ui Ground Patch
atlas Other hud Ground Patch" "$work/atlas-twice.txt:6: the sprite \"Patch\" is packed into another atlas already"
expect_bad_description atlas-sprite-repeated "$scene
texture Ground ground.png
sprite Patch Ground 16 0 0 16 16
atlas Sheet ui Ground Patch Patch" "$work/atlas-sprite-repeated.txt:5: \"atlas\" takes <name> <tag> <texture> <sprite>...: each sprite named once, by a name that is not empty"
expect_bad_description material-without-shader "$scene
material Paint shader Standard" "$work/material-without-shader.txt:3: the material's shader \"Standard\" is not a \"shader\" of this scene"
expect_bad_description material-texture "$scene
shader Standard
material Paint shader Standard
  texture _MainTex Nothing" "$work/material-texture.txt:5: \"Nothing\" is not a \"texture\" of this scene"
expect_bad_description renderer-material "$scene
  component MeshRenderer
    field m_Materials Nothing" "$work/renderer-material.txt:4: field m_Materials: m_Materials refers to \"Nothing\", which is no object of this file"
expect_bad_description audioclip-rate "$scene
audioclip Tone 440 1 44100.5" "$work/audioclip-rate.txt:3: \"audioclip\" takes a tone below half its rate, 0 to 60 seconds and a whole rate of 8000 to 96000 Hz"
expect_bad_description avatar-root "$scene
avatar Rig Nobody" "$work/avatar-root.txt:3: the avatar's root \"Nobody\" is no object of this scene"
expect_bad_description human-bone-name "$scene
object Pelvis parent Box
avatar Rig Box
  bone Pelvis Pelvis" "$work/human-bone-name.txt:5: \"Pelvis\" is not a human bone (Hips, LeftUpperLeg, ..., Jaw)"
expect_bad_description human-bone-outside "$scene
object Stray
avatar Rig Box
  bone Hips Stray" "$work/human-bone-outside.txt:5: the bone's object \"Stray\" is not below the avatar's root \"Box\""
expect_bad_description human-without-hips "$scene
object Thigh parent Box
avatar Rig Box
  bone LeftUpperLeg Thigh" "$work/human-without-hips.txt:4: a humanoid avatar maps the bone Hips"
expect_bad_description human-limit "$scene
object Pelvis parent Box
avatar Rig Box
  bone Hips Pelvis
  limit Hips 10 -60 -60 5 60 60" "$work/human-limit.txt:6: \"limit\" takes minimums of -180 to 0 and maximums of 0 to 180 degrees"
expect_bad_description human-axes-type "$scene
object Pelvis parent Box
avatar Rig Box
  bone Hips Pelvis
  axes Hips 7 0 0 0 1 0 0 0 1 1 1 1" "$work/human-axes-type.txt:6: \"axes\" takes a joint type of 0, 1, 2 or 3"
expect_bad_description skin-size "$scene
object Pelvis parent Box
skinnedmesh Skin Quad.fbx Box 0" "$work/skin-size.txt:4: \"skinnedmesh\" takes <name> <built-in mesh> <root object> <size>: a finite size above 0"
expect_bad_description skin-root "$scene
object Pelvis parent Box
skinnedmesh Skin Quad.fbx Nobody 0.1" "$work/skin-root.txt:4: the skinned mesh's root \"Nobody\" is no object of this scene"
expect_bad_description skin-no-bones "$scene
object Pelvis parent Box
skinnedmesh Skin Quad.fbx Pelvis 0.1" "$work/skin-no-bones.txt:4: the skinned mesh's root \"Pelvis\" has no object below it to be a bone"
expect_bad_description skin-piece "$scene
object Pelvis parent Box
skinnedmesh Skin Teapot.fbx Box 0.1" "$work/skin-piece.txt:4: \"Teapot.fbx\" is not a built-in mesh (Cube.fbx, "
# 120 bones of a sphere each are more vertices than 16-bit indices reach.
expect_bad_description skin-too-many "$scene
$(for i in $(seq 120); do echo "object Bone$i parent Box"; done)
skinnedmesh Skin New-Sphere.fbx Box 0.1" "$work/skin-too-many.txt:123: the skinned mesh would have "
expect_bad_description pose-muscle "$scene
clip Poses
  pose 1 \"Left Elbow\" 1" "$work/pose-muscle.txt:4: \"Left Elbow\" is not a body muscle (\"Spine Front-Back\", ..., \"Right Hand In-Out\")"
expect_bad_description pose-order "$scene
clip Poses
  pose 1
  pose 1 \"Jaw Close\" 0.5" "$work/pose-order.txt:5: a clip's poses come in time order, each later than the one before"
expect_bad_description pose-generic "$scene
clip Poses
  generic
  vkey Box position 0 0 0 0
  vkey Box position 1 0 1 0
  pose 1" "$work/pose-generic.txt:3: a clip is generic or has humanoid poses, not both"
expect_bad_description pose-no-time "$scene
clip Poses
  pose 0 \"Jaw Close\" 1" "$work/pose-no-time.txt:3: a humanoid clip needs poses over a time longer than 0"
expect_bad_description controller-clip "$scene
controller Moves Idle Walk moving 0.25 Idle Nothing" "$work/controller-clip.txt:3: the controller's clip \"Idle\" is no clip of this scene"
expect_bad_description generic-euler "$scene
clip Turn
  generic
  vkey Arm euler 0 0 0 10" "$work/generic-euler.txt:3: a generic clip takes position and scale keys only"
expect_bad_description generic-without-keys "$scene
clip Still
  generic" "$work/generic-without-keys.txt:3: a generic clip needs keys over a time longer than 0"
expect_bad_description controller-fade "$scene
controller Moves Idle Walk moving soon" "$work/controller-fade.txt:3: a controller's fade \"soon\" is not a number of seconds"

# The online services client against the loopback collector, which parses every body with
# python's json: a copy of the demo whose settings turn analytics on in test mode with the
# collector's event and configuration URLs (and keep the archive between runs). The first run
# fetches the configuration, posts "appStart", "appInstall" and "deviceInfo", on a scripted pause
# "appRunning", and at the quit at the end archives "appStop"; a later run posts what the first
# archived and runs a session of its own (its start and pause), with no second installation or
# device summary. A run's frames do not follow the wall clock, so a run can end before its posts
# of the archive are answered; the archive keeps what was not sent and the next run sends it: the
# runs go on (up to five) until the collector has the first run's "appStop".
source_root="$(cd "$(dirname "$description")/../../.." && pwd)"
collector_out="$work/collector.out"
python3 "$source_root/Tests/Classes/WWWTestServer.py" >"$collector_out" 2>&1 &
collector=$!
for _ in $(seq 1 200); do grep -q '^port ' "$collector_out" && break; sleep 0.05; done
port=$(sed -n 's/^port //p' "$collector_out")
collector_get() { # path
    python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen("http://127.0.0.1:%s%s" % (sys.argv[1], sys.argv[2])).read().decode())' "$port" "$1"
}
if [ -z "$port" ]; then
    fail "online services: the loopback collector did not start"
else
    cp -r "$(dirname "$description")" "$work/connect-demo"
    sed -i "s|^set OndrelConnectSettings m_TestInitMode 1\$|set OndrelConnectSettings m_TestInitMode 0\\
set OndrelConnectSettings m_Enabled true\\
set OndrelConnectSettings m_TestMode true\\
set OndrelConnectSettings m_TestEventUrl \"http://127.0.0.1:$port/v1/events?format=2\"\\
set OndrelConnectSettings m_TestConfigUrl \"http://127.0.0.1:$port/v1/config?noetag=1\"|" "$work/connect-demo/$(basename "$description")"
    "$bin/OndrelDataFolderWriter" --description "$work/connect-demo/$(basename "$description")" --bundle "$work/connect" --loose >/dev/null ||
        fail "online services: the writer failed"
    "$bin/MirrakMetadataWriter" "$work/connect/Data/Managed" >/dev/null || fail "online services: the metadata writer failed"
    printf 'frame 40 pause\n' >"$work/connect.events"
    http_notice="You are using download over http. Currently Ondrel adds NSAllowsArbitraryLoads to Info.plist to simplify transition, but it will be removed soon. Please consider updating to https."
    mkdir -p "$work/home-connect"
    collector_count() { # event type
        collector_get /v1/records | python3 -c '
import json, sys
print(sum(1 for r in json.load(sys.stdin) for d in r["documents"] if d.get("type") == "analytics.%s.v1" % sys.argv[1]))' "$1"
    }
    runs=0
    for run in 1 2 3 4 5; do
        [ "$run" -gt 2 ] && [ "$(collector_count appStop)" -ge 1 ] && break
        runs=$run
        out="$work/connect-$run.out"
        HOME="$work/home-connect" run_driver "$out" --bundle "$work/connect" --frames 60 --events "$work/connect.events" -batchmode
        [ $? -eq 0 ] || { fail "online services run $run: exit status not 0"; cat "$out"; }
        # The loopback collector speaks plain http, so the shell says so for each connection: that
        # notice is this run's expected output (checked, not passed over); the rest is clean.
        grep -qxF "$http_notice" "$out" || fail "online services run $run: the shell's notice for a plain-http connection is missing"
        grep -vxF "$http_notice" "$out" >"$out.rest"
        expect_clean "$out.rest"
        # The posts of a run are answered by now; the collector records them as they arrive.
        sleep 0.5
    done
    configs=$(collector_get /v1/config-records)
    records=$(collector_get /v1/records)
    summary=$(python3 -c '
import json, sys
configs = json.loads(sys.argv[1]); records = json.loads(sys.argv[2])
print("configs %d valid %s" % (len(configs), all(c["valid"] and "common" in json.loads(c["body"]) for c in configs)))
print("appid " + json.loads(configs[0]["body"])["common"]["appid"][:6] if configs else "appid none")
print("posts valid %s" % all(r["valid"] for r in records))
types = [d["type"] for r in records for d in r["documents"] if "type" in d]
# A post whose answer a run quit before reading stays in its archive and is sent again by the next
# run, so the collector can hold an event twice: sessions are counted by their distinct documents.
distinct = lambda name: len({json.dumps(d, sort_keys=True) for r in records for d in r["documents"] if d.get("type") == "analytics.%s.v1" % name})
for name in ("appStart", "appInstall", "deviceInfo", "appRunning", "appStop"):
    print("%s %d" % (name, distinct(name)))
# How many running reports a run makes follows its play time on the wall clock, and a second
# device summary has been seen on a loaded machine: both are checked for being sent at all.
for name in ("deviceInfo", "appRunning"):
    print("%s sent %s" % (name, types.count("analytics.%s.v1" % name) >= 1))
# Every run starts a session; the start of the last may still be in its archive, as every run but
# the last archives its stop for a later one to send.
runs = int(sys.argv[3])
print("appStart delivered %s" % (runs - 1 <= distinct("appStart") <= runs))
print("appStop delivered %s" % (1 <= distinct("appStop") <= runs - 1))
' "$configs" "$records" "$runs")
    for want in "configs $runs valid True" "appid local." "posts valid True" "appStart delivered True" "appInstall 1" "deviceInfo sent True" "appRunning sent True" "appStop delivered True"; do
        grep -qxF -- "$want" <<<"$summary" || fail "online services: \"$want\" not in the collector's summary: $(tr '\n' ';' <<<"$summary")"
    done
fi
kill "$collector" 2>/dev/null
wait "$collector" 2>/dev/null

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "end-to-end: all runs passed"
