/*
 * Finds when two moving shapes first come within a small target distance, by advancing a time t1
 * that starts at 0. Each round measures the distance at t1, takes a separating axis from the
 * simplex cache that call filled, and pulls a second time t2 back from the end of the interval
 * until the deepest points along that axis are at the target. Then t1 moves to t2 and a new axis
 * is taken. SeparationFunction supplies the distance along the axis as a function of time, and the
 * global atomics gather statistics over all calls.
 */
#include "Modules/Physics2D/Engine/b2TimeOfImpact.h"

#include "Modules/Physics2D/Engine/b2Timer.h"

namespace physics2d
{
// Relaxed atomics suffice because each counter stands alone and no other data is published through
// it. The times are in milliseconds.
std::atomic<int32> b2_toiCalls{0};
std::atomic<int32> b2_toiIters{0};
std::atomic<int32> b2_toiMaxIters{0};
std::atomic<int32> b2_toiRootIters{0};
std::atomic<int32> b2_toiMaxRootIters{0};
std::atomic<float> b2_toiTime{0.0f};
std::atomic<float> b2_toiMaxTime{0.0f};

namespace b2TimeOfImpactDetail
{
// The separation of the two shapes along the axis found by the last distance call, as a
// function of time.
struct SeparationFunction
{
    enum Type
    {
        // The axis is fixed in world space. For the two face types it is stored in the local frame
        // of the shape owning the face and turns with it.
        e_points,
        e_faceA,
        e_faceB,
    };

    float Initialize(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Sweep& sweepA,
        const b2DistanceProxy* proxyB, const b2Sweep& sweepB, float t1)
    {
        m_proxyA = proxyA;
        m_proxyB = proxyB;
        int32 count = cache->count;
        m_sweepA = sweepA;
        m_sweepB = sweepB;

        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t1);
        m_sweepB.GetTransform(&xfB, t1);

        // One cached pair means the closest features are two vertices, so the axis is simply the
        // line between them at t1.
        if (count == 1)
        {
            m_type = e_points;
            b2Vec2 localPointA = m_proxyA->GetVertex(cache->indexA[0]);
            b2Vec2 localPointB = m_proxyB->GetVertex(cache->indexB[0]);
            b2Vec2 pointA = b2Mul(xfA, localPointA);
            b2Vec2 pointB = b2Mul(xfB, localPointB);
            m_axis = pointB - pointA;
            float s = m_axis.Normalize();
            m_localPoint.SetZero();
            return s;
        }
        if (cache->indexA[0] == cache->indexA[1])
        {
            // Two points on B and one on A.
            m_type = e_faceB;
            b2Vec2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
            b2Vec2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);
            // A perpendicular of the edge, which may point either way. For an edge from (0,0) to
            // (2,0) with A's point at (1,3), a normal of (0,-1) gives s = -3; the flip below makes
            // it (0,1) and 3, so the axis points towards the other shape.
            m_axis = b2Cross(localPointB2 - localPointB1, 1.0f);
            m_axis.Normalize();
            b2Vec2 normal = b2Mul(xfB.q, m_axis);
            m_localPoint = 0.5f * (localPointB1 + localPointB2);
            b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            b2Vec2 pointA = b2Mul(xfA, proxyA->GetVertex(cache->indexA[0]));
            float s = b2Dot(pointA - pointB, normal);
            if (s < 0.0f)
            {
                m_axis = -m_axis;
                s = -s;
            }
            return s;
        }
        // Two points on A and one or two on B.
        m_type = e_faceA;
        b2Vec2 localPointA1 = m_proxyA->GetVertex(cache->indexA[0]);
        b2Vec2 localPointA2 = m_proxyA->GetVertex(cache->indexA[1]);
        m_axis = b2Cross(localPointA2 - localPointA1, 1.0f);
        m_axis.Normalize();
        b2Vec2 normal = b2Mul(xfA.q, m_axis);
        m_localPoint = 0.5f * (localPointA1 + localPointA2);
        b2Vec2 pointA = b2Mul(xfA, m_localPoint);
        b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
        float s = b2Dot(pointB - pointA, normal);
        if (s < 0.0f)
        {
            m_axis = -m_axis;
            s = -s;
        }
        return s;
    }

    // The deepest points along the axis at t and their separation.
    float FindMinSeparation(int32* indexA, int32* indexB, float t) const
    {
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);

