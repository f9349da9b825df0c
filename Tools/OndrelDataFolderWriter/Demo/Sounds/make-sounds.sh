#!/usr/bin/env bash
# Writes the demo's sound files beside this script (run it again only to change them): tiny mono
# clips at 16 kHz, a WAV each for the cues and an Ogg Vorbis file for the background loop.
#   tone440.wav  cue 4: 0.2 s of 440 Hz at full scale, which the cue plays at half volume
#   click.wav    cue 7 (the interface click) and cue 0: 0.05 s of 1 kHz at half scale
#   gong.wav     cue 3: 0.3 s of 220 Hz at half scale
#   loop.ogg     cue 8 (the loop): 0.5 s of 330 Hz at half scale
set -euo pipefail
cd "$(dirname "$0")"
sox -n -r 16000 -b 16 -c 1 tone440.wav synth 0.2 sine 440
sox -n -r 16000 -b 16 -c 1 click.wav synth 0.05 sine 1000 vol 0.5
sox -n -r 16000 -b 16 -c 1 gong.wav synth 0.3 sine 220 vol 0.5
sox -n -r 16000 -b 16 -c 1 loop.wav synth 0.5 sine 330 vol 0.5
oggenc -Q -q 0 -o loop.ogg loop.wav
rm loop.wav
