/*
 * Keeps the times of the latest releases in a fixed-length array used as a sliding window: a
 * release shifts out the oldest time and stores its own at the end. A series is complete when no
 * slot is empty and no two neighbours lie further apart than the allowed gap.
 */
#include "Game/Input/TapSequenceDetector.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
void TapSequenceDetector::ctor(int32_t taps, float gap)
{
    Base::ctor();
    if (taps < 1)
    {
        // No slot at all would make every release a completed series.
        OndrelEngine::Debug::LogError(mr::String::Format(u"TapSequenceDetector: the number of taps must be at least 1; 1 is used instead of {0}"_ms, taps));
        taps = 1;
    }
    requiredTaps = taps;
    maxGap = gap < 0.0f ? 0.0f : gap;
    // Reset sizes the array from requiredTaps, so the count must be set first.
    Reset();
}

void TapSequenceDetector::Reset()
{
    tapTimes = mr::Array<float>::New(requiredTaps);
}

bool TapSequenceDetector::Poll()
{
    if (!OndrelEngine::Input::GetMouseButtonUp(0))
        return false;
    const int32_t count = tapTimes.get_Length();
    for (int32_t i = 0; i + 1 < count; ++i)
        tapTimes[i] = tapTimes[i + 1];
    tapTimes[count - 1] = OndrelEngine::Time::get_unscaledTime();
    // With 3 taps and a gap of 0.5, releases at 1.0, 1.3 and 2.0 fail on the pause of 0.7; further
    // ones at 2.2 and 2.4 leave 2.0, 2.2, 2.4, which passes.
    for (int32_t i = 0; i < count; ++i)
    {
        if (tapTimes[i] == 0.0f)
            return false;
        if (i + 1 < count && tapTimes[i + 1] - tapTimes[i] > maxGap)
            return false;
    }
    Reset();
    return true;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TapSequenceDetector, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TapSequenceDetector");
    MR_FIELD(c, requiredTaps, mr::Private);
    MR_FIELD(c, maxGap, mr::Private);
    MR_FIELD(c, tapTimes, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Reset, mr::Public);
    MR_METHOD(c, Poll, mr::Public);
}
