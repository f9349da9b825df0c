// The audio kit: the engine's sound layer, a software mixer of our own over libsndfile,
// libvorbis and ALSA. This header brings in the whole interface; README.md in this folder says
// what the layer does and what it leaves out (no hardware voices, reverb or built-in effects;
// linear resampling; equal-power 3D panning; the supported rates; the sound-bank container).
#pragma once

#include "Platform/AudioKit/AudioKitChannel.h"
#include "Platform/AudioKit/AudioKitChannelGroup.h"
#include "Platform/AudioKit/AudioKitDSP.h"
#include "Platform/AudioKit/AudioKitResult.h"
#include "Platform/AudioKit/AudioKitSound.h"
#include "Platform/AudioKit/AudioKitSystem.h"
#include "Platform/AudioKit/AudioKitTypes.h"
