// AudioCustomFilter: the native record behind a script behaviour whose script defines the audio
// filter callback. It owns one kit unit (made bypassed: it runs only while the behaviour is
// enabled), which the listener runs on everything routed through the FX groups or a source runs
// on its own sound. The unit's user data is this record; its bypass is kept here while the kit is
// rebuilt. The unit's block callback hands each block to the script's "OnAudioFilterRead" on the
// kit's mixer thread (in a pooled managed array, under the pool's filter mutex) and takes back
// what the script wrote; a block whose call throws passes through unchanged. Main thread, but for
// the block callback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKitTypes.h"

class AudioBehaviour;
class AudioKitCalls;
class AudioKitDSP;
class GameObject;
class MonoBehaviour;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    /// Makes the unit (bypassed) when audio runs and there is none yet.
    void CreateDSP();
    AudioKitDSP* GetOrCreateDSP();
    AudioKitDSP* GetDSP() const { return m_DSP; }
    /// Releases the unit; the next GetOrCreateDSP makes a new one.
    void ReleaseDSP();
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }

    /// The unit's bypass, saved before the kit closes and restored after it is rebuilt (true
    /// until then: the unit is made bypassed).
    bool m_SavedBypassState = true;
    /// The listener whose effect group runs the unit, or the source that plays the unit as its
    /// sound; a unit is used by one of the two at a time.
    AudioBehaviour* m_Listener = nullptr;
    AudioBehaviour* m_PlayingSource = nullptr;

    /// The unit's block callback (the kit's mixer thread).
    static AudioKitResult ReadCallback(AudioKitDSPState* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);
    /// True while the script method runs.
    bool IsInCallback() const { return m_InCallback; }

private:
    /// A script that throws every block would log every block: each distinct message is logged
    /// once, the repeats are counted and summarised once per second of processed samples.
    struct ExceptionLog
    {
        static constexpr size_t kMaxDistinctMessages = 16;
        std::vector<std::string> seen;
        uint64_t repeats = 0;
        uint64_t framesSinceSummary = 0;
    };
    void ReportException(void* exception);
    void CountFrames(unsigned int frames);

    ExceptionLog m_ExceptionLog;
    void* m_Domain = nullptr;
    bool m_InCallback = false;
    AudioKitDSP* m_DSP = nullptr;
    AudioKitCalls* m_Kit = nullptr; ///< the calls the unit was made through
    MonoBehaviour* m_Behaviour;
};

/// Calls the function with each script behaviour of the game object, in component order.
void ForEachScriptBehaviour(GameObject& gameObject, void (*function)(MonoBehaviour& behaviour, void* context), void* context);
/// The filter record a unit belongs to (its user data), or null.
AudioCustomFilter* GetCustomFilterOfDSP(AudioKitCalls& kit, AudioKitDSP* dsp);
/// Releases the units of the game object's script filters (their records make new ones on demand).
void ReleaseScriptFilterDSPs(GameObject& gameObject);
