/*
 * Implements the pose algebra by walking a pose in three groups: the root and goal transforms, the
 * scalar muscles, and the translation offsets. Small visitor templates do the walking and hand
 * each operation its mask bit or skip unselected parts, so most operations are just a lambda per
 * group. A weighted blend is a sequence: ZeroHumanPose, then AccumulateHumanPose per source, then
 * FinishHumanPoseBlend, and the rotations are not usable before that last step. Elements are read
 * before the same element is written, which lets the blends and copies work in place.
 */
#include "Runtime/Animation/Quorrel/HumanPose.h"

#include <utility>

#include "Runtime/Animation/Quorrel/QuorrelMath.h"

namespace quorrel
{
namespace HumanPoseFile
{
typedef math::Ops M;

const xform kIdentityX;

// Calls op on every transform of the pose (root last, after the four goals) with its mask bit.
template<class Op>
void ForEachPoseX(HumanPose& pose, Op op)
{
    for (int g = 0; g < kHumanGoalCount; ++g)
        op(pose.m_GoalArray[g].m_X, kMaskGoalStartIndex + g, g);
    // The root has no goal index, so it passes -1, which SourceX turns back into m_RootX.
    op(pose.m_RootX, kMaskRootIndex, -1);
}

// Calls op(dstValue, srcValue) for every muscle, hand muscle (by hand bit) and offset lane set
// the mask selects; a null mask selects everything.
template<class Op>
void ForEachValue(HumanPose& dst, const HumanPose& src, const HumanPoseMask* mask, Op op)
{
    for (int i = 0; i < kHumanMuscleCount; ++i)
        if (mask == nullptr || mask->Test(kMaskDoFStartIndex + i))
            op(dst.m_DoFArray[i], src.m_DoFArray[i]);
    // One bit covers all 20 finger muscles of a hand, so a mask cannot select a single finger.
    if (mask == nullptr || mask->Test(kMaskLeftHandIndex))
        for (int i = 0; i < kHandMuscleCount; ++i)
            op(dst.m_LeftHandPose.m_DoFArray[i], src.m_LeftHandPose.m_DoFArray[i]);
    if (mask == nullptr || mask->Test(kMaskRightHandIndex))
        for (int i = 0; i < kHandMuscleCount; ++i)
            op(dst.m_RightHandPose.m_DoFArray[i], src.m_RightHandPose.m_DoFArray[i]);
}

template<class Op>
void ForEachOffset(HumanPose& dst, const HumanPose& src, const HumanPoseMask* mask, Op op)
{
    for (int i = 0; i < kHumanTDoFCount; ++i)
        if (mask == nullptr || mask->Test(kMaskTDoFStartIndex + i))
            op(dst.m_TDoFArray[i], src.m_TDoFArray[i]);
}

void ClearValues(HumanPose& pose)
{
    for (float& v : pose.m_DoFArray)
        v = 0.0f;
    for (float& v : pose.m_LeftHandPose.m_DoFArray)
        v = 0.0f;
    for (float& v : pose.m_RightHandPose.m_DoFArray)
        v = 0.0f;
    for (float4& v : pose.m_TDoFArray)
        v = float4();
}

const xform& SourceX(const HumanPose& src, int goal)
{
    return goal < 0 ? src.m_RootX : src.m_GoalArray[goal].m_X;
}
}

HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0xFFFFFFFFu;
    // 83 bits are 32 + 32 + 19, and 0x7FFFF is 19 ones. Masks are compared word by word, so one
    // with further bits set in word2 does not equal the full mask.
    mask.word2 = 0x7FFFFu;
    return mask;
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskGoalStartIndex + kLeftFootGoal);
}

bool MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskGoalStartIndex + kRightFootGoal);
}

void ResetHumanPose(HumanPose& pose)
{
    using namespace HumanPoseFile;
    ForEachPoseX(pose, [](xform& x, int, int) { x = kIdentityX; });
    ClearValues(pose);
}

void ZeroHumanPose(HumanPose& pose)
{
    using namespace HumanPoseFile;
    ForEachPoseX(pose, [](xform& x, int, int) {
        x.t = float3();
        // A zero quaternion is no rotation, but it is the neutral start for a sum; an identity
        // here would add a share of its own to the blend.
        x.q = float4();
        // Accumulation and finishing leave the scale alone, so it has to be 1 from the start.
        x.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    });
    ClearValues(pose);
}

