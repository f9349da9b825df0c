/*
 * Turns the channel values sampled at two times into one step of motion, with the root and feet
 * expressed relative to that motion. EvaluateClipRootMotion drives it: it normalises both times,
 * reads transforms through the clip's index table, and takes the motion from its own curves or
 * else from the root's heading. Offsets and baking come before the loop-pose correction and the
 * step, and mirroring after them, since each stage works on the transforms the previous one left.
 * The helpers keep no state; results go to the caller's record.
 */
#include "Runtime/Animation/Quorrel/ClipRootMotion.h"

#include <cmath>

#include "Runtime/Animation/Quorrel/QuorrelMath.h"

namespace quorrel
{
namespace ClipRootMotionFile
{
using math::InverseXform;
using math::MulXform;
using math::NormalizeQuat;
using math::QuatMul;

const float kPi = 3.14159265358979f;

float3 T3(float x, float y, float z)
{
    return float3{x, y, z, 0.0f};
}

/// A loop count far beyond any frame step is a corrupt time; cap it so composing stays bounded.
int LoopCount(float k)
{
    // Converting NaN or a float outside the int range is undefined, so NaN counts as no loops and
    // the rest is clamped. At the cap, 2^20, XformPower takes 21 rounds.
    const float kCap = 1048576.0f;
    if (!(k == k))
        return 0;
    return static_cast<int>(k > kCap ? kCap : (k < -kCap ? -kCap : k));
}

/// The twist of q about Y; an upside-down rotation has none.
float4 Heading(const float4& q)
{
    // With y and w both near zero there is no length to normalise, so the identity is returned.
    if (q.y * q.y + q.w * q.w <= 1e-30f)
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    return NormalizeQuat(float4{0.0f, q.y, 0.0f, q.w});
}

// Height stays in the translation; the pitch and roll dropped here end up in the root relative to
// the motion.
xform HeadingX(const xform& x)
{
    xform r;
    r.t = x.t;
    r.q = Heading(x.q);
    return r;
}

/// (t·x.t, normalize(t·x.q.xyz, x.q.w)): the vector part scaled, not interpolated.
xform WeightX(const xform& x, float t)
{
    xform r;
    r.t = T3(t * x.t.x, t * x.t.y, t * x.t.z);
    // The tangent of the half angle is scaled, not the angle: a quarter turn about Y at t = 0.5
    // gives 2·atan(0.5), about 53 degrees instead of 45.
    r.q = NormalizeQuat(float4{t * x.q.x, t * x.q.y, t * x.q.z, x.q.w});
    return r;
}

/// Across the YZ plane: t = (−x, y, z), q = (x, −y, −z, w).
xform MirrorX(const xform& x)
{
    xform r = x;
    r.t.x = -x.t.x;
    r.q = float4{x.q.x, -x.q.y, -x.q.z, x.q.w};
    return r;
}

/// A foot that changes sides: mirrored, then turned half about Y.
xform MirrorFootX(const xform& x)
{
    xform r = MirrorX(x);
    r.q = QuatMul(r.q, float4{0.0f, 1.0f, 0.0f, 0.0f});
    return r;
}

float Length3(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}

/// Reads channel c through the index table from a per-slot array; unbound reads fallback.
template<class Read>
float Channel(const ClipMuscleConstant& constant, int c, float fallback, Read read)
{
    // The same slot numbers index both the sampled values and the value deltas.
    const SInt32 slot = constant.m_IndexArray[c];
    return slot < 0 ? fallback : read(slot);
}

template<class Read>
xform ChannelsToXform(const ClipMuscleConstant& constant, int first, Read read)
{
    xform x;
    x.t = T3(Channel(constant, first, 0.0f, read), Channel(constant, first + 1, 0.0f, read), Channel(constant, first + 2, 0.0f, read));
    // The fallback of 1 for w makes a wholly unbound rotation the identity instead of four zeros.
    x.q = NormalizeQuat(float4{Channel(constant, first + 3, 0.0f, read), Channel(constant, first + 4, 0.0f, read),
                               Channel(constant, first + 5, 0.0f, read), Channel(constant, first + 6, 1.0f, read)});
    return x;
}

/// The smallest of the motion's own height and the two feet's heights (root·goal).
void ClampHeightToFeet(xform& motion, const xform& root, const xform& leftGoal, const xform& rightGoal)
{
    const float left = MulXform(root, leftGoal).t.y;
    const float right = MulXform(root, rightGoal).t.y;
    motion.t.y = std::fmin(motion.t.y, std::fmin(left, right));
}

/// Linear and angular speed of one foot's delta over dt.
void FootSpeed(const xform& delta, float dt, float* speed)
{
    // Keeps the divisions below finite near a half turn.
    const float w = std::fabs(delta.q.w) < 1e-6f ? 1e-6f : delta.q.w;
    speed[0] = Length3(delta.t.x, delta.t.y, delta.t.z) / dt;
    // A quarter turn about Y has y / w = 1, so 2·atan(1) = 1.571 radians, or 3.142 per second for
    // dt = 0.5. dt must not be zero.
    speed[1] = Length3(2.0f * std::atan(delta.q.x / w), 2.0f * std::atan(delta.q.y / w), 2.0f * std::atan(delta.q.z / w)) / dt;
}
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    for (int c = kMotionChannel; c < kMotionChannel + 7; ++c)
        if (constant.m_IndexArray[c] != -1)
            return true;
    return false;
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    for (int c = kRootChannel; c < kRootChannel + 7; ++c)
        if (constant.m_IndexArray[c] != -1)
            return true;
    return false;
}

xform ValuesToXform(const ClipMuscleConstant& constant, const float* values, int first)
{
    return ClipRootMotionFile::ChannelsToXform(constant, first, [values](SInt32 slot) { return values[slot]; });
}

xform DeltaStartToXform(const ClipMuscleConstant& constant, int first)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    return ClipRootMotionFile::ChannelsToXform(constant, first, [deltas](SInt32 slot) { return deltas[slot].m_Start; });
}

