// The audio module's interface object, published through SetIAudio.
// Abstract: the module that fills the slot derives from it and adds the operations its readers
// call. Reached through ModuleInterfaces.h; main thread.
#pragma once

#include <cstdint>

class MonoBehaviour;

class IAudio
{
public:
    virtual ~IAudio() {}

    // The clock queries the director reads; each answers 0 while the audio system is not running.
    // The current output position in samples.
    virtual uint64_t GetAudioClock() const { return 0; }
    virtual uint32_t GetOutputSampleRate() const { return 0; }
    // The mixing block size in samples.
    virtual uint32_t GetAudioBlockSize() const { return 0; }

    // The custom filter that runs a script's OnAudioFilterRead (null when none can be made).
    virtual void* CreateCustomFilter(MonoBehaviour& behaviour) { return nullptr; }
    // The filter's DSP, made when needed.
    virtual void* GetOrCreateDSP(void* filter) { return nullptr; }
    // The DSP of an existing filter, or null.
    virtual void* GetDSP(void* filter) { return nullptr; }
    virtual void DestroyCustomFilter(void* filter) {}
    virtual void SetDSPBypass(void* dsp, bool bypass) {}
    // Called before a scene load replaces the world (its sources go with the old objects).
    virtual void WillReplaceWorld() {}
};
