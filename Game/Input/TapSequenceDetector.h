// TapSequenceDetector: recognises a series of quick taps (releases of the primary pointer button),
// such as the five taps that open a hidden developer screen. Its owner polls it once per frame.
// The pauses are measured on the unscaled clock, so a paused game does not stretch them. Main
// thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class TapSequenceDetector : public mr::Object
{
    MR_CLASS(TapSequenceDetector, mr::Object)
public:
    int32_t requiredTaps; // at least 1
    float maxGap;         // seconds; never negative
    // The unscaled times of the latest taps, oldest first; 0 marks an empty slot.
    mr::Array<float> tapTimes;

    // A count below 1 is taken as 1 (with one error), a negative gap as 0.
    void ctor(int32_t taps, float gap);

    // Forgets every tap.
    void Reset();
    // True on the frame whose release completes a series (the series then starts again).
    bool Poll();
};
} // namespace Brelloq
