// The animation module's state provider for networked animation, published through
// SetIAnimationStateNetworkProvider: the legacy multiplayer layer reads and writes the enabled
// flag, weight and time of every state of an Animation component through it. Reached through
// ModuleInterfaces.h; main thread.
#pragma once

#include <cstdint>

class Animation;

/// One state's networked values.
struct AnimationStateNetworkRecord
{
    bool enabled;
    float weight;
    float time;
};

class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() {}
    /// Builds the component's states when needed; the number of states (clones included).
    virtual int GetStateCount(Animation& animation) = 0;
    /// The first `count` states' values; count must not exceed GetStateCount.
    virtual void WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int count) = 0;
    /// Sets the first `count` states from the records (the time as the state's SetTime does).
    virtual void ReadStates(Animation& animation, const AnimationStateNetworkRecord* records, int count) = 0;
};
