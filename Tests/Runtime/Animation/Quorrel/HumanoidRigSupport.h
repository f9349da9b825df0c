#pragma once
// A 26-node humanoid skeleton for the solver tests: node 0 the root, node b + 1 the human bone b,
// standing in a T-pose (up +y, right +x, facing +z), with identity axes of one type and limits
// of ±1 rad on every bone; a Human mapping all 25 bones over it; poses made from it.
#include <cmath>

#include "Runtime/Animation/Quorrel/AvatarConstant.h"
#include "Runtime/Animation/Quorrel/HumanPose.h"
#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Quorrel/QuorrelMath.h"

namespace humanoid_test
{
using namespace quorrel;

constexpr UInt32 kRigNodes = kHumanBoneCount + 1;
constexpr float kPi = 3.14159265f;

/// T-pose positions of the 25 human bones in the global frame.
inline float3 TPosePosition(int bone)
{
    static const float p[kHumanBoneCount][3] = {
        {0.0f, 1.0f, 0.0f},     {-0.1f, 1.0f, 0.0f},  {0.1f, 1.0f, 0.0f},   {-0.1f, 0.55f, 0.0f}, {0.1f, 0.55f, 0.0f},
        {-0.1f, 0.1f, 0.0f},    {0.1f, 0.1f, 0.0f},   {0.0f, 1.1f, 0.0f},   {0.0f, 1.25f, 0.0f},  {0.0f, 1.4f, 0.0f},
        {0.0f, 1.55f, 0.0f},    {0.0f, 1.65f, 0.0f},  {-0.05f, 1.5f, 0.0f}, {0.05f, 1.5f, 0.0f},  {-0.2f, 1.5f, 0.0f},
        {0.2f, 1.5f, 0.0f},     {-0.5f, 1.5f, 0.0f},  {0.5f, 1.5f, 0.0f},   {-0.75f, 1.5f, 0.0f}, {0.75f, 1.5f, 0.0f},
        {-0.1f, 0.0f, 0.1f},    {0.1f, 0.0f, 0.1f},   {-0.03f, 1.7f, 0.08f}, {0.03f, 1.7f, 0.08f}, {0.0f, 1.6f, 0.05f}};
    return float3{p[bone][0], p[bone][1], p[bone][2], 0.0f};
}

inline int ParentBone(int bone)
{
    static const int parents[kHumanBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 10, 9, 9, 12, 13, 14, 15, 16, 17, 5, 6, 11, 11, 11};
    return parents[bone];
}

/// The rig's records, built in one arena.
struct Rig
{
    memory::ChainedAllocator arena{kMemAnimation, 1 << 16};
    Human* human = nullptr;
    Skeleton* skeleton = nullptr;
    SkeletonPose* reference = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;

    explicit Rig(UInt32 axesType = 1)
    {
        skeleton = CreateSkeleton(kRigNodes, kHumanBoneCount, arena);
        for (int b = 0; b < kHumanBoneCount; ++b)
        {
            quorrel::Node& node = skeleton->m_Node[b + 1];
            node.m_ParentId = ParentBone(b) + 1;
            node.m_AxesId = b;
            skeleton->m_ID[b + 1] = 1000u + static_cast<UInt32>(b);
            Axes& axes = skeleton->m_AxesArray[b];
            axes.m_Type = axesType;
            axes.m_Limit.m_Min = float3{-1.0f, -1.0f, -1.0f, 0.0f};
            axes.m_Limit.m_Max = float3{1.0f, 1.0f, 1.0f, 0.0f};
            axes.m_Length = 0.1f;
        }
        reference = CreateSkeletonPose(*skeleton, arena);
        for (int b = 0; b < kHumanBoneCount; ++b)
        {
            const float3 p = TPosePosition(b);
            const int parent = ParentBone(b);
            const float3 q = parent >= 0 ? TPosePosition(parent) : float3{};
            reference->m_X[b + 1].t = float3{p.x - q.x, p.y - q.y, p.z - q.z, 0.0f};
        }
        human = AllocateBlobRecord<Human>(&arena);
        human->m_Skeleton.Set(skeleton);
        human->m_SkeletonPose.Set(reference);
        for (int b = 0; b < kHumanBoneCount; ++b)
            human->m_HumanBoneIndex[b] = b + 1;
        local = CreateSkeletonPose(*skeleton, arena);
        global = CreateSkeletonPose(*skeleton, arena);
        scratch = CreateSkeletonPose(*skeleton, arena);
        ResetToReference();
    }

    Axes& AxesOf(int bone) { return skeleton->m_AxesArray[bone]; }
    SInt32 Node(int bone) const { return bone + 1; }
    void Unmap(int bone) { human->m_HumanBoneIndex[bone] = -1; }
    /// Local pose = the reference, global pose computed from it.
    void ResetToReference()
    {
        CopySkeletonPose(*reference, *local);
        ComputeGlobalPose(*skeleton, *local, *global);
    }
    void Globalize() { ComputeGlobalPose(*skeleton, *local, *global); }
    float3 Pos(int bone) const { return global->m_X[bone + 1].t; }
};

inline float4 AxisAngle(float x, float y, float z, float angle)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(angle * 0.5f) / l;
    return float4{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

/// The angle in radians between two rotations (from the relative rotation's vector part, which
/// stays exact near 0 where an arccosine of the dot product does not).
inline float AngleBetween(const float4& a, const float4& b)
{
    const float4 r = math::QuatMul(float4{-a.x, -a.y, -a.z, a.w}, b);
    return 2.0f * std::atan2(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z), std::fabs(r.w));
}

inline float Distance(const float3& a, const float3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
inline float Distance(const float4& a, const float4& b)
{
    return Distance(float3{a.x, a.y, a.z, 0.0f}, float3{b.x, b.y, b.z, 0.0f});
}
}
