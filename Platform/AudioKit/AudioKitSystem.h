// The audio kit's system: the software mixer that owns sounds, channels, channel groups and DSP
// units, its output (no sound, capture, offline pump, ALSA), its mixer, stream and loader threads,
// and the process-wide memory, log and thread hooks. Calls may come from any thread (one lock
// guards the kit's state); callbacks run where their type says (AudioKitTypes.h).
#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

// ---- process-wide set-up ----------------------------------------------------------------------

/// Installs the memory callbacks for every later allocation of the layer (poolmem must be null and
/// poollen 0: the layer has no pool of its own). memtypeflags selects the memory types that go to
/// the callbacks (AUDIOKIT_MEMORY_ALL for all); the others use the C heap. Only while no system
/// exists (else AUDIOKIT_ERR_BAD_STATE). Null callbacks restore the C heap.
AudioKitResult AudioKitMemoryInitialize(void* poolmem, int poollen, AudioKitMemoryAllocCallback useralloc,
                                        AudioKitMemoryReallocCallback userrealloc, AudioKitMemoryFreeCallback userfree,
                                        AudioKitMemoryType memtypeflags);
/// Bytes and blocks the layer holds now (all memory types together).
void AudioKitMemoryGetStats(unsigned long long* currentbytes, unsigned long long* currentblocks);

/// Where the layer's log lines go (null: standard error).
void AudioKitSetLogFunction(AudioKitLogFunction function);
/// The thread hooks the mixer, stream and loader threads call at start and exit (either may be null).
void AudioKitSetThreadHooks(AudioKitThreadHook onThreadStart, AudioKitThreadHook onThreadExit);
/// The debug level is recorded and answered; the layer's own log does not depend on it.
AudioKitResult AudioKitDebugGetLevel(unsigned int* level);
AudioKitResult AudioKitDebugSetLevel(unsigned int level);

/// Creates a system (not yet initialised). Release it with AudioKitSystem::release.
AudioKitResult AudioKitSystemCreate(AudioKitSystem** system);

/// Kit calls whose next result a test can force (forceNextResult).
enum AudioKitForcedCall : int
{
    AUDIOKIT_FORCED_PLAYSOUND = 0,
    AUDIOKIT_FORCED_PLAYDSP = 1,
    AUDIOKIT_FORCED_CREATESOUND = 2,
    AUDIOKIT_FORCED_CALL_COUNT = 3,
};

class AudioKitSystem
{
public:
    // ---- lifetime ----
    /// Closes the system and frees it with everything it still owns.
    AudioKitResult release();
    /// Starts the output and the layer's threads. maxchannels is the virtual-channel limit (1 to 4095).
    AudioKitResult init(int maxchannels, AudioKitInitFlags flags, void* extradriverdata);
    /// Stops the output and every channel (their end callbacks run before close returns), then frees
    /// every sound, channel group and DSP unit the system still holds: release them first if you
    /// keep pointers. init may be called again.
    AudioKitResult close();
    /// Main-thread work: delivers ended channels' callbacks, raised system events and the
    /// device-list test hook. Call once per frame.
    AudioKitResult update();
    AudioKitResult getVersion(unsigned int* version);

    // ---- set-up before init ----
    AudioKitResult setOutput(AudioKitOutputType output);
    AudioKitResult getOutput(AudioKitOutputType* output);
    AudioKitResult getNumDrivers(int* numdrivers);
    AudioKitResult getDriverInfo(int id, char* name, int namelen, AudioKitGuid* guid);
    AudioKitResult getDriverCaps(int id, unsigned int* caps, int* controlpaneloutputrate, AudioKitSpeakerMode* controlpanelspeakermode);
    AudioKitResult setDriver(int driver);
    AudioKitResult getDriver(int* driver);
    AudioKitResult setSpeakerMode(AudioKitSpeakerMode speakermode);
    AudioKitResult getSpeakerMode(AudioKitSpeakerMode* speakermode);
    /// Block length in frames (16 to 8192) and the number of blocks the device buffers (2 to 16).
    AudioKitResult setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    AudioKitResult getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    /// samplerate must be one of the supported rates (README) or AUDIOKIT_ERR_INVALID_PARAM;
    /// numoutputchannels 0 takes the speaker mode's count; maxinputchannels 1 to 32.
    AudioKitResult setSoftwareFormat(int samplerate, AudioKitSoundFormat format, int numoutputchannels, int maxinputchannels, AudioKitResampler resamplemethod);
    AudioKitResult getSoftwareFormat(int* samplerate, AudioKitSoundFormat* format, int* numoutputchannels, int* maxinputchannels, AudioKitResampler* resamplemethod, int* bits);
    /// The real (audible) voice limit, 0 to 4095; past it the least important channels go virtual.
    AudioKitResult setSoftwareChannels(int numsoftwarechannels);
    AudioKitResult getSoftwareChannels(int* numsoftwarechannels);
    /// Recorded only: streams buffer decodebuffersize frames (see AudioKitCreateSoundExInfo).
    AudioKitResult setStreamBufferSize(unsigned int filebuffersize, AudioKitTimeUnit filebuffersizetype);
    /// File callbacks for every sound without its own; null restores the layer's own file reading.
    /// The two asynchronous slots are not supported and must be null; blockalign is recorded.
    AudioKitResult setFileSystem(AudioKitFileOpenCallback useropen, AudioKitFileCloseCallback userclose, AudioKitFileReadCallback userread,
                                 AudioKitFileSeekCallback userseek, void* userasyncread, void* userasynccancel, int blockalign);
    AudioKitResult setCallback(AudioKitSystemCallback callback);
    AudioKitResult set3DRolloffCallback(AudioKit3DRolloffCallback callback);
    /// Accepts an output plug-in description and answers a handle; nothing calls the plug-in.
    AudioKitResult registerOutput(const AudioKitOutputDescription* description, unsigned int* handle);

