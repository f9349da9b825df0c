#!/usr/bin/env bash
# The localisation end to end over the language test data folder the build writes
# (Tests/Data/Game/Languages/): the boot scene's start-up sets the built-in text table (English,
# German, Arabic and French, version 1.0) and the scene flow loads the menu, where the greeting is
# localised. A first start on a device whose language is "de-DE" reads the German greeting; one
# on an "ar-SA" device reads the Arabic one, shaped for display, right to left and without letter
# spacing. A second start of the German device keeps German, and its event script's touch on the
# language screen's French button shows the waiting screen, applies French half a second later
# (the greeting and the buttons change) and hides the screen half a second after that. Then a
# copy of the folder that may download, from the loopback server, a table of version 1.1: the
# first start applies it over the built-in one (before the menu loads) and caches it in the
# documents folder; a second start, with the server gone, applies the cached table at once. Every line a run prints must be
# one of the kinds allowed_line names.
#   LanguagesEndToEndTest.sh <bin folder> <languages bundle> <languages source folder> <baked assets folder>
set -uo pipefail
bin="$(cd "$1" && pwd)"
bundle="$2"
source_folder="$(cd "$3" && pwd)"
baked="$4"
source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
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
        "UnloadTime: "*) ;;                       # a scene load unloads the last scene's assets
        "Unloading "*" Unused Serialized files "* | "Unloading "*" unused Assets to reduce memory usage."* | "Total: "*" ms (FindLiveObjects: "*) ;; # the scene flow unloads the unused assets after the load
        "AppHelpers: the scene has its UI event system") ;; # the application start-up found the boot scene's event system
        "Interpreter: "*) ;;                      # the menu's probe reports
        "AudioCueManager: no clip for cue 7") ;; # the language button's click cue: the sound library holds no clips
        "Brelloq.AppFlowManager:Start()" | "Brelloq.Demo.Interpreter:"* | "OndrelEngine.SetupCoroutine:"*) ;; # the managed stack trace under a log line
        "OndrelEngine.UI.UiEventSystem:Update()") ;; # under the click's
        "(Filename: "*" Line: "*")") ;;           # the source footer of a log entry
        "" | " ") ;;                              # the blank lines between log entries
        "frames: "*) ;;                           # the driver's summary
        *) return 1 ;;
    esac
}

# The interpreter's report of the menu as it starts: the table version, the language, the text
# direction and letter spacing, the greeting, and the buttons (one per language in table order,
# each under its own name, the current one marked and on the second sprite).
expect_menu() { # file, table, language, direction, spacing, greeting, current language's button
    local names=("English" "Deutsch" "$arabic_name" "Français")
    local buttons="" name
    for name in "${names[@]}"; do
        [ -n "$buttons" ] && buttons+=", "
        if [ "$name" = "$7" ]; then buttons+="$name [current] on CurrentLanguage"; else buttons+="$name on OtherLanguage"; fi
    done
    expect_in_order "$1" \
        ": table $2, language $3, right to left $4, letter spacing $5" \
        "Interpreter: greeting \"$6\"" \
        "Interpreter: buttons $buttons"
    grep -q "^Interpreter: update 1: " "$1" || fail "$(basename "$1"): the menu's first update does not report the language"
}

# The menu's greeting in each language (the Arabic one shaped: presentation forms in display
# order, U+FEE2 U+FEDC U+FE91 U+0020 U+FE8E U+FE92 U+FEA3 U+FEAE U+FEE3), and Arabic's own name,
# shaped as its button shows it whatever language is current (U+FE94 U+FEF4 U+FE91 U+FEAE U+FECC
# U+FEDF U+0627).
german="Willkommen an Bord"
arabic="ﻢﻜﺑ ﺎﺒﺣﺮﻣ"
french="Bienvenue à bord"
arabic_name="ﺔﻴﺑﺮﻌﻟا"

run() { # output file, home folder, device profile, driver arguments...
    local out="$1" home="$2" device="$3"
    shift 3
    "$bin/OndrelHeadlessRun" --frames 180 --home "$home" --device "$device" "$@" -batchmode >"$out" 2>&1
    local status=$?
    [ "$status" -eq 0 ] || fail "$(basename "$out") exited with $status"
}

printf 'languages = de-DE\n' >"$work/de.profile"
printf 'languages = ar-SA\n' >"$work/ar.profile"

# First starts: the device language chooses.
run "$work/german.out" "$work/home-de" "$work/de.profile" --bundle "$bundle" --scene Boot
expect_clean "$work/german.out"
expect_menu "$work/german.out" 1.0 de no 10 "$german" Deutsch
run "$work/arabic.out" "$work/home-ar" "$work/ar.profile" --bundle "$bundle" --scene Boot
expect_clean "$work/arabic.out"
expect_menu "$work/arabic.out" 1.0 ar yes 0 "$arabic" "$arabic_name"

