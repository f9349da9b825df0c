/*
 * Combines root-motion records and converts between their velocities and the delta of one step. A
 * weighted average is a sequence: ZeroRootMotion once, AddRootMotion for each source, then
 * FinishRootMotion with the total of the weights, which normalises the rotations. LerpRootMotion
 * instead blends one source straight into a finished record. Add, finish, copy and lerp pick the
 * root and foot parts with the same predicates, so the calls of one sequence need the same root,
 * human and mask arguments.
 */
#include "Runtime/Animation/Quorrel/RootMotion.h"

#include <cmath>

#include "Runtime/Animation/Quorrel/QuorrelMath.h"

namespace quorrel
{
namespace RootMotionFile
{
typedef math::Ops M;

bool RootPart(bool root, bool human, const HumanPoseMask& mask)
{
    return root || (human && mask.Test(kMaskRootIndex));
}
bool LeftFootPart(bool human, const HumanPoseMask& mask)
{
    return human && MaskHasLeftFootGoal(mask);
}
bool RightFootPart(bool human, const HumanPoseMask& mask)
{
    return human && MaskHasRightFootGoal(mask);
}

// Pairs the five transforms of the root part so that copy, add and lerp visit the same set.
// ZeroRootMotion and FinishRootMotion name these fields themselves, so a transform added here must
// be added there too.
template<class Op>
void ForEachRootX(RootMotionRecord& r, const RootMotionRecord& s, Op op)
{
    op(r.rootX, s.rootX);
    op(r.motionX, s.motionX);
    op(r.motionStartX, s.motionStartX);
    op(r.motionStopX, s.motionStopX);
    op(r.extraX, s.extraX);
}

// Leaves motionXZWeight alone; CopyRootMotion copies it under the human flag instead.
void CopyRootPart(RootMotionRecord& d, const RootMotionRecord& s)
{
    d.linearVelocity = s.linearVelocity;
    d.angularVelocity = s.angularVelocity;
    ForEachRootX(d, s, [](xform& x, const xform& y) { x = y; });
    d.gravityWeight = s.gravityWeight;
}

void CopyFoot(xform& x, xform& delta, float* speed, const xform& sx, const xform& sdelta, const float* sspeed)
{
    x = sx;
    delta = sdelta;
    speed[0] = sspeed[0];
    speed[1] = sspeed[1];
}

// t += w·source t and q += w·(sign-aligned source q); the scale is left as it is. A zero
// accumulator counts as non-negative here.
void AddX(xform& x, const xform& s, M::V w)
{
    M::Store(x.t, M::Add(M::Load(x.t), M::Mul(w, M::Load(s.t))));
    const M::V q = M::Load(x.q);
    // q and −q are the same rotation, so a source in the opposite hemisphere is negated before
    // summing. With (0, 0, 0, 0.5) accumulated, a source (0, 0, 0, −1) at weight 0.5 is flipped
    // and the sum is (0, 0, 0, 1); unflipped, the two would cancel to zero.
    M::Store(x.q, M::Add(q, M::Mul(w, M::AlignNegative(q, M::Load(s.q)))));
}

// Fills the missing weight with identity, then normalises. One source of 90° about z at weight
// 0.25 leaves (0, 0, 0.177, 0.177); a rest of 0.75 in w makes it (0, 0, 0.177, 0.927), a turn of
// about 21.6°.
void CompleteRotation(float4& q, M::V rest)
{
    M::Store(q, M::Normalize(M::Add(M::Load(q), rest)));
}

// Blends scale as well, unlike AddX, and normalises at once, so no finishing call follows. Halfway
// from identity to 90° about z, the raw (0, 0, 0.354, 0.854) normalises to a 45° turn.
void LerpX(xform& x, const xform& s, M::V w)
{
    const M::X d = M::LoadX(x);
    const M::X o = M::LoadX(s);
    M::StoreX(x, {M::Lerp(d.t, o.t, w), M::Normalize(M::Lerp(d.q, M::AlignNegative(d.q, o.q), w)), M::Lerp(d.s, o.s, w)});
}

float Max(float a, float b)
{
    return a > b ? a : b;
}

float Lerp(float a, float b, float w)
{
    return a + w * (b - a);
}

void ClearTransformsAndSpeeds(RootMotionRecord& r, bool keepRoot)
{
    const xform identity;
    if (!keepRoot)
    {
        r.rootX = identity;
        r.motionX = identity;
        r.gravityWeight = 0.0f;
        r.motionXZWeight = 0.0f;
    }
    // Reset even when the root is kept, so the step length has to be set again before any velocity
    // conversion.
    r.deltaTime = 0.0f;
    r.linearVelocity = float4();
    r.angularVelocity = float4();
    r.motionStartX = identity;
    r.motionStopX = identity;
    r.leftFootX = identity;
    r.rightFootX = identity;
    r.leftFootDeltaX = identity;
    r.rightFootDeltaX = identity;
    r.extraX = identity;
    r.leftFootSpeed[0] = r.leftFootSpeed[1] = 0.0f;
    r.rightFootSpeed[0] = r.rightFootSpeed[1] = 0.0f;
}
}

void ClearRootMotion(RootMotionRecord& record)
{
    RootMotionFile::ClearTransformsAndSpeeds(record, false);
}

void ClearRootMotionKeepRoot(RootMotionRecord& record)
{
    RootMotionFile::ClearTransformsAndSpeeds(record, true);
}

void CopyRootMotion(RootMotionRecord& dst, const RootMotionRecord& src, bool root, bool human, const HumanPoseMask& mask)
{
    using namespace RootMotionFile;
    if (!root && !human)
        return;
    if (RootPart(root, human, mask))
        CopyRootPart(dst, src);
    if (!human)
        return;
    if (LeftFootPart(human, mask))
        CopyFoot(dst.leftFootX, dst.leftFootDeltaX, dst.leftFootSpeed, src.leftFootX, src.leftFootDeltaX, src.leftFootSpeed);
    if (RightFootPart(human, mask))
        CopyFoot(dst.rightFootX, dst.rightFootDeltaX, dst.rightFootSpeed, src.rightFootX, src.rightFootDeltaX, src.rightFootSpeed);
    dst.motionXZWeight = src.motionXZWeight;
}

void ZeroRootMotion(RootMotionRecord& record)
{
    // Only the quaternion differs from a default xform. Starting from identity would count as an
    // extra source of weight 1: a single 90° turn at weight 1 would finish as 45°. Parts that the
    // later calls skip keep this zero quaternion, since FinishRootMotion completes only the
    // selected ones.
    xform zero;
    zero.q = float4();
    record.linearVelocity = float4();
    record.angularVelocity = float4();
    record.rootX = record.motionX = record.motionStartX = record.motionStopX = zero;
    record.leftFootX = record.rightFootX = record.leftFootDeltaX = record.rightFootDeltaX = zero;
    record.extraX = zero;
    record.leftFootSpeed[0] = record.leftFootSpeed[1] = 0.0f;
    record.rightFootSpeed[0] = record.rightFootSpeed[1] = 0.0f;
    record.gravityWeight = 0.0f;
    record.motionXZWeight = 0.0f;
}

void AddRootMotion(RootMotionRecord& acc, const RootMotionRecord& src, bool root, bool human, const HumanPoseMask& mask, float w)
{
    using namespace RootMotionFile;
    if (!root && !human)
        return;
    const M::V wv = M::Splat(w);
    if (RootPart(root, human, mask))
    {
        M::Store(acc.linearVelocity, M::Add(M::Load(acc.linearVelocity), M::Mul(wv, M::Load(src.linearVelocity))));
        M::Store(acc.angularVelocity, M::Add(M::Load(acc.angularVelocity), M::Mul(wv, M::Load(src.angularVelocity))));
        acc.gravityWeight = acc.gravityWeight + w * src.gravityWeight;
        ForEachRootX(acc, src, [wv](xform& x, const xform& s) { AddX(x, s, wv); });
    }
    if (!human)
        return;
    // Foot speeds take the larger value: they are never averaged.
    if (LeftFootPart(human, mask))
    {
        AddX(acc.leftFootX, src.leftFootX, wv);
        AddX(acc.leftFootDeltaX, src.leftFootDeltaX, wv);
        // The weight plays no part here, so a source at weight 0 can still raise the speed.
        acc.leftFootSpeed[0] = Max(acc.leftFootSpeed[0], src.leftFootSpeed[0]);
        acc.leftFootSpeed[1] = Max(acc.leftFootSpeed[1], src.leftFootSpeed[1]);
    }
    if (RightFootPart(human, mask))
    {
        AddX(acc.rightFootX, src.rightFootX, wv);
        AddX(acc.rightFootDeltaX, src.rightFootDeltaX, wv);
        acc.rightFootSpeed[0] = Max(acc.rightFootSpeed[0], src.rightFootSpeed[0]);
        acc.rightFootSpeed[1] = Max(acc.rightFootSpeed[1], src.rightFootSpeed[1]);
    }
    acc.motionXZWeight = acc.motionXZWeight + w * src.motionXZWeight;
}

void FinishRootMotion(RootMotionRecord& record, bool root, bool human, const HumanPoseMask& mask, const float* weightSum)
{
    using namespace RootMotionFile;
    // A null weightSum counts as a total of 0: no weight is divided, and identity enters each
    // selected rotation at full weight.
    const float sum = weightSum != nullptr ? *weightSum : 0.0f;
    // Only gravityWeight and motionXZWeight are divided by the total: a gravityWeight of 1 added
    // at 0.5 is held as 0.5 and returns to 1. Translations and velocities stay as summed, so a
    // total below 1 draws them towards zero as the rotations are drawn towards identity.
    if (RootPart(root, human, mask) && sum > 0.0f)
        record.gravityWeight /= sum;
    float m = 1.0f - sum;
    // Clamped to 0 to 1, so a total of 1.5 adds no identity rather than a negative share.
    m = m > 0.0f ? (m < 1.0f ? m : 1.0f) : 0.0f;
    if (!root && !human)
        return;
    const M::V rest = M::Set(0.0f, 0.0f, 0.0f, m);
    if (RootPart(root, human, mask))
    {
        CompleteRotation(record.rootX.q, rest);
        CompleteRotation(record.motionX.q, rest);
        CompleteRotation(record.motionStartX.q, rest);
        CompleteRotation(record.motionStopX.q, rest);
        CompleteRotation(record.extraX.q, rest);
    }
    if (!human)
        return;
    if (LeftFootPart(human, mask))
    {
        CompleteRotation(record.leftFootX.q, rest);
        CompleteRotation(record.leftFootDeltaX.q, rest);
    }
    if (RightFootPart(human, mask))
    {
        CompleteRotation(record.rightFootX.q, rest);
        CompleteRotation(record.rightFootDeltaX.q, rest);
    }
    if (sum > 0.0f)
        record.motionXZWeight /= sum;
}

void LerpRootMotion(RootMotionRecord& dst, const RootMotionRecord& src, bool root, bool human, const HumanPoseMask& mask, float w)
{
    using namespace RootMotionFile;
    // The copy replaces foot speeds instead of taking the larger: with 3 in dst and 2 in src, w =
    // 0.99 keeps 3 and w = 1 gives 2.
    if (w >= 1.0f)
    {
        CopyRootMotion(dst, src, root, human, mask);
        return;
    }
    if (!root && !human)
        return;
    const M::V wv = M::Splat(w);
    if (RootPart(root, human, mask))
    {
        M::Store(dst.linearVelocity, M::Lerp(M::Load(dst.linearVelocity), M::Load(src.linearVelocity), wv));
        M::Store(dst.angularVelocity, M::Lerp(M::Load(dst.angularVelocity), M::Load(src.angularVelocity), wv));
        dst.gravityWeight = Lerp(dst.gravityWeight, src.gravityWeight, w);
        ForEachRootX(dst, src, [wv](xform& x, const xform& s) { LerpX(x, s, wv); });
    }
    if (!human)
        return;
    if (LeftFootPart(human, mask))
    {
        LerpX(dst.leftFootX, src.leftFootX, wv);
        LerpX(dst.leftFootDeltaX, src.leftFootDeltaX, wv);
        dst.leftFootSpeed[0] = Max(dst.leftFootSpeed[0], src.leftFootSpeed[0]);
        dst.leftFootSpeed[1] = Max(dst.leftFootSpeed[1], src.leftFootSpeed[1]);
    }
    if (RightFootPart(human, mask))
    {
        LerpX(dst.rightFootX, src.rightFootX, wv);
        LerpX(dst.rightFootDeltaX, src.rightFootDeltaX, wv);
        dst.rightFootSpeed[0] = Max(dst.rightFootSpeed[0], src.rightFootSpeed[0]);
        dst.rightFootSpeed[1] = Max(dst.rightFootSpeed[1], src.rightFootSpeed[1]);
    }
    dst.motionXZWeight = Lerp(dst.motionXZWeight, src.motionXZWeight, w);
}

float4 VelocityTranslation(const RootMotionRecord& record)
{
    const float dt = record.deltaTime;
    const float4& v = record.linearVelocity;
    return float4{v.x * dt, v.y * dt, v.z * dt, 0.0f};
}

float4 VelocityRotation(const RootMotionRecord& record)
{
    const float dt = record.deltaTime;
    const float vx = record.angularVelocity.x * dt, vy = record.angularVelocity.y * dt, vz = record.angularVelocity.z * dt;
    const float theta = std::sqrt(vx * vx + vy * vy + vz * vz);
    // The negated test also sends a NaN angle to identity, and it keeps the division by theta away
    // from zero.
    if (!(theta > 0.0f))
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    // Dividing by theta here turns the unnormalised vector into axis times sin(θ/2) in one
    // multiply. At (0, 0, π) per second over 0.5 s, theta is π/2 and s is about 0.450, giving (0,
    // 0, 0.707, 0.707), a 90° turn.
    const float s = std::sin(0.5f * theta) / theta;
    return float4{vx * s, vy * s, vz * s, std::cos(0.5f * theta)};
}

xform VelocityToDeltaX(const RootMotionRecord& record)
{
    xform x;
    const float4 t = VelocityTranslation(record);
    x.t = float3{t.x, t.y, t.z, 0.0f};
    x.q = VelocityRotation(record);
    return x;
}

void SetLinearVelocity(RootMotionRecord& record, const float4& deltaTranslation)
{
    const float dt = record.deltaTime;
    if (dt == 0.0f)
    {
        record.linearVelocity = float4();
        return;
    }
    record.linearVelocity = float4{deltaTranslation.x / dt, deltaTranslation.y / dt, deltaTranslation.z / dt, 0.0f};
}

// Recovers axis times angle per second from a rotation. Normalising first makes the length of (x,
// y, z) the sine of the half angle. For (0, 0, 0.707, 0.707) over 0.5 s, half is π/4, scale is
// about 4.443 and the result is (0, 0, π), which VelocityRotation turns back into the same
// rotation.
void SetAngularVelocity(RootMotionRecord& record, const float4& deltaRotation)
{
    const float dt = record.deltaTime;
    const float4 q = math::NormalizeQuat(deltaRotation);
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // A rotation without a vector part has no axis to divide by, so it gives zero velocity.
    if (dt == 0.0f || !(s > 0.0f))
    {
        record.angularVelocity = float4();
        return;
    }
    // asin(s) as the arctangent of s/√(1 − s²); rounding can push s just past 1.
    const float c2 = 1.0f - s * s;
    const float half = std::atan2(s, std::sqrt(c2 > 0.0f ? c2 : 0.0f));
    const float scale = (2.0f * half) / (s * dt);
    record.angularVelocity = float4{q.x * scale, q.y * scale, q.z * scale, 0.0f};
}

// Reads the step length from the record, so deltaTime must be set first, and after any clear.
void SetVelocitiesFromDeltaX(RootMotionRecord& record, const xform& deltaX)
{
    SetLinearVelocity(record, float4{deltaX.t.x, deltaX.t.y, deltaX.t.z, 0.0f});
    SetAngularVelocity(record, deltaX.q);
}
}