        *indexA = -1;
        *indexB = -1;
        switch (m_type)
        {
        case e_points:
            *indexA = m_proxyA->GetSupport(b2MulT(xfA.q, m_axis));
            *indexB = m_proxyB->GetSupport(b2MulT(xfB.q, -m_axis));
            break;
        case e_faceA:
            *indexB = m_proxyB->GetSupport(b2MulT(xfB.q, -b2Mul(xfA.q, m_axis)));
            break;
        case e_faceB:
            *indexA = m_proxyA->GetSupport(b2MulT(xfA.q, -b2Mul(xfB.q, m_axis)));
            break;
        }
        return Separation(xfA, xfB, *indexA, *indexB);
    }

    // The separation of the given points along the axis at t.
    float Evaluate(int32 indexA, int32 indexB, float t) const
    {
        // The vertex pair is the caller's and stays fixed while t varies, so the root finder
        // follows a single pair instead of jumping between vertices.
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);
        return Separation(xfA, xfB, indexA, indexB);
    }

    // The separation along the axis of the given points (the face's own point for a face axis).
    float Separation(const b2Transform& xfA, const b2Transform& xfB, int32 indexA, int32 indexB) const
    {
        switch (m_type)
        {
        case e_points:
        {
            b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            // Signed: positive while B's point lies ahead of A's along the axis, negative once
            // they have passed each other.
            return b2Dot(pointB - pointA, m_axis);
        }
        case e_faceA:
        {
            b2Vec2 normal = b2Mul(xfA.q, m_axis);
            b2Vec2 pointA = b2Mul(xfA, m_localPoint);
            b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            return b2Dot(pointB - pointA, normal);
        }
        case e_faceB:
        {
            b2Vec2 normal = b2Mul(xfB.q, m_axis);
            b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            return b2Dot(pointA - pointB, normal);
        }
        }
        return 0.0f;
    }

    // Borrowed pointers, so the proxies must outlive this object; the sweeps are copies.
    const b2DistanceProxy* m_proxyA;
    const b2DistanceProxy* m_proxyB;
    b2Sweep m_sweepA, m_sweepB;
    Type m_type;
    b2Vec2 m_localPoint;
    b2Vec2 m_axis;
};

void AtomicAdd(std::atomic<float>& counter, float value)
{
    float current = counter.load(std::memory_order_relaxed);
    // A failed exchange reloads current, so the sum is rebuilt from the latest value and no other
    // thread's addition is lost.
    while (!counter.compare_exchange_weak(current, current + value, std::memory_order_relaxed))
    {
    }
}
} // namespace b2TimeOfImpactDetail