// Look-at, goal weights and hints, and the hand fields other than the finger muscles keep their
// values in dst.
void CopyHumanPose(HumanPose& dst, const HumanPose& src, bool musclesOnly)
{
    using namespace HumanPoseFile;
    if (!musclesOnly)
        ForEachPoseX(dst, [&](xform& x, int, int goal) { x = SourceX(src, goal); });
    ForEachValue(dst, src, nullptr, [](float& d, float s) { d = s; });
    ForEachOffset(dst, src, nullptr, [](float4& d, const float4& s) { d = s; });
}

void CopyHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    using namespace HumanPoseFile;
    if (mask == FullHumanPoseMask())
    {
        CopyHumanPose(dst, src, false);
        return;
    }
    // ForEachValue would leave unselected entries as they are; here they have to become 0, hence
    // the separate loops. Each entry depends only on the same entry of src, which is what lets
    // ApplyHumanPoseMask pass one pose as both arguments.
    for (int i = 0; i < kHumanMuscleCount; ++i)
        dst.m_DoFArray[i] = mask.Test(kMaskDoFStartIndex + i) ? src.m_DoFArray[i] : 0.0f;
    const bool left = mask.Test(kMaskLeftHandIndex);
    const bool right = mask.Test(kMaskRightHandIndex);
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = left ? src.m_LeftHandPose.m_DoFArray[i] : 0.0f;
        dst.m_RightHandPose.m_DoFArray[i] = right ? src.m_RightHandPose.m_DoFArray[i] : 0.0f;
    }
    ForEachPoseX(dst, [&](xform& x, int bit, int goal) { x = mask.Test(bit) ? SourceX(src, goal) : kIdentityX; });
    for (int j = 0; j < kHumanTDoFCount; ++j)
        dst.m_TDoFArray[j] = mask.Test(kMaskTDoFStartIndex + j) ? src.m_TDoFArray[j] : float4();
}

void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask)
{
    using namespace HumanPoseFile;
    // Copying the pose onto itself under the mask keeps the set parts and resets the others.
    if (!(mask == FullHumanPoseMask()))
        CopyHumanPoseMasked(pose, pose, mask);
}

void AddHumanPose(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    using namespace HumanPoseFile;
    ForEachPoseX(dst, [&](xform& x, int, int goal) { M::StoreX(x, M::MulX(M::LoadX(SourceX(a, goal)), M::LoadX(SourceX(b, goal)))); });
    for (int i = 0; i < kHumanMuscleCount; ++i)
        dst.m_DoFArray[i] = a.m_DoFArray[i] + b.m_DoFArray[i];
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] + b.m_LeftHandPose.m_DoFArray[i];
        dst.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] + b.m_RightHandPose.m_DoFArray[i];
    }
    for (int j = 0; j < kHumanTDoFCount; ++j)
        M::Store(dst.m_TDoFArray[j], M::Add(M::Load(a.m_TDoFArray[j]), M::Load(b.m_TDoFArray[j])));
}

void SubtractHumanPose(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    using namespace HumanPoseFile;
    ForEachPoseX(dst, [&](xform& x, int, int goal) {
        const M::X ax = M::LoadX(SourceX(a, goal));
        const M::X bx = M::LoadX(SourceX(b, goal));
        // The conjugate is the inverse only for a unit quaternion, so b's rotations have to be
        // normalised.
        const M::V cq = M::Conj(bx.q);
        // The difference is expressed in b's frame, which is the form AdditiveBlendHumanPose
        // expects: it rotates the offset back by the destination's rotation. With b unrotated,
        // a.t.x = 3 and b.t.x = 1 store 2.
        M::StoreX(x, {M::Rotate(cq, M::Sub(ax.t, bx.t)), M::QuatMul(cq, ax.q), M::One()});
    });
    for (int i = 0; i < kHumanMuscleCount; ++i)
        dst.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i];
        dst.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i];
    }
    for (int j = 0; j < kHumanTDoFCount; ++j)
        M::Store(dst.m_TDoFArray[j], M::Sub(M::Load(a.m_TDoFArray[j]), M::Load(b.m_TDoFArray[j])));
}

