// OndrelEngine.Animation: the script side of the legacy clip player: whether it plays, its
// default clip started in a play mode, and its states by index or by enumeration (the count is
// read again every step, so states added or removed during a walk move its end). Main thread.
#pragma once

#include "Managed/OndrelEngine/AnimationModule/AnimationState.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine
{
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

class Animation;

// Walks an animation's states from index 0; the index is -1 before the first step.
class AnimationStateEnumerator : public mr::Object, public System::Collections::IEnumerator
{
    MR_CLASS(AnimationStateEnumerator, mr::Object)
public:
    mr::Ref<Animation> m_Outer;
    int32_t m_CurrentIndex;

    void ctor(mr::Ref<Animation> outer)
    {
        Base::ctor();
        m_Outer = outer;
        m_CurrentIndex = -1;
    }
    // NullReferenceException without an animation (as Current).
    bool MoveNext() override;
    mr::Ref<mr::Object> get_Current() override;
    void Reset() override { m_CurrentIndex = -1; }
};

class Animation : public Behaviour
{
    MR_CLASS(Animation, Behaviour)
public:
    void ctor() { Base::ctor(); }
    bool get_isPlaying();
    // The default clip; false (and logged by the engine) when the animation has none.
    bool Play() { return PlayDefaultAnimation(PlayMode::StopSameLayer); }
    bool Play(PlayMode mode) { return PlayDefaultAnimation(mode); }
    bool PlayDefaultAnimation(PlayMode mode);
    int32_t GetClipCount();
    // An index outside 0 .. count - 1 is refused by the engine ("Animation State out of bounds!").
    mr::Ref<AnimationState> GetStateAtIndex(int32_t index);
    int32_t GetStateCount();
    mr::Ref<AnimationStateEnumerator> EnumerateStates() { return mr::New<AnimationStateEnumerator>(mr::Ref<Animation>(this)); }
    mr::Ref<System::Collections::IEnumerator> GetEnumerator() { return EnumerateStates(); }
};
} // namespace OndrelEngine
