// AudioCustomFilter: the native record behind a script behaviour whose script defines the audio
// filter callback. It owns one kit unit (made bypassed: it runs only while the behaviour is
// enabled), which the listener runs on everything routed through the FX groups or a source runs
// on its own sound. The unit's user data is this record; its bypass is kept here while the kit is
// rebuilt. The unit's block callback that hands the samples to the script comes with the script
// filters; until then the unit passes its input on. Main thread.
#pragma once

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

private:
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
