// The audio module: its interface object (IAudio, published through SetIAudio while the engine
// runs), its three player-loop phase callbacks, and its start-up and clean-up, which the engine's
// module list runs (the module installs them from its own static initialisation). Almost every
// interface operation forwards to the audio manager, looked up in the manager table on each call
// (the manager is made later than the module, by the manager loading, and may be absent); the
// custom-filter operations go to the filter record and the sample-provider ones to the
// sample-provider registry. Main thread only.
#pragma once

#include "Runtime/Interfaces/IAudio.h"

class AudioModule final : public IAudio
{
public:
    void SetListenerPause(bool pause) override;
    void SetGlobalPause(bool pause) override;
    void FixedUpdate() override;
    /// The manager's frame work, then the sound manager's when there is one.
    void Update() override;
    uint64_t GetDSPClock() override;
    int GetOutputSampleRate() override;
    int GetDSPBufferSize() override;
    void NotifySampleProvidersBeforeQuit() override;
    void NotifySampleProvidersAfterRender() override;
    void NotifySampleProvidersWorldReplaced() override;
    void NotifySampleProvidersFourth() override;
    void NotifySampleProvidersFifth() override;
    /// Null: no clip class is built into this module yet, so every stream is refused.
    AudioClip* CreateClipFromStream(void* stream, const char* url, bool streamWhileLoading, bool compressed, int soundType) override;
    /// True for the clip extensions other than the MPEG ones ("mp2", "mp3").
    bool IsStreamableExtension(const char* extension) override;
    AudioKitDSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateCustomFilter(MonoBehaviour& behaviour) override;
    void DestroyCustomFilter(AudioCustomFilter* filter) override;
    AudioKitDSP* GetCustomFilterDSP(AudioCustomFilter* filter) override;
    void SetDSPBypass(AudioKitDSP* dsp, bool bypass) override;
    void ApplySettings(int mode) override;
    bool SetOutputDevice(const AudioKitGuid* guid) override;
    void SetRequestedOutputDevice(const AudioKitGuid* guid) override;
    int GetNumOutputDrivers() override;
    bool IsAudioDisabled() override;
};

/// The module's start-up: makes the interface object, publishes it and fills the three phase
/// slots (fixed step, frame, after rendering). A second call does nothing.
void AudioModuleInitialize();
/// The module's clean-up: empties the three slots, publishes null, then frees the object.
void AudioModuleCleanup();

/// What the phase callbacks ask before they call in: whether the world plays this frame (fixed
/// step), and whether this is a graphics frame on a device that can render (after rendering).
/// The player loop's answers unless a test installs its own.
struct AudioModulePhaseQueries
{
    bool (*worldPlayingThisFrame)() = nullptr;
    bool (*graphicsFrame)() = nullptr;
    bool (*deviceCanRender)() = nullptr;
};
/// Installs queries (a null member keeps the player loop's); returns the previous set.
AudioModulePhaseQueries SetAudioModulePhaseQueries(const AudioModulePhaseQueries& queries);

/// The three phase callbacks, as the slots hold them.
void AudioFixedUpdatePhase();
void AudioUpdatePhase();
void AudioAfterRenderPhase();
