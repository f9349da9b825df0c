// The kit sound type a clip's file extension stands for: the audio clip's table for download
// streams, also asked by the audio interface whether an extension streams while it downloads.
#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

/// The type of an extension (exact match after ASCII lower-casing; every other text, and null,
/// gives AUDIOKIT_SOUND_TYPE_UNKNOWN): "ogg" Ogg Vorbis, "mp2" and "mp3" MPEG, "wav", "it", "xm",
/// "s3m", "mod".
AudioKitSoundType AudioSoundTypeFromExtension(const char* extension);