void WeightHumanPose(HumanPose& dst, const HumanPose& src, float w)
{
    using namespace HumanPoseFile;
    ForEachPoseX(dst, [&](xform& x, int, int goal) {
        const M::X sx = M::LoadX(SourceX(src, goal));
        M::StoreX(x, {M::Mul(M::Splat(w), sx.t), M::Weighted(sx.q, w), M::One()});
    });
    ForEachValue(dst, src, nullptr, [w](float& d, float s) { d = w * s; });
    ForEachOffset(dst, src, nullptr, [w](float4& d, const float4& s) { M::Store(d, M::Mul(M::Splat(w), M::Load(s))); });
}

// Scales of src are ignored. Translations, muscles and offsets are plain sums that are never
// divided by the total weight, so weights adding up to 1.5 give values one and a half times as
// strong.
void AccumulateHumanPose(HumanPose& acc, const HumanPose& src, float w)
{
    using namespace HumanPoseFile;
    ForEachValue(acc, src, nullptr, [w](float& d, float s) { d = d + w * s; });
    ForEachOffset(acc, src, nullptr, [w](float4& d, const float4& s) { M::Store(d, M::Add(M::Load(d), M::Mul(M::Splat(w), M::Load(s)))); });
    const M::V wv = M::Splat(w);
    ForEachPoseX(acc, [&](xform& x, int, int goal) {
        const xform& s = SourceX(src, goal);
        M::Store(x.t, M::Add(M::Load(x.t), M::Mul(wv, M::Load(s.t))));
        const M::V q = M::Load(x.q);
        // q and -q are the same rotation, but summed they cancel: half of (0, 0, 0, 1) plus half
        // of (0, 0, 0, -1) is zero. Aligning the sign first keeps both contributions on the same
        // side.
        M::Store(x.q, M::Add(q, M::Mul(wv, M::AlignSignBit(q, M::Load(s.q)))));
    });
}

void FinishHumanPoseBlend(HumanPose& acc, float weightSum)
{
    using namespace HumanPoseFile;
    float r = 1.0f - weightSum;
    // A weight sum of 0.75 leaves 0.25 for the identity, and a sum of 0 on a zeroed accumulator
    // gives exactly the identity instead of normalising a zero quaternion. Sums above 1 leave 0,
    // so only the normalisation remains; a NaN sum also ends up at 0.
    r = r > 0.0f ? (r < 1.0f ? r : 1.0f) : 0.0f;
    const M::V rest = M::Set(0.0f, 0.0f, 0.0f, r);
    ForEachPoseX(acc, [&](xform& x, int, int) { M::Store(x.q, M::Normalize(M::Add(M::Load(x.q), rest))); });
}

void LerpHumanPose(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w)
{
    using namespace HumanPoseFile;
    // Written as a negated test so that NaN, which fails every comparison, returns here too.
    if (!(w > 0.0f))
        return;
    // Full weight copies the values exactly, without the rounding and renormalising of the blend,
    // and keeps weights above 1 from extrapolating.
    if (w >= 1.0f)
    {
        ForEachValue(dst, src, &mask, [](float& d, float s) { d = s; });
        ForEachOffset(dst, src, &mask, [](float4& d, const float4& s) { d = s; });
        ForEachPoseX(dst, [&](xform& x, int bit, int goal) {
            if (mask.Test(bit))
                x = SourceX(src, goal);
        });
        return;
    }
    const M::V wv = M::Splat(w);
    // With w = 0.25, a muscle at 0.4 moving towards 0.8 becomes 0.3 + 0.2 = 0.5. Parts outside the
    // mask keep their value, unlike in CopyHumanPoseMasked, which resets them.
    ForEachValue(dst, src, &mask, [w](float& d, float s) { d = (1.0f - w) * d + w * s; });
    ForEachOffset(dst, src, &mask, [&](float4& d, const float4& s) { M::Store(d, M::Add(M::Mul(M::Splat(1.0f - w), M::Load(d)), M::Mul(wv, M::Load(s)))); });
    ForEachPoseX(dst, [&](xform& x, int bit, int goal) {
        if (!mask.Test(bit))
            return;
        const M::X d = M::LoadX(x);
        const M::X s = M::LoadX(SourceX(src, goal));
        // The rotation is a linear blend of the sign-aligned quaternions, which shortens them, so
        // the result has to be normalised.
        M::StoreX(x, {M::Lerp(d.t, s.t, wv), M::Normalize(M::Lerp(d.q, M::AlignSignBit(d.q, s.q), wv)), M::Lerp(d.s, s.s, wv)});
    });
}

