// The audio kit calls the audio manager makes, behind one table of virtual operations: the
// process-wide instance forwards each to the kit unchanged; a test puts its own in front to log
// the calls in order and to answer chosen ones with a result of its choosing. Each operation has
// the kit's own name and takes the kit object first. Called wherever the manager runs (the main
// thread); the forwarding instance itself keeps no state.
#pragma once

#include "Platform/AudioKit/AudioKit.h"

// Strips the parentheses of a macro argument.
#define ONDREL_AUDIO_KIT_EXPAND(...) __VA_ARGS__

// X(object class, log prefix, operation, (, parameters...), (arguments...)): every kit object
// operation the manager reaches. The log prefix names the object kind in a call log ("" for the
// system, "group.", "dsp.").
#define ONDREL_AUDIO_KIT_OBJECT_CALLS(X)                                                                                        \
    X(AudioKitSystem, "", release, (), ())                                                                                     \
    X(AudioKitSystem, "", init, (, int maxchannels, AudioKitInitFlags flags, void* extradriverdata), (maxchannels, flags, extradriverdata)) \
    X(AudioKitSystem, "", close, (), ())                                                                                       \
    X(AudioKitSystem, "", update, (), ())                                                                                      \
    X(AudioKitSystem, "", getVersion, (, unsigned int* version), (version))                                                  \
    X(AudioKitSystem, "", setOutput, (, AudioKitOutputType output), (output))                                                \
    X(AudioKitSystem, "", getNumDrivers, (, int* numdrivers), (numdrivers))                                                  \
    X(AudioKitSystem, "", getDriverInfo, (, int id, char* name, int namelen, AudioKitGuid* guid), (id, name, namelen, guid))  \
    X(AudioKitSystem, "", getDriverCaps, (, int id, unsigned int* caps, int* rate, AudioKitSpeakerMode* speakermode),        \
        (id, caps, rate, speakermode))                                                                                         \
    X(AudioKitSystem, "", setDriver, (, int driver), (driver))                                                               \
    X(AudioKitSystem, "", getDriver, (, int* driver), (driver))                                                              \
    X(AudioKitSystem, "", setSpeakerMode, (, AudioKitSpeakerMode speakermode), (speakermode))                                \
    X(AudioKitSystem, "", setDSPBufferSize, (, unsigned int bufferlength, int numbuffers), (bufferlength, numbuffers))       \
    X(AudioKitSystem, "", getDSPBufferSize, (, unsigned int* bufferlength, int* numbuffers), (bufferlength, numbuffers))     \
    X(AudioKitSystem, "", setSoftwareFormat,                                                                                   \
        (, int samplerate, AudioKitSoundFormat format, int numoutputchannels, int maxinputchannels, AudioKitResampler resampler), \
        (samplerate, format, numoutputchannels, maxinputchannels, resampler))                                                  \
    X(AudioKitSystem, "", getSoftwareFormat,                                                                                   \
        (, int* samplerate, AudioKitSoundFormat* format, int* numoutputchannels, int* maxinputchannels, AudioKitResampler* resampler, \
            int* bits),                                                                                                        \
        (samplerate, format, numoutputchannels, maxinputchannels, resampler, bits))                                           \
    X(AudioKitSystem, "", setSoftwareChannels, (, int numsoftwarechannels), (numsoftwarechannels))                           \
    X(AudioKitSystem, "", setStreamBufferSize, (, unsigned int size, AudioKitTimeUnit unit), (size, unit))                   \
    X(AudioKitSystem, "", setFileSystem,                                                                                       \
        (, AudioKitFileOpenCallback open, AudioKitFileCloseCallback close, AudioKitFileReadCallback read,                      \
            AudioKitFileSeekCallback seek, void* asyncread, void* asynccancel, int blockalign),                                \
        (open, close, read, seek, asyncread, asynccancel, blockalign))                                                         \
    X(AudioKitSystem, "", setCallback, (, AudioKitSystemCallback callback), (callback))                                      \
    X(AudioKitSystem, "", set3DListenerAttributes,                                                                             \
        (, int listener, const AudioKitVector* pos, const AudioKitVector* vel, const AudioKitVector* forward, const AudioKitVector* up), \
        (listener, pos, vel, forward, up))                                                                                     \
    X(AudioKitSystem, "", set3DRolloffCallback, (, AudioKit3DRolloffCallback callback), (callback))                          \
    X(AudioKitSystem, "", registerOutput, (, const AudioKitOutputDescription* description, unsigned int* handle),            \
        (description, handle))                                                                                                 \
    X(AudioKitSystem, "", createChannelGroup, (, const char* name, AudioKitChannelGroup** group), (name, group))             \
    X(AudioKitSystem, "", getMasterChannelGroup, (, AudioKitChannelGroup** group), (group))                                  \
    X(AudioKitSystem, "", createDSP, (, const AudioKitDSPDescription* description, AudioKitDSP** dsp), (description, dsp))   \
    X(AudioKitSystem, "", getDSPClock, (, unsigned int* hi, unsigned int* lo), (hi, lo))                                     \
    X(AudioKitSystem, "", set3DSettings, (, float dopplerscale, float distancefactor, float rolloffscale),                    \
        (dopplerscale, distancefactor, rolloffscale))                                                                          \
    X(AudioKitChannelGroup, "group.", release, (), ())                                                                         \
    X(AudioKitChannelGroup, "group.", addGroup, (, AudioKitChannelGroup* child), (child))                                    \
    X(AudioKitChannelGroup, "group.", getParentGroup, (, AudioKitChannelGroup** parent), (parent))                           \
    X(AudioKitChannelGroup, "group.", setAudibilityFactor, (, float factor), (factor))                                       \
    X(AudioKitChannelGroup, "group.", setVolume, (, float volume), (volume))                                                 \
    X(AudioKitChannelGroup, "group.", getDSPHead, (, AudioKitDSP** dsp), (dsp))                                              \
    X(AudioKitChannelGroup, "group.", addDSP, (, AudioKitDSP* dsp, AudioKitDSPConnection** connection), (dsp, connection))   \
    X(AudioKitDSP, "dsp.", release, (), ())                                                                                    \
    X(AudioKitDSP, "dsp.", remove, (), ())                                                                                     \
    X(AudioKitDSP, "dsp.", setActive, (, bool active), (active))                                                             \
    X(AudioKitDSPConnection, "connection.", setMix, (, float volume), (volume))                                              \
    X(AudioKitDSP, "dsp.", getInput, (, int index, AudioKitDSP** input, AudioKitDSPConnection** connection), (index, input, connection)) \
    X(AudioKitDSP, "dsp.", getOutput, (, int index, AudioKitDSP** output, AudioKitDSPConnection** connection),               \
        (index, output, connection))                                                                                           \
    X(AudioKitDSP, "dsp.", getNumInputs, (, int* numinputs), (numinputs))                                                    \
    X(AudioKitDSP, "dsp.", getInfo, (, char* name, unsigned int* version, int* channels, int* configwidth, int* configheight), \
        (name, version, channels, configwidth, configheight))                                                                  \
    X(AudioKitDSP, "dsp.", disconnectAll, (, bool inputs, bool outputs), (inputs, outputs))                                  \
    X(AudioKitDSP, "dsp.", addInput, (, AudioKitDSP* target, AudioKitDSPConnection** connection), (target, connection))      \
    X(AudioKitDSP, "dsp.", getUserData, (, void** userdata), (userdata))                                                     \
    X(AudioKitDSP, "dsp.", getBypass, (, bool* bypass), (bypass))                                                            \
    X(AudioKitDSP, "dsp.", setBypass, (, bool bypass), (bypass))                                                             \
    X(AudioKitSystem, "", createSound, (, const char* name, AudioKitMode mode, AudioKitCreateSoundExInfo* exinfo, AudioKitSound** sound), \
        (name, mode, exinfo, sound))                                                                                           \
    X(AudioKitSystem, "", playDSP, (, int channelid, AudioKitDSP* dsp, bool paused, AudioKitChannel** channel),             \
        (channelid, dsp, paused, channel))                                                                                     \
    X(AudioKitSystem, "", playSound, (, int channelid, AudioKitSound* sound, bool paused, AudioKitChannel** channel),         \
        (channelid, sound, paused, channel))                                                                                   \
    ONDREL_AUDIO_KIT_SOUND_CALLS(X)                                                                                            \
    ONDREL_AUDIO_KIT_CHANNEL_CALLS(X)

