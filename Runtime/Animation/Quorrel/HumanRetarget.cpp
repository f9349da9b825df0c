#include "Runtime/Animation/Quorrel/HumanRetarget.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Quorrel/Axes.h"
#include "Runtime/Animation/Quorrel/HandPose.h"
#include "Runtime/Animation/Quorrel/SolverMath.h"

namespace quorrel
{
namespace HumanRetargetFile
{
using namespace solver;

const int kParentBone[kHumanBoneCount] = {
    -1,           // Hips
    kHips,        // LeftUpperLeg
    kHips,        // RightUpperLeg
    kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg,
    kHips,        // Spine
    kSpine,       // Chest
    kChest,       // UpperChest
    kUpperChest,  // Neck
    kNeck,        // Head
    kUpperChest, kUpperChest, // shoulders
    kLeftShoulder, kRightShoulder, kLeftUpperArm, kRightUpperArm, kLeftLowerArm, kRightLowerArm,
    kLeftFoot, kRightFoot, // toes
    kHead, kHead, kHead    // eyes, jaw
};

const int kGoalBones[kHumanGoalCount][3] = {
    {kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightUpperArm, kRightLowerArm, kRightHand},
};

float BitsToFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

bool Present(const Human& human, int bone)
{
    return HumanBoneNode(human, bone) >= 0;
}

/// The bone's position in the global pose; the origin for an absent bone.
V3 Pos(const Human& human, const SkeletonPose& globalPose, int bone)
{
    const SInt32 node = HumanBoneNode(human, bone);
    return node >= 0 && static_cast<UInt32>(node) < globalPose.m_Count ? ToV3(globalPose.m_X[node].t) : V3();
}

V3 Mid(const Human& human, const SkeletonPose& g, int a, int b)
{
    return (Pos(human, g, a) + Pos(human, g, b)) * 0.5f;
}

V3 Mean3(const Human& human, const SkeletonPose& g, int a, int b, int c)
{
    return (Pos(human, g, a) + Pos(human, g, b) + Pos(human, g, c)) * 0.33333334f;
}

V3 Quarter4(const Human& human, const SkeletonPose& g, int a, int b, int c, int d)
{
    return (Pos(human, g, a) + Pos(human, g, b) + Pos(human, g, c) + Pos(human, g, d)) * 0.25f;
}

float4 PostQ(const Skeleton& skeleton, SInt32 node)
{
    const Axes* axes = GetNodeAxes(skeleton, node);
    return axes != nullptr ? axes->m_PostQ : Identity();
}

/// Rotation matrix columns to a quaternion, branching on the largest component.
float4 MatrixToQuat(const V3& c0, const V3& c1, const V3& c2)
{
    const float m00 = c0.x, m10 = c0.y, m20 = c0.z;
    const float m01 = c1.x, m11 = c1.y, m21 = c1.z;
    const float m02 = c2.x, m12 = c2.y, m22 = c2.z;
    const float trace = m00 + m11 + m22;
    float4 q;
    if (trace >= m00 && trace >= m11 && trace >= m22)
    {
        const float w = 0.5f * std::sqrt(std::fmax(1.0f + trace, 0.0f));
        const float k = w > 0.0f ? 0.25f / w : 0.0f;
        q = float4{(m21 - m12) * k, (m02 - m20) * k, (m10 - m01) * k, w};
    }
    else if (m00 >= m11 && m00 >= m22)
    {
        const float x = 0.5f * std::sqrt(std::fmax(1.0f + m00 - m11 - m22, 0.0f));
        const float k = x > 0.0f ? 0.25f / x : 0.0f;
        q = float4{x, (m01 + m10) * k, (m02 + m20) * k, (m21 - m12) * k};
    }
    else if (m11 >= m22)
    {
        const float y = 0.5f * std::sqrt(std::fmax(1.0f - m00 + m11 - m22, 0.0f));
        const float k = y > 0.0f ? 0.25f / y : 0.0f;
        q = float4{(m01 + m10) * k, y, (m12 + m21) * k, (m02 - m20) * k};
    }
    else
    {
        const float z = 0.5f * std::sqrt(std::fmax(1.0f - m00 - m11 + m22, 0.0f));
        const float k = z > 0.0f ? 0.25f / z : 0.0f;
        q = float4{(m02 + m20) * k, (m12 + m21) * k, z, (m10 - m01) * k};
    }
    q = QNormalize(q);
    // The largest-magnitude component is made non-negative.
    const float c[4] = {q.x, q.y, q.z, q.w};
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(c[i]) > std::fabs(c[largest]))
            largest = i;
    return c[largest] < 0.0f ? QScale(q, -1.0f) : q;
}

void AddMuscles(HumanPose& pose, int to, int from, float factor)
{
    pose.m_DoFArray[to] += factor * pose.m_DoFArray[from];
}
}

