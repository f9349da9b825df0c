// AudioBehaviour: the abstract base of the audio source and the audio listener. It carries the
// links by which the audio manager keeps its members on its lists and the operations the manager
// asks of them while it drives them (updates come through Behaviour's own operations). Sources
// and listeners override what concerns them; the rest does nothing. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Core/LinkedList.h"

class AudioBehaviour : public Behaviour
{
public:
    explicit AudioBehaviour(MemLabelId label) : Behaviour(label), m_ManagerNode(this), m_ScheduledNode(this) {}
    ~AudioBehaviour() override;

    const TypeRecord* GetType() const override;

    // ---- what the audio manager asks of its members ----
    /// The manager's frame step and fixed step of an active member (listeners first, then sources).
    virtual void AudioUpdate() {}
    virtual void AudioFixedUpdate() {}
    /// Sources: pause or resume every channel after the manager's pause state changed.
    virtual void UpdatePauseState() {}
    /// Sources: a scheduled start was reached: delay the main channel's start to this DSP tick
    /// and mark the start delay as set.
    virtual void SetScheduledStartDelay(uint64_t dspTick) { (void)dspTick; }
    /// Sources: let go of every kit unit and group before the kit closes.
    virtual void ReleaseDSPsAndGroups() {}
    /// Listeners: let go of the script filter units of the game object before the kit closes.
    virtual void ReleaseFilterDSPs() {}
    /// Listeners: route the game object's script filters into the listener group again.
    virtual void RouteScriptFilters() {}

    /// The manager's links: the active-source list or the listener list, and the scheduled-source
    /// list with the schedule value (seconds: 0 now, below 0 a delay, above 0 an absolute time).
    ListNode<AudioBehaviour> m_ManagerNode;
    ListNode<AudioBehaviour> m_ScheduledNode;
    double m_ScheduleValue = 0.0;
};