// The sound and channel operations of the sound manager and its channels.
#define ONDREL_AUDIO_KIT_SOUND_CALLS(X)                                                                                         \
    X(AudioKitSound, "sound.", release, (), ())                                                                                \
    X(AudioKitSound, "sound.", getOpenState, (, AudioKitOpenState* state, unsigned int* percent, bool* starving, bool* diskbusy), \
        (state, percent, starving, diskbusy))                                                                                  \
    X(AudioKitSound, "sound.", getNumSubSounds, (, int* count), (count))                                                     \
    X(AudioKitSound, "sound.", getSubSound, (, int index, AudioKitSound** subsound), (index, subsound))                       \
    X(AudioKitSound, "sound.", setUserData, (, void* userdata), (userdata))                                                  \
    X(AudioKitSound, "sound.", getUserData, (, void** userdata), (userdata))                                                 \
    X(AudioKitSound, "sound.", setLoopPoints, (, unsigned int start, AudioKitTimeUnit startunit, unsigned int end, AudioKitTimeUnit endunit), \
        (start, startunit, end, endunit))                                                                                      \
    X(AudioKitSound, "sound.", getLength, (, unsigned int* length, AudioKitTimeUnit unit), (length, unit))                   \
    X(AudioKitSound, "sound.", getDefaults, (, float* frequency, float* volume, float* pan, int* priority),                   \
        (frequency, volume, pan, priority))

