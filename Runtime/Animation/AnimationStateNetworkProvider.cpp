/*
 * Copies playback values between an Animation's states and an array of records, matched by index
 * alone, so writer and reader need their states in the same order.
 */
#include "Runtime/Animation/AnimationStateNetworkProvider.h"

#include <algorithm>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"

int AnimationStateNetworkProvider::GetStateCount(Animation& animation)
{
    // States are built first, so the count and the GetStateAt calls after it see the complete
    // list.
    animation.BuildAnimationStates();
    return static_cast<int>(animation.GetStateCount());
}

void AnimationStateNetworkProvider::WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int count)
{
    // A count past the states is cut to them: the caller's records past it stay as they were.
    const int n = std::min(count, GetStateCount(animation));
    // A negative count copies nothing.
    for (int i = 0; i < n; ++i)
    {
        const AnimationState& state = *animation.GetStateAt(static_cast<size_t>(i));
        records[i] = AnimationStateNetworkRecord{state.IsEnabled(), state.GetWeight(), static_cast<float>(state.GetTime())};
    }
}

void AnimationStateNetworkProvider::ReadStates(Animation& animation, const AnimationStateNetworkRecord* records, int count)
{
    const int n = std::min(count, GetStateCount(animation));
    for (int i = 0; i < n; ++i)
    {
        AnimationState& state = *animation.GetStateAt(static_cast<size_t>(i));
        // Enabling a disabled state restarts its clock, so the received time runs on from now.
        state.SetEnabled(records[i].enabled);
        state.SetWeight(records[i].weight);
        state.SetTime(records[i].time);
    }
}