    // ---- objects ----
    AudioKitResult createSound(const char* name_or_data, AudioKitMode mode, AudioKitCreateSoundExInfo* exinfo, AudioKitSound** sound);
    /// createSound with AUDIOKIT_CREATESTREAM added.
    AudioKitResult createStream(const char* name_or_data, AudioKitMode mode, AudioKitCreateSoundExInfo* exinfo, AudioKitSound** sound);
    AudioKitResult createChannelGroup(const char* name, AudioKitChannelGroup** channelgroup);
    AudioKitResult getMasterChannelGroup(AudioKitChannelGroup** channelgroup);
    AudioKitResult createDSP(const AudioKitDSPDescription* description, AudioKitDSP** dsp);
    /// There are no built-in units: always AUDIOKIT_ERR_UNSUPPORTED.
    AudioKitResult createDSPByType(AudioKitDSPType type, AudioKitDSP** dsp);
    /// There is no reverb: always AUDIOKIT_ERR_UNSUPPORTED.
    AudioKitResult createReverb(void** reverb);

    // ---- playing ----
    /// Starts a sound on a free channel (channelid AUDIOKIT_CHANNEL_FREE). Past the virtual limit:
    /// AUDIOKIT_ERR_CHANNEL_ALLOC; a stream not yet primed or a sound still opening: AUDIOKIT_ERR_NOTREADY.
    AudioKitResult playSound(int channelid, AudioKitSound* sound, bool paused, AudioKitChannel** channel);
    /// Runs a unit as a channel's source: its read callback fills each block (input zeros).
    AudioKitResult playDSP(int channelid, AudioKitDSP* dsp, bool paused, AudioKitChannel** channel);
    AudioKitResult getChannelsPlaying(int* channels);
    /// The DSP clock: output frames mixed since init, as a 64-bit tick in two words.
    AudioKitResult getDSPClock(unsigned int* hi, unsigned int* lo);

    // ---- 3D ----
    /// dopplerscale is recorded only (the layer computes no Doppler: pitch comes through
    /// setFrequency); distancefactor and rolloffscale are recorded for the rolloff callback's users.
    AudioKitResult set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    AudioKitResult get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    /// Listener 0 is the one that pans; others are recorded.
    AudioKitResult set3DListenerAttributes(int listener, const AudioKitVector* pos, const AudioKitVector* vel, const AudioKitVector* forward, const AudioKitVector* up);
    AudioKitResult get3DListenerAttributes(int listener, AudioKitVector* pos, AudioKitVector* vel, AudioKitVector* forward, AudioKitVector* up);

    AudioKitResult setUserData(void* userdata);
    AudioKitResult getUserData(void** userdata);

    // ---- outputs (the layer's own) ----
    /// OFFLINE output only: mixes numblocks blocks on the calling thread (streams are filled here too).
    AudioKitResult pump(unsigned int numblocks);
    /// CAPTURE and OFFLINE outputs: also write the output to a WAV file (32-bit float), finished at
    /// close. Set before init; null for none.
    AudioKitResult setCaptureWavFile(const char* path);
    /// CAPTURE and OFFLINE outputs: the interleaved float frames mixed since init or the last clear.
    AudioKitResult getCaptureBuffer(const float** frames, unsigned int* numframes);
    AudioKitResult clearCaptureBuffer();

    // ---- test hooks ----
    /// The next call of that kind answers result without doing anything (AUDIOKIT_OK clears it).
    AudioKitResult forceNextResult(AudioKitForcedCall call, AudioKitResult result);
    /// While set, non-blocking opens stay in AUDIOKIT_OPENSTATE_OPENING.
    AudioKitResult holdNonBlockingOpens(bool hold);
    /// The next update() calls the system callback with AUDIOKIT_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED.
    AudioKitResult raiseDeviceListChanged();

protected:
    AudioKitSystem() = default;
    ~AudioKitSystem() = default;
    AudioKitSystem(const AudioKitSystem&) = delete;
    AudioKitSystem& operator=(const AudioKitSystem&) = delete;
};