#define ONDREL_AUDIO_KIT_CHANNEL_CALLS(X)                                                                                       \
    X(AudioKitChannel, "channel.", stop, (), ())                                                                               \
    X(AudioKitChannel, "channel.", setPaused, (, bool paused), (paused))                                                     \
    X(AudioKitChannel, "channel.", setVolume, (, float volume), (volume))                                                    \
    X(AudioKitChannel, "channel.", setFrequency, (, float frequency), (frequency))                                           \
    X(AudioKitChannel, "channel.", getFrequency, (, float* frequency), (frequency))                                          \
    X(AudioKitChannel, "channel.", setPan, (, float pan), (pan))                                                             \
    X(AudioKitChannel, "channel.", setMute, (, bool mute), (mute))                                                           \
    X(AudioKitChannel, "channel.", setPriority, (, int priority), (priority))                                                \
    X(AudioKitChannel, "channel.", setPosition, (, unsigned int position, AudioKitTimeUnit unit), (position, unit))          \
    X(AudioKitChannel, "channel.", getPosition, (, unsigned int* position, AudioKitTimeUnit unit), (position, unit))         \
    X(AudioKitChannel, "channel.", setChannelGroup, (, AudioKitChannelGroup* group), (group))                                \
    X(AudioKitChannel, "channel.", setCallback, (, AudioKitChannelCallback callback), (callback))                            \
    X(AudioKitChannel, "channel.", setUserData, (, void* userdata), (userdata))                                              \
    X(AudioKitChannel, "channel.", getUserData, (, void** userdata), (userdata))                                             \
    X(AudioKitChannel, "channel.", setMode, (, AudioKitMode mode), (mode))                                                   \
    X(AudioKitChannel, "channel.", setDelay, (, AudioKitDelayType type, unsigned int hi, unsigned int lo), (type, hi, lo))   \
    X(AudioKitChannel, "channel.", isPlaying, (, bool* playing), (playing))                                                  \
    X(AudioKitChannel, "channel.", isVirtual, (, bool* isvirtual), (isvirtual))                                              \
    X(AudioKitChannel, "channel.", set3DAttributes, (, const AudioKitVector* pos, const AudioKitVector* vel), (pos, vel))    \
    X(AudioKitChannel, "channel.", set3DMinMaxDistance, (, float mindistance, float maxdistance), (mindistance, maxdistance)) \
    X(AudioKitChannel, "channel.", set3DPanLevel, (, float level), (level))                                                  \
    X(AudioKitChannel, "channel.", set3DSpread, (, float angle), (angle))                                                    \
    X(AudioKitChannel, "channel.", get3DConeOrientation, (, AudioKitVector* orientation), (orientation))                     \
    X(AudioKitChannel, "channel.", set3DConeOrientation, (, const AudioKitVector* orientation), (orientation))               \
    X(AudioKitChannel, "channel.", setReverbProperties, (, const AudioKitReverbChannelProperties* prop), (prop))             \
    X(AudioKitChannel, "channel.", getReverbProperties, (, AudioKitReverbChannelProperties* prop), (prop))                   \
    X(AudioKitChannel, "channel.", addDSP, (, AudioKitDSP* dsp, AudioKitDSPConnection** connection), (dsp, connection))

// X(operation, kit function, (parameters...), (arguments...)): the kit's process-wide functions.
#define ONDREL_AUDIO_KIT_PROCESS_CALLS(X)                                                                                       \
    X(DebugGetLevel, AudioKitDebugGetLevel, (unsigned int* level), (level))                                                  \
    X(DebugSetLevel, AudioKitDebugSetLevel, (unsigned int level), (level))                                                   \
    X(MemoryInitialize, AudioKitMemoryInitialize,                                                                              \
        (void* poolmem, int poollen, AudioKitMemoryAllocCallback alloc, AudioKitMemoryReallocCallback realloc,                 \
            AudioKitMemoryFreeCallback free, AudioKitMemoryType memtypeflags),                                                  \
        (poolmem, poollen, alloc, realloc, free, memtypeflags))                                                                \
    X(SystemCreate, AudioKitSystemCreate, (AudioKitSystem** system), (system))

class AudioKitCalls
{
public:
    virtual ~AudioKitCalls() = default;

#define ONDREL_AUDIO_KIT_DECLARE_OBJECT_CALL(Class, prefix, name, params, args)     \
    virtual AudioKitResult name(Class* self ONDREL_AUDIO_KIT_EXPAND params) \
    {                                                                        \
        return self->name args;                                              \
    }
    ONDREL_AUDIO_KIT_OBJECT_CALLS(ONDREL_AUDIO_KIT_DECLARE_OBJECT_CALL)
#undef ONDREL_AUDIO_KIT_DECLARE_OBJECT_CALL

#define ONDREL_AUDIO_KIT_DECLARE_PROCESS_CALL(name, function, params, args) \
    virtual AudioKitResult name params                                       \
    {                                                                        \
        return function args;                                                \
    }
    ONDREL_AUDIO_KIT_PROCESS_CALLS(ONDREL_AUDIO_KIT_DECLARE_PROCESS_CALL)
#undef ONDREL_AUDIO_KIT_DECLARE_PROCESS_CALL
};

/// The forwarding instance (static storage; never destroyed).
AudioKitCalls& GetDefaultAudioKitCalls();
