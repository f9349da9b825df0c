// [Skeleton] The skeleton and pose records travel through the blob encoding: a streamed round
// trip and the checked read over the type tree keep nodes, identifiers, axes and transforms.
#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Quorrel/SkeletonPose.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/QuorrelBlobTestSupport.h"

namespace skeleton_blob_tests
{
using namespace quorrel;

TEST(Skeleton, RecordsRoundTripThroughTheBlobEncoding)
{
    quorrel_kernel_test::CountingAllocator source;
    Skeleton* skeleton = CreateSkeleton(3, 2, source);
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_Node[2].m_ParentId = 1;
    skeleton->m_Node[2].m_AxesId = 1;
    skeleton->m_ID[2] = 0xCAFEu;
    skeleton->m_AxesArray[1].m_Limit.m_Max = float3{0.5f, 0.25f, 0.125f, 0.0f};
    skeleton->m_AxesArray[1].m_Type = 9;
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, source);
    pose->m_X[2].t = float3{1.0f, 2.0f, 3.0f, 0.0f};

    const std::vector<uint8_t> skeletonBytes = quorrel_test::WriteStream(*skeleton, &source);
    const std::vector<uint8_t> poseBytes = quorrel_test::WriteStream(*pose, &source);
    memory::ChainedAllocator arena(kMemAnimation);
    Skeleton streamed;
    quorrel_test::ReadStream(skeletonBytes, streamed, &arena);
    SkeletonPose streamedPose;
    quorrel_test::ReadStream(poseBytes, streamedPose, &arena);
    Skeleton checked;
    quorrel_test::ReadChecked(quorrel_test::BuildTree(checked), skeletonBytes, checked, &arena);
    for (const Skeleton* read : {&streamed, &checked})
    {
        ASSERT_EQ(read->m_NodeCount, 3u);
        ASSERT_EQ(read->m_AxesCount, 2u);
        EXPECT_EQ(read->m_Node[2].m_ParentId, 1);
        EXPECT_EQ(read->m_Node[2].m_AxesId, 1);
        EXPECT_EQ(read->m_ID[2], 0xCAFEu);
        EXPECT_EQ(read->m_AxesArray[1].m_Limit.m_Max.z, 0.125f);
        EXPECT_EQ(read->m_AxesArray[1].m_Type, 9u);
        EXPECT_EQ(read->m_AxesArray[0].m_PostQ.w, 1.0f);
    }
    ASSERT_EQ(streamedPose.m_Count, 3u);
    EXPECT_EQ(streamedPose.m_X[2].t.y, 2.0f);
    EXPECT_EQ(streamedPose.m_X[1].q.w, 1.0f);
    DestroySkeletonPose(pose, source);
    DestroySkeleton(skeleton, source);
}
}