xform DeltaStopToXform(const ClipMuscleConstant& constant, int first)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    return ClipRootMotionFile::ChannelsToXform(constant, first, [deltas](SInt32 slot) { return deltas[slot].m_Stop; });
}

ClipTimeSpan ComputeClipTime(bool loop, float& normalizedTime, float& loopCount, bool negativeTime, float time, float startTime, float stopTime,
                             float cycleOffset, float speed)
{
    float f;
    if (loop)
    {
        float k;
        // modf gives both parts the sign of the sum: -1.25 splits into k = -1 and f = -0.25, which
        // negativeTime lifts to 0.75.
        f = std::modf(cycleOffset + time, &k);
        loopCount = k;
        if (negativeTime)
            f += 1.0f;
    }
    else
    {
        loopCount = 0.0f;
        f = time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
    }
    // signbit also catches -0.0, which a test for speed < 0 would miss.
    if (std::signbit(speed))
        f = 1.0f - f;
    normalizedTime = f;
    const float length = stopTime - startTime;
    return ClipTimeSpan{startTime + length * f, length};
}

xform XformPower(const xform& x, int n)
{
    // Square and multiply: the same product as n compositions in log n steps.
    xform result;
    // For n = 5, binary 101, result takes x, base is squared to x² and x⁴, and result becomes
    // x·x⁴. The squaring after the last bit is skipped as nothing would use it.
    xform base = x;
    while (n > 0)
    {
        if (n & 1)
            result = math::MulXform(result, base);
        n >>= 1;
        if (n > 0)
            base = math::MulXform(base, base);
    }
    return result;
}

