// Time of impact of two moving convex shapes (conservative advancement with a separating-axis
// root finder) in the 2D rigid-body engine. Pure function of its input plus relaxed diagnostic
// counters: any thread.
#pragma once

#include "Modules/Physics2D/Engine/b2Distance.h"

namespace physics2d
{
struct b2TOIInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Sweep sweepA;
    b2Sweep sweepB;
    /// The sweep interval is [0, tMax].
    float tMax;
};

struct b2TOIOutput
{
    enum State
    {
        e_unknown = 0,
        e_failed = 1,
        e_overlapped = 2,
        e_touching = 3,
        e_separated = 4,
    };

    State state;
    float t;
};

/// Process-wide diagnostics of TimeOfImpact (times in milliseconds); results never depend on
/// them.
extern std::atomic<int32> b2_toiCalls;
extern std::atomic<int32> b2_toiIters;
extern std::atomic<int32> b2_toiMaxIters;
extern std::atomic<int32> b2_toiRootIters;
extern std::atomic<int32> b2_toiMaxRootIters;
extern std::atomic<float> b2_toiTime;
extern std::atomic<float> b2_toiMaxTime;

/// The first time in [0, tMax] at which the shapes come within the target separation.
void TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input);
} // namespace physics2d