// The meaning of output->t depends on the state: 0 when overlapped, the time of contact when
// touching, tMax when separated, and the time reached so far when failed. Every way out of the
// main loop sets both fields.
void TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input)
{
    b2Timer timer;
    b2_toiCalls.fetch_add(1, std::memory_order_relaxed);

    output->state = b2TOIOutput::e_unknown;
    output->t = input->tMax;

    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;
    b2Sweep sweepA = input->sweepA;
    b2Sweep sweepB = input->sweepB;
    // Large rotations would make the root finder inaccurate.
    sweepA.Normalize();
    sweepB.Normalize();

    float tMax = input->tMax;
    float totalRadius = proxyA->m_radius + proxyB->m_radius;
    // Aims for a slight overlap of the rounded shapes, so that contact exists at the result. Two
    // skins of 0.01 give max(0.005, 0.02 - 0.015) = 0.005, while two radii of 0.5 give 0.985.
    float target = b2Max(b2_linearSlop, totalRadius - 3.0f * b2_linearSlop);
    // A quarter of the slop, 0.00125. With a target of 0.005, distances from about 0.00375 to
    // 0.00625 count as being at the target.
    float tolerance = 0.25f * b2_linearSlop;

    float t1 = 0.0f;
    constexpr int32 kMaxIterations = 20;
    constexpr int32 kMaxPushBacks = b2_maxPolygonVertices;
    constexpr int32 kMaxRootIterations = 50;
    int32 iteration = 0;

    b2SimplexCache cache;
    // An empty cache makes the first distance call start afresh; later rounds start from the
    // previous simplex.
    cache.count = 0;
    b2DistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    // Distances are between the core shapes, since target already accounts for the radii.
    distanceInput.useRadii = false;

    for (;;)
    {
        b2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);

        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        b2DistanceOutput distanceOutput;
        Distance(&distanceOutput, &cache, &distanceInput);

        // The shapes overlap: give up on continuous collision.
        if (!(distanceOutput.distance > 0.0f))
        {
            // The negated comparison also brings a NaN distance here.
            output->state = b2TOIOutput::e_overlapped;
            output->t = 0.0f;
            break;
        }
        if (distanceOutput.distance < target + tolerance)
        {
            output->state = b2TOIOutput::e_touching;
            output->t = t1;
            break;
        }

        b2TimeOfImpactDetail::SeparationFunction fcn;
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);

        // Push back the separating axis's deepest points from the end of the interval.
        bool done = false;
        // Every new axis is tried against the whole remaining interval; t2 only moves earlier
        // while this axis is in use.
        float t2 = tMax;
        int32 pushBackIteration = 0;
        for (;;)
        {
            int32 indexA, indexB;
            float s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);

            // Still separated at the end: no impact.
            if (s2 > target + tolerance)
            {
                output->state = b2TOIOutput::e_separated;
                output->t = tMax;
                done = true;
                break;
            }
            // Close enough at t2: advance the sweeps there.
            if (s2 > target - tolerance)
            {
                // Ends work on this axis only. The outer loop measures the true distance at the
                // new t1 and either reports contact or picks another axis.
                t1 = t2;
                break;
            }

            // Uses the pair that is deepest at t2, not at t1, because that pair's crossing of the
            // target is the one being sought.
            float s1 = fcn.Evaluate(indexA, indexB, t1);
            // The points already overlap at t1: the root finder cannot work.
            if (!(s1 >= target - tolerance))
            {
                output->state = b2TOIOutput::e_failed;
                output->t = t1;
                done = true;
                break;
            }
            if (s1 <= target + tolerance)
            {
                output->state = b2TOIOutput::e_touching;
                output->t = t1;
                done = true;
                break;
            }

            // s1 > target > s2: find the root, alternating bisection and the secant rule.
            int32 rootIterationCount = 0;
            // The bracket keeps the separation above the target at a1 and at or below it at a2.
            float a1 = t1, a2 = t2;
            for (;;)
            {
                // Bisection goes first and guarantees progress; the secant step speeds up nearly
                // linear motion. With target 0.005 and separations 0.045 at 0 and -0.015 at 1,
                // bisection tries 0.5 and finds 0.015, then the secant gives 0.5 + (-0.01 * 0.5) /
                // (-0.03), about 0.667, where linear motion meets the target.
                float t;
                if (rootIterationCount & 1)
                    t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
                else
                    t = 0.5f * (a1 + a2);
                ++rootIterationCount;
                b2_toiRootIters.fetch_add(1, std::memory_order_relaxed);

                float s = fcn.Evaluate(indexA, indexB, t);
                if (b2Abs(s - target) < tolerance)
                {
                    // Another vertex may be deeper at this earlier time, so the push-back loop
                    // searches again from here.
                    t2 = t;
                    break;
                }
                if (s > target)
                {
                    a1 = t;
                    s1 = s;
                }
                else
                {
                    a2 = t;
                    s2 = s;
                }
                if (rootIterationCount == kMaxRootIterations)
                    break;
            }
            b2AtomicMax(b2_toiMaxRootIters, rootIterationCount);

            ++pushBackIteration;
            // Leaves t1 unchanged and done false, so the outer loop takes another round, which
            // counts towards its own limit.
            if (pushBackIteration == kMaxPushBacks)
                break;
        }

        // Reached only after a full round: a call that finds overlap or contact in its first
        // distance query records 0 iterations.
        ++iteration;
        b2_toiIters.fetch_add(1, std::memory_order_relaxed);
        if (done)
            break;
        if (iteration == kMaxIterations)
        {
            // Running out of rounds is reported as a failure at the latest time reached, not as a
            // separation.
            output->state = b2TOIOutput::e_failed;
            output->t = t1;
            break;
        }
    }

    b2AtomicMax(b2_toiMaxIters, iteration);
    float elapsed = timer.GetMilliseconds();
    b2AtomicMax(b2_toiMaxTime, elapsed);
    b2TimeOfImpactDetail::AtomicAdd(b2_toiTime, elapsed);
}
} // namespace physics2d
