// A sound of the audio kit: a sample (decoded whole into memory), a stream (decoded while it
// plays) or a container of sub-sounds, opened from a file through the file callbacks, from raw
// PCM or from PCM callbacks. Any thread may call these; a sound opened with AUDIOKIT_NONBLOCKING
// answers AUDIOKIT_ERR_NOTREADY to most calls until getOpenState reports it ready.
#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

class AudioKitSound
{
public:
    /// Frees the sound (a container frees its sub-sounds with it); channels playing it stop first.
    /// A sub-sound is released with its container (releasing it alone answers AUDIOKIT_ERR_BAD_STATE).
    AudioKitResult release();
    AudioKitResult getSystemObject(AudioKitSystem** system);
    /// state is OPENING while a non-blocking open runs, then READY or ERROR.
    AudioKitResult getOpenState(AudioKitOpenState* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy);
    AudioKitResult getLength(unsigned int* length, AudioKitTimeUnit lengthtype);
    /// frequency: the sound's default frequency; volume 1, pan 0 and priority 128 unless set.
    AudioKitResult getDefaults(float* frequency, float* volume, float* pan, int* priority);
    AudioKitResult setDefaults(float frequency, float volume, float pan, int priority);
    /// format and bits describe the decoded data as opened (a 16-bit file reports PCM16).
    AudioKitResult getFormat(AudioKitSoundType* type, AudioKitSoundFormat* format, int* channels, int* bits);
    AudioKitResult getNumSubSounds(int* numsubsounds);
    AudioKitResult getSubSound(int index, AudioKitSound** subsound);
    AudioKitResult getName(char* name, int namelen);
    /// Loop region in frames, both ends inclusive: loopstart < loopend < length (else INVALID_PARAM).
    AudioKitResult setLoopPoints(unsigned int loopstart, AudioKitTimeUnit loopstarttype, unsigned int loopend, AudioKitTimeUnit loopendtype);
    AudioKitResult getLoopPoints(unsigned int* loopstart, AudioKitTimeUnit loopstarttype, unsigned int* loopend, AudioKitTimeUnit loopendtype);
    /// Loop and 2D/3D bits only; new channels take them.
    AudioKitResult setMode(AudioKitMode mode);
    AudioKitResult getMode(AudioKitMode* mode);
    /// Reads decoded PCM in the sound's format from the read position (samples and streams that
    /// no channel plays); AUDIOKIT_ERR_FILE_EOF with the bytes read at the end.
    AudioKitResult readData(void* buffer, unsigned int lenbytes, unsigned int* read);
    /// Moves the read position of readData to a frame.
    AudioKitResult seekData(unsigned int pcm);
    AudioKitResult setUserData(void* userdata);
    AudioKitResult getUserData(void** userdata);

protected:
    AudioKitSound() = default;
    ~AudioKitSound() = default;
    AudioKitSound(const AudioKitSound&) = delete;
    AudioKitSound& operator=(const AudioKitSound&) = delete;
};
