// Hand pose helpers: names, the finger-value copy and the finger bones set from a hand pose.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/Axes.h"
#include "Runtime/Animation/Quorrel/HandPose.h"
#include "Tests/Runtime/Animation/Quorrel/HumanoidRigSupport.h"

namespace
{
using namespace quorrel;

/// A skeleton of 16 nodes: a wrist and the fifteen finger bones, each with ±1 rad axes of type 0.
struct HandRig
{
    // Declared before the pointers it backs: skeleton and pose are allocated here and are not
    // freed one by one.
    memory::ChainedAllocator arena{kMemAnimation, 1 << 14};
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;
    Hand hand;

    HandRig()
    {
        skeleton = CreateSkeleton(16, 16, arena);
        for (int i = 0; i < 16; ++i)
        {
            // Nodes 1, 4, 7, 10 and 13 hang from the wrist and the others from the node before
            // them: node 4 has parent 0, node 5 parent 4, node 6 parent 5.
            skeleton->m_Node[i].m_ParentId = i == 0 ? -1 : (i % 3 == 1 ? 0 : i - 1);
            skeleton->m_Node[i].m_AxesId = i;
            Axes& axes = skeleton->m_AxesArray[i];
            axes.m_Type = 0;
            axes.m_Limit.m_Min = float3{-1.0f, -1.0f, -1.0f, 0.0f};
            axes.m_Limit.m_Max = float3{1.0f, 1.0f, 1.0f, 0.0f};
        }
        pose = CreateSkeletonPose(*skeleton, arena);
        // Shifted by one because node 0 is the wrist. Finger f, phalanx p is bone 3f + p and so
        // node 3f + p + 1.
        for (int b = 0; b < kHandBoneCount; ++b)
            hand.m_HandBoneIndex[b] = b + 1;
    }
};

TEST(HandPose, NamesComeFromTheFingerPhalanxAndMuscleTables)
{
    const char* fingers[] = {"Thumb", "Index", "Middle", "Ring", "Little"};
    for (int f = 0; f < 5; ++f)
        EXPECT_STREQ(GetFingerName(f), fingers[f]);
    EXPECT_STREQ(GetPhalangeName(0), "Proximal");
    EXPECT_STREQ(GetPhalangeName(1), "Intermediate");
    EXPECT_STREQ(GetPhalangeName(2), "Distal");
    // Spread is second, after the first stretch, which is the order of the four values per finger
    // in the pose array.
    const char* muscles[] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
    for (int m = 0; m < 4; ++m)
        EXPECT_STREQ(GetFingerMuscleName(m), muscles[m]);
    // One past the last finger, and below it an index before the first phalanx.
    EXPECT_STREQ(GetFingerName(5), "");
    EXPECT_STREQ(GetPhalangeName(-1), "");
}

TEST(HandPose, ConstructedPoseIsNeutralAndCopyingKeepsTheDestinationsGrab)
{
    HandPose fresh;
    EXPECT_EQ(fresh.m_GrabX.q.w, 1.0f);
    EXPECT_EQ(fresh.m_GrabX.s.x, 1.0f);
    EXPECT_EQ(fresh.m_Grab, 0.0f);
    for (float v : fresh.m_DoFArray)
        EXPECT_EQ(v, 0.0f);

    HandPose source, destination;
    // A different non-zero value per muscle, so a shifted or partial copy shows up.
    for (int i = 0; i < kHandMuscleCount; ++i)
        source.m_DoFArray[i] = 0.05f * float(i + 1);
    source.m_GrabX.t = float3{1.0f, 2.0f, 3.0f, 0.0f};
    // The same 9 goes into all four scalars of the source, and none of them may reach the
    // destination: its grab stays 0.5 and the other three read 0.
    source.m_Override = source.m_CloseOpen = source.m_InOut = source.m_Grab = 9.0f;
    destination.m_GrabX.t = float3{-1.0f, 0.0f, 0.0f, 0.0f};
    destination.m_Grab = 0.5f;
    CopyHandPoseDoF(source, destination);
    EXPECT_EQ(std::memcmp(destination.m_DoFArray, source.m_DoFArray, sizeof source.m_DoFArray), 0);
    EXPECT_EQ(destination.m_GrabX.t.x, -1.0f);
    EXPECT_EQ(destination.m_Grab, 0.5f);
    EXPECT_EQ(destination.m_Override, 0.0f);
    EXPECT_EQ(destination.m_CloseOpen, 0.0f);
    EXPECT_EQ(destination.m_InOut, 0.0f);
}

TEST(HandPose, UnmappedHandLeavesThePoseAndOnlyTheProximalPhalanxSpreads)
{
    HandRig rig;
    HandPose pose;
    for (int f = 0; f < 5; ++f)
    {
        pose.m_DoFArray[4 * f + 0] = 0.1f * float(f + 1); // proximal stretch
        pose.m_DoFArray[4 * f + 1] = -0.3f;               // spread
        pose.m_DoFArray[4 * f + 2] = 0.2f;                // intermediate stretch
        pose.m_DoFArray[4 * f + 3] = 0.4f;                // distal stretch
    }
    // A unit quaternion (0.36 + 0.64 = 1) that is not neutral, so both an untouched and a
    // rewritten bone can be recognised.
    for (UInt32 i = 0; i < rig.pose->m_Count; ++i)
        rig.pose->m_X[i].q = float4{0.0f, 0.6f, 0.0f, 0.8f};
    // A default hand has no bones mapped, so the call must leave all rotations at 0.6.
    Hand unmapped;
    HandPoseToSkeletonPose(unmapped, *rig.skeleton, pose, *rig.pose);
    for (UInt32 i = 0; i < rig.pose->m_Count; ++i)
        EXPECT_EQ(rig.pose->m_X[i].q.y, 0.6f) << i;

    HandPoseToSkeletonPose(rig.hand, *rig.skeleton, pose, *rig.pose);
    for (int f = 0; f < 5; ++f)
    {
        // Spread is read back in y and stretch in z. For the middle finger, f = 2, the proximal
        // bone expects y = -0.3 and z = 0.3, and the other two expect y = 0.
        const float4 expected[3] = {float4{0.0f, -0.3f, 0.1f * float(f + 1), 0.0f}, float4{0.0f, 0.0f, 0.2f, 0.0f}, float4{0.0f, 0.0f, 0.4f, 0.0f}};
        for (int p = 0; p < 3; ++p)
        {
            const SInt32 node = rig.hand.m_HandBoneIndex[f * 3 + p];
            // Converts the written rotation back to muscle values, hence the small tolerance
            // instead of exact equality.
            const float4 m = GetJointMuscles(*rig.skeleton, *rig.pose, node);
            EXPECT_NEAR(m.x, expected[p].x, 1e-5f) << f << " " << p;
            EXPECT_NEAR(m.y, expected[p].y, 1e-5f) << f << " " << p;
            EXPECT_NEAR(m.z, expected[p].z, 1e-5f) << f << " " << p;
        }
    }
    // A zero hand pose gives every mapped bone the neutral rotation; stale indices are skipped.
    rig.hand.m_HandBoneIndex[14] = 99;
    // Node 15 belongs to bone 14, whose index now points beyond the 16 nodes. The tilt is put back
    // so that an unwanted write to this node would show.
    rig.pose->m_X[15].q = float4{0.0f, 0.6f, 0.0f, 0.8f};
    HandPoseToSkeletonPose(rig.hand, *rig.skeleton, HandPose(), *rig.pose);
    // Stops at 14 because the last bone is the one with the stale index.
    for (int b = 0; b < 14; ++b)
        EXPECT_EQ(rig.pose->m_X[b + 1].q.w, 1.0f) << b;
    EXPECT_EQ(rig.pose->m_X[15].q.y, 0.6f);
}
}
