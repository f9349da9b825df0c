// The evaluator that writes float curves into the animated fields of a script playable's managed
// object. The animation module makes and destroys it (IAnimation); the playable owns the pointer
// and evaluates it before the behaviour's "PrepareFrame". Main thread.
#pragma once

class IAnimatedPropertyEvaluator
{
public:
    virtual ~IAnimatedPropertyEvaluator() = default;
    // Writes every bound field of the object whose memory starts at objectData, sampled at `time`
    // seconds of the playable's local time.
    virtual void Evaluate(void* objectData, float time) = 0;
};