xform AddLoopsToXform(const xform& x, const xform& start, const xform& stop, int n, float speed)
{
    if (n == 0)
        return x;
    const bool backwards = (n < 0) != std::signbit(speed);
    // stop·inv(start) carries the start pose onto the stop pose, so it multiplies from the left.
    // With z going from 0 to 2 without rotation, x at z = 0.5 and n = 3 lands at 6.5.
    const xform loop = backwards ? math::MulXform(start, math::InverseXform(stop)) : math::MulXform(stop, math::InverseXform(start));
    return math::MulXform(XformPower(loop, n < 0 ? -n : n), x);
}

void ApplyMotionOffset(xform& target, const float4& offset, const float4& offsetRotation, const xform& reference, bool keepRotation, bool keepY,
                       bool keepXZ)
{
    // The offset is added without being turned by offsetRotation. The keep flags come last, so a
    // kept component discards its offset.
    target.t = float3{target.t.x + offset.x, target.t.y + offset.y, target.t.z + offset.z, target.t.w};
    target.q = math::NormalizeQuat(math::QuatMul(offsetRotation, target.q));
    if (keepRotation)
        target.q = reference.q;
    if (keepY)
        target.t.y = reference.t.y;
    if (keepXZ)
    {
        target.t.x = reference.t.x;
        target.t.z = reference.t.z;
    }
}