int GetHumanParentBone(int bone)
{
    return static_cast<unsigned>(bone) < static_cast<unsigned>(kHumanBoneCount) ? HumanRetargetFile::kParentBone[bone] : -1;
}

void GetGoalBones(int goal, int& top, int& middle, int& end)
{
    const int g = static_cast<unsigned>(goal) < static_cast<unsigned>(kHumanGoalCount) ? goal : 0;
    top = HumanRetargetFile::kGoalBones[g][0];
    middle = HumanRetargetFile::kGoalBones[g][1];
    end = HumanRetargetFile::kGoalBones[g][2];
}

float4 GoalRotationOffset(int goal)
{
    using namespace HumanRetargetFile;
    const float h = BitsToFloat(0x3F3504F7u);
    switch (goal)
    {
        case 0:
        case 1:
            return float4{0.5f, -0.5f, 0.5f, 0.5f};
        case 2:
            return float4{h, 0.0f, h, 0.0f};
        case 3:
            return float4{0.0f, h, 0.0f, h};
        default:
            return float4{0.0f, 0.0f, 0.0f, 1.0f};
    }
}

SInt32 HumanBoneNode(const Human& human, int bone)
{
    if (static_cast<unsigned>(bone) >= static_cast<unsigned>(kHumanBoneCount) || human.m_Skeleton.IsNull())
        return -1;
    const SInt32 node = human.m_HumanBoneIndex[bone];
    return node >= 0 && static_cast<UInt32>(node) < human.m_Skeleton->m_NodeCount ? node : -1;
}

float4 BoneMassPoint(const Human& human, const SkeletonPose& g, int bone)
{
    using namespace HumanRetargetFile;
    const Human& h = human;
    V3 p;
    switch (bone)
    {
        case kHips: p = Mean3(h, g, kLeftUpperLeg, kRightUpperLeg, kSpine); break;
        case kLeftUpperLeg: p = Mid(h, g, kLeftUpperLeg, kLeftLowerLeg); break;
        case kRightUpperLeg: p = Mid(h, g, kRightUpperLeg, kRightLowerLeg); break;
        case kLeftLowerLeg: p = Mid(h, g, kLeftLowerLeg, kLeftFoot); break;
        case kRightLowerLeg: p = Mid(h, g, kRightLowerLeg, kRightFoot); break;
        case kSpine:
            p = Present(h, kChest) ? Mid(h, g, kSpine, kChest)
                                   : Pos(h, g, kSpine) * 0.1f + (Pos(h, g, kLeftUpperArm) + Pos(h, g, kRightUpperArm)) * 0.45f;
            break;
        case kChest:
            if (Present(h, kUpperChest))
                p = Mid(h, g, kChest, kUpperChest);
            else if (Present(h, kNeck) && Present(h, kLeftShoulder) && Present(h, kRightShoulder))
                p = Quarter4(h, g, kChest, kNeck, kLeftShoulder, kRightShoulder);
            else
                p = Mean3(h, g, kChest, kLeftUpperArm, kRightUpperArm);
            break;
        case kUpperChest:
            p = Present(h, kNeck) && Present(h, kLeftShoulder) && Present(h, kRightShoulder) ? Quarter4(h, g, kUpperChest, kNeck, kLeftShoulder, kRightShoulder)
                                                                                               : Mean3(h, g, kUpperChest, kLeftUpperArm, kRightUpperArm);
            break;
        case kNeck: p = Mid(h, g, kNeck, kHead); break;
        case kLeftShoulder: p = Mid(h, g, kLeftShoulder, kLeftUpperArm); break;
        case kRightShoulder: p = Mid(h, g, kRightShoulder, kRightUpperArm); break;
        case kLeftUpperArm: p = Mid(h, g, kLeftUpperArm, kLeftLowerArm); break;
        case kRightUpperArm: p = Mid(h, g, kRightUpperArm, kRightLowerArm); break;
        // The left lower arm's point is taken from the upper arm to the hand.
        case kLeftLowerArm: p = Mid(h, g, kLeftUpperArm, kLeftHand); break;
        case kRightLowerArm: p = Mid(h, g, kRightLowerArm, kRightHand); break;
        default: p = Pos(h, g, bone); break;
    }
    return ToFloat4(p);
}