// The weight has no upper limit: w = 2 adds the muscles and offsets twice.
void AdditiveBlendHumanPose(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w)
{
    using namespace HumanPoseFile;
    if (!(w > 0.0f))
        return;
    const M::V wv = M::Splat(w);
    ForEachValue(dst, src, &mask, [w](float& d, float s) { d = d + w * s; });
    ForEachOffset(dst, src, &mask, [&](float4& d, const float4& s) { M::Store(d, M::Add(M::Load(d), M::Mul(wv, M::Load(s)))); });
    ForEachPoseX(dst, [&](xform& x, int bit, int goal) {
        if (!mask.Test(bit))
            return;
        const M::X d = M::LoadX(x);
        const M::X s = M::LoadX(SourceX(src, goal));
        // The added translation is read in the destination's own frame and scale, so a forward
        // step follows the way the pose already faces. The source's scale is not used.
        const M::V t = M::Add(d.t, M::Rotate(d.q, M::Mul(d.s, M::Mul(wv, s.t))));
        M::StoreX(x, {t, M::QuatMul(d.q, M::Weighted(s.q, w)), d.s});
    });
}

void MirrorHumanPose(HumanPose& pose)
{
    using namespace HumanPoseFile;
    // Signs for muscles 0..20, which have no swap partner here: front-back, nod and down-up
    // entries keep their sign while side-to-side and twist entries flip, so a Spine Left-Right (1)
    // of 0.3 becomes -0.3.
    static const float kMuscleSigns[21] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 21; ++i)
        pose.m_DoFArray[i] *= kMuscleSigns[i];
    // Limb muscles are named relative to their own side (In-Out), so exchanging the sides mirrors
    // them without a sign change: 21..28 with 29..36 for the legs, then 37..45 with 46..54 for the
    // arms.
    for (int i = 0; i < 8; ++i)
        std::swap(pose.m_DoFArray[21 + i], pose.m_DoFArray[29 + i]);
    for (int i = 0; i < 9; ++i)
        std::swap(pose.m_DoFArray[37 + i], pose.m_DoFArray[46 + i]);

    // Only the transforms change sides; each goal's weights and hint stay in their slot.
    std::swap(pose.m_GoalArray[kLeftFootGoal].m_X, pose.m_GoalArray[kRightFootGoal].m_X);
    std::swap(pose.m_GoalArray[kLeftHandGoal].m_X, pose.m_GoalArray[kRightHandGoal].m_X);
    // XOR with -0.0 flips just the sign bit, so this negates y and z of a quaternion. That is a
    // reflection across x = 0: turns about x stay, turns about y and z reverse.
    const M::V mirrorQ = M::Set(0.0f, -0.0f, -0.0f, 0.0f);
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        x.t = float3{-x.t.x, x.t.y, x.t.z, 0.0f};
        // A half turn in the goal's own frame follows the reflection, about y for the feet (goals
        // 0 and 1) and about z for the hands. Reflecting either half turn negates it, so mirroring
        // twice gives the original rotation back. The root gets no such turn.
        const M::V c = g < kLeftHandGoal ? M::Set(0.0f, 1.0f, 0.0f, 0.0f) : M::Set(0.0f, 0.0f, 1.0f, 0.0f);
        M::Store(x.q, M::Normalize(M::QuatMul(M::Xor(M::Load(x.q), mirrorQ), c)));
    }
    pose.m_RootX.t = float3{-pose.m_RootX.t.x, pose.m_RootX.t.y, pose.m_RootX.t.z, 0.0f};
    M::Store(pose.m_RootX.q, M::Xor(M::Load(pose.m_RootX.q), mirrorQ));

    std::swap(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray);

    for (float4& t : pose.m_TDoFArray)
        t = float4{-t.x, t.y, t.z, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        // Follows the order of kTDoFBones: leg offsets 5..8 trade with 9..12 and arm offsets
        // 13..16 with 17..20. Offsets 0..4, spine to head, stay in place and only have x negated.
        std::swap(pose.m_TDoFArray[5 + i], pose.m_TDoFArray[9 + i]);
        std::swap(pose.m_TDoFArray[13 + i], pose.m_TDoFArray[17 + i]);
    }
}
}