void EvaluateClipRootMotion(const ClipMuscleConstant& c, const ClipMotionInput& input, const float* previousValues, const float* currentValues,
                            RootMotionRecord& record, bool humanoid)
{
    using namespace ClipRootMotionFile;
    // Comes before the early return so that every path starts from a cleared record; the foot
    // deltas and motionXZWeight are not assigned on all paths.
    ClearRootMotion(record);
    const bool motionCurves = HasMotionCurves(c);
    if (!motionCurves && !HasRootCurves(c) && !humanoid)
        return;

    // Times.
    const float cycleOffset = c.m_CycleOffset + input.cycleOffset;
    const bool loop = c.m_LoopTime;
    const bool negativeTime = input.time < 0.0f;
    float t1, k1, t0, k0;
    // Both calls take the sign of the current time, so the added 1 goes to both fractions or to
    // neither.
    ComputeClipTime(loop, t1, k1, negativeTime, input.time, c.m_StartTime, c.m_StopTime, cycleOffset, input.speed);
    ComputeClipTime(loop, t0, k0, negativeTime, input.previousTime, c.m_StartTime, c.m_StopTime, cycleOffset, input.speed);
    // Two mirror requests cancel out.
    const bool mirror = c.m_Mirror != input.mirror;

    const xform r1 = ValuesToXform(c, currentValues, kRootChannel);
    const xform r0 = ValuesToXform(c, previousValues, kRootChannel);
    const xform& startX = c.m_StartX;
    const xform& stopX = c.m_StopX;
    const xform& leftGoalDelta = c.m_DeltaPose.m_GoalArray[kLeftFootGoal].m_X;
    const xform& rightGoalDelta = c.m_DeltaPose.m_GoalArray[kRightFootGoal].m_X;
    xform lf1, rf1, lf0, rf0;
    if (humanoid)
    {
        lf1 = ValuesToXform(c, currentValues, kLeftFootGoalChannel);
        rf1 = ValuesToXform(c, currentValues, kRightFootGoalChannel);
        lf0 = ValuesToXform(c, previousValues, kLeftFootGoalChannel);
        rf0 = ValuesToXform(c, previousValues, kRightFootGoalChannel);
    }

    // Motion at start, stop, now and before.
    xform ms, me, m1, m0;
    if (motionCurves)
    {
        // Authored motion curves are used as they are; level, orientation offset and baking apply
        // only to motion derived from the root.
        ms = DeltaStartToXform(c, kMotionChannel);
        me = DeltaStopToXform(c, kMotionChannel);
        m1 = ValuesToXform(c, currentValues, kMotionChannel);
        m0 = ValuesToXform(c, previousValues, kMotionChannel);
    }
    else
    {
        ms = HeadingX(DeltaStartToXform(c, kRootChannel));
        me = HeadingX(DeltaStopToXform(c, kRootChannel));
        m1 = HeadingX(r1);
        m0 = HeadingX(r0);
        if (humanoid && c.m_HeightFromFeet)
        {
            // Must precede the offsets, which read the height of ms.
            ClampHeightToFeet(ms, startX, c.m_LeftFootStartX, c.m_RightFootStartX);
            // The stop pose of a foot is derived from its start pose: the delta satisfies start =
            // stop·delta, so stop = start·inv(delta).
            ClampHeightToFeet(me, stopX, MulXform(c.m_LeftFootStartX, InverseXform(leftGoalDelta)),
                              MulXform(c.m_RightFootStartX, InverseXform(rightGoalDelta)));
            ClampHeightToFeet(m1, r1, lf1, rf1);
            ClampHeightToFeet(m0, r0, lf0, rf0);
        }

        // Level and orientation offsets; a baked component keeps its start value.
        float4 offset{0.0f, c.m_Level, 0.0f, 0.0f};
        const float a = c.m_OrientationOffsetY * 0.017453292f;
        // Wraps the angle to half a turn either side of zero: 270 degrees becomes -90. The sign is
        // put back afterwards because the wrap works on the absolute value.
        float wrapped = std::fmod(std::fabs(a) + kPi, 2.0f * kPi) - kPi;
        if (a < 0.0f)
            wrapped = -wrapped;
        float h = 0.5f * wrapped;
        h = h > 1.5707954f ? 1.5707954f : (h < -1.5707954f ? -1.5707954f : h);
        float4 offsetRotation{0.0f, std::sin(h), 0.0f, std::cos(h)};
        // Subtracting the start height puts the start exactly at the level: a start at 0.9 with
        // level 0.1 gives an offset of -0.8.
        if (c.m_KeepOriginalPositionY)
            offset.y = c.m_Level - ms.t.y;
        if (c.m_KeepOriginalPositionXZ)
        {
            offset.x = -ms.t.x;
            offset.z = -ms.t.z;
        }
        if (c.m_KeepOriginalOrientation)
        {
            // The conjugate inverts a unit quaternion, so the start heading cancels and ms ends up
            // facing along the orientation offset alone.
            const float4 conj{-ms.q.x, -ms.q.y, -ms.q.z, ms.q.w};
            offsetRotation = NormalizeQuat(QuatMul(offsetRotation, conj));
        }
        const xform startReference = ms;
        // ms is offset first with nothing kept, because the loop below uses the offset ms as the
        // reference for baked components.
        ApplyMotionOffset(ms, offset, offsetRotation, startReference, false, false, false);
        for (xform* m : {&me, &m1, &m0})
            ApplyMotionOffset(*m, offset, offsetRotation, ms, c.m_LoopBlendOrientation, c.m_LoopBlendPositionY, c.m_LoopBlendPositionXZ);
        record.motionXZWeight = c.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    // Root relative to motion, with the loop-pose correction.
    xform q1 = MulXform(InverseXform(m1), r1);
    xform q0 = MulXform(InverseXform(m0), r0);
    if (c.m_LoopTime && c.m_LoopBlend)
    {
        // d takes the relative root at the stop to the one at the start. Weighted by normalised
        // time it changes nothing at 0 and closes the gap fully at 1, so the loop joins without a
        // jump.
        const xform d = MulXform(InverseXform(MulXform(InverseXform(me), stopX)), MulXform(InverseXform(ms), startX));
        q1 = MulXform(q1, WeightX(d, t1));
        q0 = MulXform(q0, WeightX(d, t0));
        if (humanoid)
        {
            lf1 = MulXform(lf1, WeightX(leftGoalDelta, t1));
            rf1 = MulXform(rf1, WeightX(rightGoalDelta, t1));
            lf0 = MulXform(lf0, WeightX(leftGoalDelta, t0));
            rf0 = MulXform(rf0, WeightX(rightGoalDelta, t0));
        }
    }
    xform f1l, f1r, f0l, f0r;
    if (humanoid)
    {
        // Moves the feet from root space to motion space, using the corrected root.
        f1l = MulXform(q1, lf1);
        f1r = MulXform(q1, rf1);
        f0l = MulXform(q0, lf0);
        f0r = MulXform(q0, rf0);
    }

    // Motion delta, loops crossed included.
    const xform m1Looped = loop ? AddLoopsToXform(m1, ms, me, LoopCount(k1 - k0), input.speed) : m1;
    xform delta = MulXform(InverseXform(m0), m1Looped);
    {
        const float w = std::fabs(delta.q.w) < 1e-6f ? 1e-6f : delta.q.w;
        // Dividing by w leaves tangents of half angles, and makes q and -q give the same result.
        // Derived motion then keeps only the turn about Y, and baked components are set to exactly
        // zero.
        float4 v{delta.q.x / w, delta.q.y / w, delta.q.z / w, 1.0f};
        if (!motionCurves)
        {
            v.x = 0.0f;
            v.z = 0.0f;
            if (c.m_LoopBlendOrientation)
                v.y = 0.0f;
            if (c.m_LoopBlendPositionY)
                delta.t.y = 0.0f;
            if (c.m_LoopBlendPositionXZ)
            {
                delta.t.x = 0.0f;
                delta.t.z = 0.0f;
            }
        }
        delta.q = NormalizeQuat(v);
    }
    // Done after delta, which already holds the loops crossed in this step. The speed of 0 leaves
    // the direction to the sign of the loop count.
    if (loop && input.accumulateLoops)
        m1 = AddLoopsToXform(m1, ms, me, LoopCount(k1), 0.0f);

    if (humanoid && mirror)
    {
        m1 = MirrorX(m1);
        ms = MirrorX(ms);
        me = MirrorX(me);
        q1 = MirrorX(q1);
        delta = MirrorX(delta);
        // Each side is built from the other, so all four are computed before any is overwritten.
        const xform left1 = MirrorFootX(f1r), right1 = MirrorFootX(f1l);
        const xform left0 = MirrorFootX(f0r), right0 = MirrorFootX(f0l);
        f1l = left1;
        f1r = right1;
        f0l = left0;
        f0r = right0;
    }

    // Normalised time back to seconds: a step of 0.1 in a clip of length 2 at speed 2 lasts 0.1.
    // Speed 0 gives 0 instead of a division by zero.
    const float dt = input.speed == 0.0f ? 0.0f : (input.time - input.previousTime) * (c.m_StopTime - c.m_StartTime) / std::fabs(input.speed);
    record.deltaTime = dt;
    SetLinearVelocity(record, float4{delta.t.x, delta.t.y, delta.t.z, 0.0f});
    SetAngularVelocity(record, delta.q);
    record.rootX = q1;
    if (input.relativeToStart)
    {
        // ms is already mirrored here if m1 and me are, so the three stay in one space.
        const xform invStart = InverseXform(ms);
        record.motionX = MulXform(invStart, m1);
        record.motionStartX = xform();
        record.motionStopX = MulXform(invStart, me);
    }
    else
    {
        record.motionX = m1;
        record.motionStartX = ms;
        record.motionStopX = me;
    }
    if (humanoid)
    {
        record.leftFootX = f1l;
        record.rightFootX = f1r;
        if (dt != 0.0f)
        {
            // The foot now as seen from the foot before. A planted foot yields the identity, since
            // its backward move in motion space cancels delta.
            record.leftFootDeltaX = MulXform(MulXform(InverseXform(f0l), delta), f1l);
            record.rightFootDeltaX = MulXform(MulXform(InverseXform(f0r), delta), f1r);
            FootSpeed(record.leftFootDeltaX, dt, record.leftFootSpeed);
            FootSpeed(record.rightFootDeltaX, dt, record.rightFootSpeed);
        }
    }
}
}
