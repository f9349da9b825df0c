// The audio module's interface object, published through SetIAudio (ModuleInterfaces.h) by the
// module's initialisation and withdrawn (null) by its clean-up. The core, the scripting bridge and
// the playables reach audio only through it, and test for null before every call. The operations
// keep this order (the slot order); each answers its neutral value here, and the module overrides
// every one. There is no virtual destructor: the module owns its object and deletes it as what
// it is. Main thread only.
#pragma once

#include <cstdint>

class AudioClip;
class AudioCustomFilter;
class AudioKitDSP;
class MonoBehaviour;
struct AudioKitGuid;

class IAudio
{
public:
    // 0, 1: the listener's pause and the player's (application) pause.
    virtual void SetListenerPause(bool pause) {}
    virtual void SetGlobalPause(bool pause) {}
    // 2, 3: the fixed-step and the frame work of the audio manager (then of the sound manager).
    virtual void FixedUpdate() {}
    virtual void Update() {}
    // 4 to 6: the DSP clock (output frames mixed since the output started), the output sample
    // rate and the DSP block length in frames; 0 while audio is not running.
    virtual uint64_t GetDSPClock() { return 0; }
    virtual int GetOutputSampleRate() { return 0; }
    virtual int GetDSPBufferSize() { return 0; }
    // 7 to 11: the sample-provider notifications, in the registry's order: before the player
    // quits or unloads, after each rendered frame, when a scene load replaces the world, and
    // the fourth and fifth.
    virtual void NotifySampleProvidersBeforeQuit() {}
    virtual void NotifySampleProvidersAfterRender() {}
    virtual void NotifySampleProvidersWorldReplaced() {}
    virtual void NotifySampleProvidersFourth() {}
    virtual void NotifySampleProvidersFifth() {}
    // 12: a clip that plays a download stream (soundType 0: from the URL's extension); null when
    // the stream is refused.
    virtual AudioClip* CreateClipFromStream(void* stream, const char* url, bool streamWhileLoading, bool compressed, int soundType)
    {
        return nullptr;
    }
    // 13: whether a file of this extension (any case) can be streamed while it downloads.
    virtual bool IsStreamableExtension(const char* extension) { return false; }
    // 14 to 18: the custom filter behind a script behaviour's audio filter callback: its unit
    // (made when missing), a new filter for a behaviour, its deletion (null is ignored), its unit
    // without making one, and a unit's bypass.
    virtual AudioKitDSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* filter) { return nullptr; }
    virtual AudioCustomFilter* CreateCustomFilter(MonoBehaviour& behaviour) { return nullptr; }
    virtual void DestroyCustomFilter(AudioCustomFilter* filter) {}
    virtual AudioKitDSP* GetCustomFilterDSP(AudioCustomFilter* filter) { return nullptr; }
    virtual void SetDSPBypass(AudioKitDSP* dsp, bool bypass) {}
    // 19 to 21: reserved; each answers the interface itself.
    virtual IAudio* Reserved19() { return this; }
    virtual IAudio* Reserved20() { return this; }
    virtual IAudio* Reserved21() { return this; }
    // 22: the audio settings were changed: apply them (the kit is rebuilt when its configuration changed).
    virtual void ApplySettings(int mode) {}
    // 23 to 25: the output device by its 16-byte identifier (null or all zero: the default), the
    // device asked for, and the number of output drivers; false and 0 without a manager.
    virtual bool SetOutputDevice(const AudioKitGuid* guid) { return false; }
    virtual void SetRequestedOutputDevice(const AudioKitGuid* guid) {}
    virtual int GetNumOutputDrivers() { return 0; }
    // 26: true without an audio manager or when the project disables audio.
    virtual bool IsAudioDisabled() { return true; }

protected:
    IAudio() = default;
    ~IAudio() = default;
    IAudio(const IAudio&) = default;
    IAudio& operator=(const IAudio&) = default;
};