float4 ComputeBodyRotation(const Human& human, const SkeletonPose& g)
{
    using namespace HumanRetargetFile;
    const V3 up = Normalize(Mid(human, g, kLeftUpperArm, kRightUpperArm) - Mid(human, g, kLeftUpperLeg, kRightUpperLeg));
    const V3 right = Normalize((Pos(human, g, kRightUpperLeg) - Pos(human, g, kLeftUpperLeg)) + (Pos(human, g, kRightUpperArm) - Pos(human, g, kLeftUpperArm)));
    const V3 forward = Cross(right, up);
    const V3 right2 = Cross(up, forward);
    const float4 q = MatrixToQuat(right2, up, forward);
    return QNormalize(QMul(q, Conj(human.m_RootX.q)));
}

xform ComputeBodyX(const Human& human, const SkeletonPose& globalPose)
{
    using namespace HumanRetargetFile;
    float mass = 0.0f;
    V3 sum;
    for (int b = 0; b < kHumanBoneCount; ++b)
    {
        if (!Present(human, b))
            continue;
        mass += human.m_HumanBoneMass[b];
        sum = sum + ToV3(BoneMassPoint(human, globalPose, b)) * human.m_HumanBoneMass[b];
    }
    xform body;
    // Without a present bone (or without mass) there is no centre: the identity.
    if (!(mass != 0.0f) || !std::isfinite(mass))
        return body;
    body.t = ToFloat3(sum * (1.0f / mass));
    body.q = ComputeBodyRotation(human, globalPose);
    return body;
}

void AbsorbMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    using namespace HumanRetargetFile;
    float* m = pose.m_DoFArray;
    if (!Present(human, kNeck))
    {
        for (int i = 0; i < 3; ++i)
        {
            m[12 + i] += m[9 + i];
            m[9 + i] = 0.0f;
        }
    }
    if (!Present(human, kUpperChest))
    {
        for (int i = 0; i < 3; ++i)
        {
            m[3 + i] += 0.5f * m[6 + i];
            m[6 + i] = 0.0f;
        }
    }
    if (!Present(human, kChest))
    {
        for (int i = 0; i < 3; ++i)
        {
            m[0 + i] += m[3 + i];
            m[3 + i] = 0.0f;
        }
    }
    if (!Present(human, kLeftShoulder))
    {
        AddMuscles(pose, 39, 37, 0.15f);
        AddMuscles(pose, 40, 38, 0.28125f);
        m[37] = 0.0f;
        m[38] = 0.0f;
    }
    if (!Present(human, kRightShoulder))
    {
        AddMuscles(pose, 48, 46, 0.15f);
        AddMuscles(pose, 49, 47, 0.28125f);
        m[46] = 0.0f;
        m[47] = 0.0f;
    }
}

void MusclesToSkeleton(const Human& human, const HumanPose& pose, SkeletonPose& localPose)
{
    if (human.m_Skeleton.IsNull())
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    for (int b = kLeftUpperLeg; b < kHumanBoneCount; ++b)
    {
        const SInt32 node = HumanBoneNode(human, b);
        if (node < 0)
            continue;
        float v[3];
        for (int slot = 0; slot < 3; ++slot)
        {
            const int muscle = GetBoneMuscle(b, slot);
            v[slot] = muscle >= 0 ? pose.m_DoFArray[muscle] : 0.0f;
        }
        SetJointMuscles(skeleton, localPose, float4{v[2], v[1], v[0], 0.0f}, node);
    }
    // An avatar without a hand map skips that hand.
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        HandPoseToSkeletonPose(*human.m_LeftHand, skeleton, pose.m_LeftHandPose, localPose);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        HandPoseToSkeletonPose(*human.m_RightHand, skeleton, pose.m_RightHandPose, localPose);
}

