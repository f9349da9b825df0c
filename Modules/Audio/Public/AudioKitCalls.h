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
    X(AudioKitChannelGroup, "group.", setVolume, (, float volume), (volume))                                                 \
    X(AudioKitChannelGroup, "group.", getDSPHead, (, AudioKitDSP** dsp), (dsp))                                              \
    X(AudioKitChannelGroup, "group.", addDSP, (, AudioKitDSP* dsp, AudioKitDSPConnection** connection), (dsp, connection))   \
    X(AudioKitDSP, "dsp.", release, (), ())                                                                                    \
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
    X(AudioKitDSP, "dsp.", setBypass, (, bool bypass), (bypass))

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
