// The legacy animation's network provider: the enabled flag, weight and time of each state of an
// Animation component, for the legacy multiplayer layer. One instance, made by the Animation
// class initialisation and published through SetIAnimationStateNetworkProvider. Main thread.
#pragma once

#include "Runtime/Interfaces/IAnimationStateNetworkProvider.h"

class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Animation& animation) override;
    void WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int count) override;
    void ReadStates(Animation& animation, const AnimationStateNetworkRecord* records, int count) override;
};