void TDoFToSkeleton(const Human& human, const HumanPose& pose, const SkeletonPose& referencePose, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    using namespace HumanRetargetFile;
    if (human.m_Skeleton.IsNull())
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    for (int j = 0; j < kHumanTDoFCount; ++j)
    {
        const int k = GetTDoFBone(j);
        const int p = GetHumanParentBone(k);
        const SInt32 nk = HumanBoneNode(human, k);
        const SInt32 np = HumanBoneNode(human, p);
        if (nk < 0 || np < 0 || static_cast<UInt32>(nk) >= referencePose.m_Count)
            continue;
        // The globals below are taken relative to the frame of the parent bone's own parent.
        const SInt32 frame = skeleton.m_Node[np].m_ParentId;
        if (frame >= 0)
            globalPose.m_X[frame] = xform();
        localPose.m_X[nk].t = referencePose.m_X[nk].t;
        ComputeGlobalChain(skeleton, localPose, globalPose, nk, np);
        const xform& parent = globalPose.m_X[np];
        const V3 offset = ToV3(pose.m_TDoFArray[j]) * human.m_Scale;
        const V3 d = Rotate(QNormalize(QMul(parent.q, PostQ(skeleton, np))), Mul(ToV3(parent.s), offset));
        globalPose.m_X[nk].t = ToFloat3(ToV3(globalPose.m_X[nk].t) + d);
        ComputeLocalChain(skeleton, globalPose, localPose, nk, nk);
    }
}

void RetargetTo(const Human& human, const HumanPose& placement, const HumanPose* detail, const xform& avatarX, HumanPose& work,
                SkeletonPose& localPose, SkeletonPose& globalPose)
{
    using namespace HumanRetargetFile;
    if (human.m_Skeleton.IsNull() || human.m_SkeletonPose.IsNull() || human.m_Skeleton->m_NodeCount == 0)
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    const float scale = human.m_Scale;
    if (&work != &placement)
        CopyHumanPose(work, placement, false);

    xform root = work.m_RootX;
    root.t = float3{root.t.x * scale, root.t.y * scale, root.t.z * scale, root.t.w * scale};
    work.m_RootX = math::MulXform(avatarX, root);

    const HumanPose& goals = detail != nullptr ? *detail : placement;
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        xform x = goals.m_GoalArray[g].m_X;
        x.t = float3{x.t.x * scale, x.t.y * scale, x.t.z * scale, x.t.w * scale};
        x = math::MulXform(avatarX, x);
        if (g == kLeftFootGoal || g == kRightFootGoal)
        {
            // The foot goals are lowered from the ankle to the sole.
            const Axes* axes = GetNodeAxes(skeleton, HumanBoneNode(human, g == kLeftFootGoal ? kLeftFoot : kRightFoot));
            const float length = axes != nullptr ? axes->m_Length : 0.0f;
            const V3 d = Rotate(x.q, Mul(ToV3(x.s), MakeV3(-length, 0.0f, 0.0f)));
            x.t = ToFloat3(ToV3(x.t) + d);
        }
        work.m_GoalArray[g].m_X = x;
    }

    const SkeletonPose& reference = *human.m_SkeletonPose;
    CopySkeletonPose(reference, localPose);
    AbsorbMissingBoneMuscles(human, work);
    MusclesToSkeleton(human, work, localPose);
    if (human.m_HasTDoF)
        TDoFToSkeleton(human, work, reference, localPose, globalPose);
    ComputeGlobalPose(skeleton, localPose, globalPose);

    const xform body = ComputeBodyX(human, globalPose);
    const SInt32 hips = HumanBoneNode(human, kHips);
    if (hips >= 0)
    {
        const xform& g = globalPose.m_X[hips];
        const float4 inv = Conj(body.q);
        xform& l = localPose.m_X[hips];
        l.t = ToFloat3(Rotate(inv, ToV3(g.t) - ToV3(body.t)));
        l.q = QMul(inv, g.q);
        l.s = g.s;
    }

    if (detail != nullptr)
    {
        CopyHumanPose(work, *detail, true);
        AbsorbMissingBoneMuscles(human, work);
        MusclesToSkeleton(human, work, localPose);
        if (human.m_HasTDoF)
            TDoFToSkeleton(human, work, reference, localPose, globalPose);
    }
    localPose.m_X[0] = work.m_RootX;
}

float4 DefaultHintPosition(const Human& human, const SkeletonPose& globalPose, int goal)
{
    using namespace HumanRetargetFile;
    int top, middle, end;
    GetGoalBones(goal, top, middle, end);
    const V3 knee = Pos(human, globalPose, middle);
    if (goal == kLeftHandGoal || goal == kRightHandGoal || human.m_Skeleton.IsNull())
        return ToFloat4(knee);
    const SInt32 foot = HumanBoneNode(human, end);
    if (foot < 0 || static_cast<UInt32>(foot) >= globalPose.m_Count)
        return ToFloat4(knee);
    const float4 q = QNormalize(QMul(globalPose.m_X[foot].q, PostQ(*human.m_Skeleton, foot)));
    return ToFloat4(knee - YAxis(q) * (0.25f * human.m_Scale));
}
}