# The German device again: German is kept; a touch on the fourth button (French) at the 60th frame,
# after the menu's entry has released interaction.
cat >"$work/french.events" <<'EVENTS'
frame 60 touch 0 began 80 607
frame 62 touch 0 ended 80 607
EVENTS
out="$work/french.out"
run "$out" "$work/home-de" "$work/de.profile" --bundle "$bundle" --scene Boot --events "$work/french.events"
expect_clean "$out"
expect_menu "$out" 1.0 de no 10 "$german" Deutsch
expect_in_order "$out" \
    "Interpreter: waiting screen shown at update " \
    ": table 1.0, language fr, right to left no, letter spacing 10" \
    "Interpreter: greeting \"$french\"" \
    "Interpreter: buttons English on OtherLanguage, Deutsch on OtherLanguage, $arabic_name on OtherLanguage, Français [current] on CurrentLanguage" \
    "Interpreter: waiting screen hidden at update "
# Half a second (30 frames, and the task runner's frame or two) between the steps.
shown=$(sed -n 's/^Interpreter: waiting screen shown at update \([0-9]*\)$/\1/p' "$out")
french_at=$(sed -n 's/^Interpreter: update \([0-9]*\): table 1.0, language fr,.*/\1/p' "$out")
hidden=$(sed -n 's/^Interpreter: waiting screen hidden at update \([0-9]*\)$/\1/p' "$out")
if [ -n "$shown" ] && [ -n "$french_at" ] && [ -n "$hidden" ]; then
    [ $((french_at - shown)) -ge 29 ] && [ $((french_at - shown)) -le 36 ] || fail "French applied $((french_at - shown)) frames after the waiting screen showed"
    [ $((hidden - french_at)) -ge 26 ] && [ $((hidden - french_at)) -le 33 ] || fail "the waiting screen hid $((hidden - french_at)) frames after French was applied"
fi
[ "$(grep -c '^Interpreter: waiting screen shown' "$out")" -eq 1 ] || fail "the waiting screen did not show once"

# The loopback server publishes the table of version 1.1; a copy of the folder downloads it.
mkdir -p "$work/served"
cp "$source_folder/served-texts.txt" "$work/served/texts.txt"
python3 "$source_root/Tests/Classes/WWWTestServer.py" --root "$work/served" >"$work/server.out" 2>&1 &
server=$!
for _ in $(seq 1 200); do grep -q '^port ' "$work/server.out" && break; sleep 0.05; done
port=$(sed -n 's/^port //p' "$work/server.out")
if [ -z "$port" ]; then
    fail "the loopback server did not start"
else
    cp -r "$source_folder" "$work/download-source"
    sed -i "s|^    field serverBase \"\"\$|    field serverBase \"http://127.0.0.1:$port/files/\"|; s|^  field checkUrlsOnline 0\$|  field checkUrlsOnline 1|" "$work/download-source/languages.txt"
    grep -q "127.0.0.1:$port" "$work/download-source/languages.txt" && grep -q '^  field checkUrlsOnline 1$' "$work/download-source/languages.txt" ||
        fail "the downloading copy's description was not made"
    "$bin/OndrelDataFolderWriter" --description "$work/download-source/languages.txt" --bundle "$work/download" --baked "$baked" >/dev/null ||
        fail "the downloading copy: the writer failed"
    "$bin/MirrakMetadataWriter" "$work/download/Data/Managed" >/dev/null || fail "the downloading copy: the metadata writer failed"
    # The loopback server speaks plain http, so the shell says so for the connection: that notice
    # is this run's expected output (checked, not passed over); the rest is clean.
    http_notice="You are using download over http. Currently Ondrel adds NSAllowsArbitraryLoads to Info.plist to simplify transition, but it will be removed soon. Please consider updating to https."
    out="$work/download.out"
    run "$out" "$work/home-download" "$work/de.profile" --bundle "$work/download" --scene Boot
    grep -qxF "$http_notice" "$out" || fail "download run: the shell's notice for a plain-http connection is missing"
    grep -vxF "$http_notice" "$out" >"$out.rest"
    expect_clean "$out.rest"
    # The answer arrives while the boot scene runs: the menu starts with the newer table.
    grep -qxF "Interpreter: the text table comes from http://127.0.0.1:$port/files/" "$out" || fail "download run: the download was not pointed at the loopback server"
    expect_menu "$out" 1.1 de no 10 "Willkommen zurück" Deutsch
    cache="$work/home-download/Documents/texts.cache"
    [ -f "$cache" ] && cmp -s "$cache" "$work/served/texts.txt" || fail "the downloaded table is not the cache file"
    [ -z "$(find "$work/home-download/Documents" -name '*.tmp')" ] || fail "the cache's temporary file was left behind"

    # The second start without the network: the cached table from the start.
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=""
    out="$work/cached.out"
    run "$out" "$work/home-download" "$work/de.profile" --bundle "$work/download" --scene Boot
    grep -vxF "$http_notice" "$out" >"$out.rest"
    expect_clean "$out.rest"
    expect_menu "$out" 1.1 de no 10 "Willkommen zurück" Deutsch
    grep -q ": table 1.0," "$out" && fail "the cached run showed the built-in table"
    cmp -s "$cache" "$work/served/texts.txt" || fail "the cached run changed the cache file"
fi

if [ "$failures" -ne 0 ]; then
    for file in "$work"/*.out; do
        echo "---- $(basename "$file")"
        cat "$file"
    done
    echo "$failures failure(s)"
    exit 1
fi
echo "languages end to end: passed"
