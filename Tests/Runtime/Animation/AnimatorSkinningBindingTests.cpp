// A skinned mesh renderer without bone transforms under an animator with an optimised hierarchy:
// its bones and its root are avatar skeleton nodes, found through the animation module by their
// name hashes (the root by the renderer's path below the animator when the mesh names none), and
// its skinning job runs after the animator's pose fence and becomes that fence. An animator that
// writes real transforms keeps the plain bind-pose order.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/Quorrel/AvatarConstant.h"
#include "Runtime/Animation/SkinningRequest.h"
#include "Runtime/Graphics/Mesh/SkinningData.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Checksum.h"
#include "Tests/Runtime/Graphics/Mesh/SkinnedMeshRendererTestSupport.h"

namespace AnimatorSkinningBindingDetail
{
// An animator stand-in that is a skeleton source: optimised or not, with an avatar constant.
class SkeletonAnimator final : public SkinTest::TestAnimator, public IAnimatorSkeletonSource
{
public:
    explicit SkeletonAnimator(MemLabelId label) : TestAnimator(label) {}
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(SkeletonAnimator, label)(label); }
    bool HasTransformHierarchy() const override { return transformHierarchy; }
    const quorrel::AvatarConstant* GetAvatarConstant() const override { return &constant; }
    Avatar* GetAvatar() const override { return nullptr; }
    JobFence* GetPoseFence() override { return &fence; }

    bool transformHierarchy = false;
    quorrel::AvatarConstant constant{};
    JobFence fence;
};

// The animation module as the renderer sees it: bone hashes mapped through a table, the
// animator's own pose fence handed out.
class MappingAnimation final : public IAnimation
{
public:
    MappingAnimation() : m_Previous(GetIAnimation()) { SetIAnimation(this); }
    ~MappingAnimation() override { SetIAnimation(m_Previous); }
    bool MapBonesToAvatarSkeleton(IAnimatorSkeletonSource*, const uint32_t* hashes, int count, int16_t* indices) override
    {
        for (int i = 0; i < count; ++i)
        {
            const auto found = skeleton.find(hashes[i]);
            if (found == skeleton.end())
                return false;
            indices[i] = found->second;
        }
        return true;
    }
    void RegisterAnimationBinding(const TypeRecord*, int, IAnimationBinding*) override {}
    JobFence* GetAnimatorPoseFence(IAnimatorSkeletonSource* animator) override { return animator != nullptr ? animator->GetPoseFence() : nullptr; }

    std::map<uint32_t, int16_t> skeleton;

private:
    IAnimation* m_Previous;
};

void FillIdentities(SkinningRequest* request)
{
    for (int32_t i = 0; i < request->boneCount; ++i)
        request->output[i].SetIdentity();
    if (request->releaseAfterUse)
        ONDREL_DELETE(request, kMemTempJobAlloc);
}

uint32_t Crc(const char* text)
{
    return ComputeCRC32(text, std::strlen(text));
}

class AnimatorSkinningBindingTest : public SkinTest::SkinFixture
{
protected:
    void SetUp() override
    {
        SkinFixture::SetUp();
        SetSkinningFunction(&FillIdentities);
        // The mesh's three bones (hashes 0x100, 0x101, 0x102) are nodes 7, 3 and 5.
        m_Animation.skeleton = {{0x100u, 7}, {0x101u, 3}, {0x102u, 5}, {Crc("Child"), 2}, {0x55u, 9}};
    }
    SkeletonAnimator& AddAnimator(GameObject& go, bool transformHierarchy)
    {
        SkeletonAnimator* animator = Make<SkeletonAnimator>(ClassType::Animator);
        animator->transformHierarchy = transformHierarchy;
        go.AddComponentInternal(animator);
        return *animator;
    }
    // The renderer's request for all its bones; false when it cannot bind.
    bool Request(SkinnedMeshRenderer& renderer, SkinningRequest& request) { return renderer.CreateAnimatorSkinningRequest(request, 3); }

    RendererFixture::BoundFactory m_SkeletonFactory{ClassType::Animator, &SkeletonAnimator::Produce};
    MappingAnimation m_Animation;
};
} // namespace AnimatorSkinningBindingDetail

using AnimatorSkinningBindingDetail::AnimatorSkinningBindingTest;
using AnimatorSkinningBindingDetail::SkeletonAnimator;

TEST_F(AnimatorSkinningBindingTest, BonesAndRootAreTheAvatarNodesOfTheirNames)
{
    struct Case
    {
        const char* what;
        bool onChild;
        uint32_t rootHash; // the mesh's root bone name hash
        int32_t root;
    };
    const Case cases[] = {
        {"on the animator's own object: node 0", false, 0, 0},
        {"on a child: the node of its path below the animator", true, 0, 2},
        {"on a child, the mesh naming its root: that node", true, 0x55u, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* top = MakeGameObject("Top");
        AddAnimator(*top, false);
        GameObject* child = MakeGameObject("Child");
        ASSERT_TRUE(T(child)->SetParent(T(top)));
        Mesh* mesh = MakeMesh(3, true);
        mesh->SetRootBoneNameHash(c.rootHash);
        SkinnedMeshRenderer* renderer = AddSkinned(c.onChild ? *child : *top, {}, mesh);
        SkinningRequest request{};
        ASSERT_TRUE(Request(*renderer, request));
        EXPECT_EQ(request.rootBone, c.root);
        ASSERT_EQ(request.boneCount, 3);
        EXPECT_EQ(request.boneIndices[0], 7);
        EXPECT_EQ(request.boneIndices[1], 3);
        EXPECT_EQ(request.boneIndices[2], 5);
    }
}

TEST_F(AnimatorSkinningBindingTest, AnUnknownBoneBindsNothingAndRealTransformsKeepBindPoseOrder)
{
    GameObject* top = MakeGameObject("Top");
    SkeletonAnimator& animator = AddAnimator(*top, false);
    Mesh* mesh = MakeMesh(3, true);
    mesh->GetBoneNameHashes()[1] = 0x999u;
    SkinnedMeshRenderer* renderer = AddSkinned(*top, {}, mesh);
    SkinningRequest request{};
    EXPECT_FALSE(Request(*renderer, request));
    EXPECT_EQ(renderer->GetBoundAnimator(), nullptr);
    EXPECT_EQ(renderer->PrepareSkin(SkinnedMeshRenderer::kSkinNoVertexBuffer), nullptr);

    // With real transforms under it the bones are the skeleton's nodes in bind-pose order.
    animator.transformHierarchy = true;
    ASSERT_TRUE(Request(*renderer, request));
    EXPECT_EQ(request.rootBone, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(request.boneIndices[i], i);
}

TEST_F(AnimatorSkinningBindingTest, TheSkinningJobFollowsThePoseFenceAndBecomesIt)
{
    // A job system of the test's own with one worker, so that the job has a fence.
    ASSERT_EQ(GetJobQueue(), nullptr);
    SetMainThreadID();
    SetProcessorCountOverride(2);
    CreateJobSystem();
    struct JobSystemScope
    {
        ~JobSystemScope()
        {
            DestroyJobSystem();
            SetProcessorCountOverride(0);
        }
    } jobSystem;
    GameObject* top = MakeGameObject("Top");
    SkeletonAnimator& animator = AddAnimator(*top, false);
    Mesh* mesh = MakeMesh(3, true);
    const uint16_t indices[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(indices, 3, true, 0, kPrimitiveTriangles, 0));
    SkinnedMeshRenderer* renderer = AddSkinned(*top, {}, mesh);
    SkinningData* data = renderer->PrepareSkin(SkinnedMeshRenderer::kSkinNoVertexBuffer | SkinnedMeshRenderer::kSkinToCPUVertices);
    ASSERT_NE(data, nullptr);
    ASSERT_FALSE(data->fence.IsEmpty());
    EXPECT_EQ(animator.fence.group, data->fence.group);
    EXPECT_EQ(animator.fence.version, data->fence.version);
    SyncFence(data->fence);
    ASSERT_EQ(data->GetBoneCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(data->skinMatrices[i].m_Data[k], k % 5 == 0 ? 1.0f : 0.0f) << i << " " << k;
    data->Release();
    SyncFence(animator.fence);
}
