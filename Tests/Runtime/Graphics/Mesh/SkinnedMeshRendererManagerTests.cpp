/*
 * Checks how the manager keeps skinned renderers in slots and builds a cache of each one's
 * skeleton. A slot starts out dirty; PrepareDirtyRenderers turns bones, root bone and stored
 * bounds into a cache, and a change in the hierarchy or a call to MarkDirty drops the cache and
 * makes the slot dirty again. Caches built on the same skeleton share a root key and one
 * registered interest in that root. Most tests work on the process-wide manager through m_Manager,
 * so the one that destroys it has to create it again.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"

#include "Runtime/Core/HashMap.h"
#include "Tests/Runtime/Graphics/Mesh/SkinnedMeshRendererTestSupport.h"

using namespace SkinTest;

namespace
{
class SkinnedManagerTest : public SkinFixture
{
};

// A local manager keeps its slots apart from the process-wide one.
TEST_F(SkinnedManagerTest, SlotsGrowByDoublingAndReuseTheLastFreedSlotClean)
{
    SkinnedMeshRendererManager manager;
    std::vector<SkinnedMeshRenderer*> r;
    for (int i = 0; i < 5; ++i)
        r.push_back(Make<SkinnedMeshRenderer>(ClassType::SkinnedMeshRenderer));
    // The capacity doubles only when the slots are full: the third renderer takes it from 2 to 4,
    // the fourth still fits, and the fifth takes it to 8.
    const uint32_t capacities[] = {1, 2, 4, 4, 8};
    for (int i = 0; i < 5; ++i)
    {
        manager.AddRenderer(*r[i]);
        EXPECT_EQ(r[i]->GetManagerIndex(), i);
        EXPECT_EQ(manager.GetCapacity(), capacities[i]) << i;
        EXPECT_TRUE(manager.IsDirty(i));
    }
    EXPECT_EQ(manager.GetDirtyCount(), 5u);

    // Slots 1 and 3 are given flags before they are freed, so that anything left behind would show
    // up in the next owner of the slot.
    manager.SetVisible(*r[1], true);
    manager.SetVisible(*r[3], true);
    EXPECT_TRUE(manager.IsBoneDriven(3));
    manager.RemoveRenderer(*r[1]);
    manager.RemoveRenderer(*r[3]);
    EXPECT_EQ(r[3]->GetManagerIndex(), -1);
    EXPECT_EQ(manager.GetBoneDrivenCount(), 0u);

    SkinnedMeshRenderer* fresh = Make<SkinnedMeshRenderer>(ClassType::SkinnedMeshRenderer);
    manager.AddRenderer(*fresh);
    // Slot 1 was freed first and slot 3 last, so the new renderer gets 3.
    EXPECT_EQ(fresh->GetManagerIndex(), 3);
    EXPECT_TRUE(manager.IsDirty(3));
    EXPECT_FALSE(manager.IsVisible(3));
    EXPECT_FALSE(manager.IsBoneDriven(3));
    EXPECT_EQ(manager.GetRenderer(3), fresh);
    // -1 marks the end of a bucket's list: the reused slot is linked to no other slot.
    EXPECT_EQ(manager.GetNextInBucket(3), -1);

    // Operations on an unregistered renderer do nothing.
    manager.MarkDirty(*r[1]);
    manager.SetVisible(*r[1], true);
    EXPECT_EQ(r[1]->GetManagerIndex(), -1);
    // Renderers 1 and 3 are already out, and removing them again does nothing. The rest must leave
    // before the local manager goes out of scope, or they would keep an index into it.
    for (SkinnedMeshRenderer* x : r)
        manager.RemoveRenderer(*x);
    manager.RemoveRenderer(*fresh);
}

// Each reason is switched off before the next one is tried, so every true result comes from one
// reason alone: visibility, then offscreen updates, then a root bone.
TEST_F(SkinnedManagerTest, BoneDrivenFollowsRootBoneOffscreenAndVisibility)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {});
    const uint32_t slot = Slot(r);
    EXPECT_FALSE(m_Manager->IsBoneDriven(slot));
    m_Manager->SetVisible(*r, true);
    EXPECT_TRUE(m_Manager->IsBoneDriven(slot));
    m_Manager->SetVisible(*r, false);
    r->SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(m_Manager->IsUpdateOffscreen(slot));
    EXPECT_TRUE(m_Manager->IsBoneDriven(slot));
    r->SetUpdateWhenOffscreen(false);
    EXPECT_FALSE(m_Manager->IsBoneDriven(slot));
    r->SetRootBone(T(s[1]));
    EXPECT_TRUE(m_Manager->IsBoneDriven(slot));
}

TEST_F(SkinnedManagerTest, TransformCacheChainsEveryAncestorTopDown)
{
    // 0 root, 1 hips, 2 spine, 3 leg (under hips), 4 the renderer's own object (under root).
    std::vector<GameObject*> s = MakeSkeleton({-1, 0, 1, 1, 0});
    SkinnedMeshRenderer* r = AddSkinned(*s[4], {T(s[2]), T(s[3])});
    dynamic_array<PPtr<Transform>> bones(r->GetBones(), kMemTempAlloc);
    bones.push_back(PPtr<Transform>(0x7FFFFFF0)); // an id no object has: does not resolve
    r->SetBones(bones);
    // The box is set because dirty stored bounds would keep the slot from being cached.
    r->SetStoredLocalAABB(AABB::zero);
    m_Manager->PrepareDirtyRenderers();

    const uint32_t slot = Slot(r);
    ASSERT_FALSE(m_Manager->IsDirty(slot));
    const SkinHierarchyCache& c = *m_Manager->GetCache(slot);
    const TransformHierarchy& h = *T(s[0])->GetTransformAccess().hierarchy;
    auto index = [&](int node) { return static_cast<int32_t>(T(s[node])->GetTransformAccess().index); };
    ASSERT_EQ(c.chainLength, 5u);
    // Slot 0 is a base entry that is its own parent. Root, hips, spine and leg follow in slots 1
    // to 4, parents before children, so one forward walk can combine the matrices. Spine and leg
    // both name slot 2, the hips, which are in the chain although they are no bone of this
    // renderer.
    const int32_t expectedIndices[] = {0, index(0), index(1), index(2), index(3)};
    const int32_t expectedParents[] = {0, 0, 1, 2, 2};
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(c.hierarchyIndices[k], expectedIndices[k]) << k;
        EXPECT_EQ(c.parentSlots[k], expectedParents[k]) << k;
    }
    EXPECT_EQ(c.boneCount, 3u);
    EXPECT_EQ(c.boneSlots[0], 3);
    EXPECT_EQ(c.boneSlots[1], 4);
    // A bone that does not resolve keeps its place in the list and points at the base entry, so
    // the bones after it would not shift.
    EXPECT_EQ(c.boneSlots[2], 0);
    EXPECT_EQ(c.hasBones, 1);
    EXPECT_EQ(c.rendererHierarchy, &h);
    // No root bone is set, so the renderer's own transform takes that role. It is not part of the
    // chain.
    EXPECT_EQ(c.rootBoneIndex, static_cast<uint32_t>(index(4)));
    // The bones and the renderer's transform meet at the root object.
    EXPECT_EQ(c.rootKey, s[0]->GetInstanceID());
    EXPECT_EQ(c.dropScale, 1); // no mesh
    EXPECT_TRUE(RootInterested(T(s[0])));
    const int bucket = SkinnedMeshRendererManager::GetBucket(c.rootKey);
    // The mask 1023 keeps the low ten bits of the hash, which gives buckets 0 to 1023.
    EXPECT_EQ(bucket, static_cast<int>(JenkinsIntegerHash(static_cast<uint32_t>(c.rootKey)) & 1023));
    EXPECT_EQ(m_Manager->GetBucketHead(bucket), static_cast<int32_t>(slot));
}

// Each renderer breaks one condition for building a cache. It must then stay dirty and have no
// cache at all, rather than a partial one.
TEST_F(SkinnedManagerTest, RenderersThatCannotBeCachedStayDirty)
{
    std::vector<GameObject*> a = MakeSkeleton({-1, 0});
    std::vector<GameObject*> b = MakeSkeleton({-1, 0});
    struct Case
    {
        const char* name;
        SkinnedMeshRenderer* renderer;
    };
    SkinnedMeshRenderer* split = AddSkinned(*a[0], {T(a[1]), T(b[1])});
    SkinnedMeshRenderer* foreignRoot = AddSkinned(*a[1], {T(a[0])});
    foreignRoot->SetRootBone(T(b[0]));
    SkinnedMeshRenderer* offscreenNoMesh = AddSkinned(*b[0], {T(b[1])});
    offscreenNoMesh->SetUpdateWhenOffscreen(true);
    SkinnedMeshRenderer* dirtyBounds = AddSkinned(*b[1], {T(b[1])});
    dirtyBounds->SetDirtyAABB();
    Mesh* badIndices = MakeMesh(2, true);
    // The full weight goes to bone 5, while the mesh is made for 2 bones and the renderer has 1.
    const BoneWeights4 w[] = {{{1, 0, 0, 0}, {5, 0, 0, 0}}};
    badIndices->SetBoneWeights(w, 1);
    LogCapture log;
    SkinnedMeshRenderer* outOfRange = AddSkinned(*MakeSkeleton({-1})[0], {}, nullptr);
    outOfRange->SetBones(dynamic_array<PPtr<Transform>>(1, PPtr<Transform>(outOfRange->GetTransform()), kMemTempAlloc));
    outOfRange->SetMesh(badIndices);
    // Valid bounds and a mesh rule out the reasons used by the cases above, which leaves the bone
    // index as the cause.
    outOfRange->SetStoredLocalAABB(AABB::zero);
    outOfRange->SetUpdateWhenOffscreen(true);

    m_Manager->PrepareDirtyRenderers();
    const Case cases[] = {{"bones in two hierarchies", split}, {"root bone elsewhere", foreignRoot},
        {"offscreen without mesh", offscreenNoMesh}, {"stored bounds dirty", dirtyBounds},
        {"bone index out of range", outOfRange}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(m_Manager->IsDirty(Slot(c.renderer))) << c.name;
        EXPECT_EQ(m_Manager->GetCache(Slot(c.renderer)), nullptr) << c.name;
    }

    // Once the main-thread update has recomputed the bounds the next build succeeds.
    dirtyBounds->SetStoredLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    m_Manager->PrepareDirtyRenderers();
    ASSERT_FALSE(m_Manager->IsDirty(Slot(dirtyBounds)));
    EXPECT_EQ(m_Manager->GetCache(Slot(dirtyBounds))->storedBounds.m_Center, Vector3f(1, 2, 3));
    // Clean: new stored bounds reach the cache.
    dirtyBounds->SetStoredLocalAABB(AABB(Vector3f(4, 5, 6), Vector3f(1, 1, 1)));
    // There is no PrepareDirtyRenderers call in between: on a clean slot the new box is written
    // straight into the existing cache.
    EXPECT_EQ(m_Manager->GetCache(Slot(dirtyBounds))->storedBounds.m_Center, Vector3f(4, 5, 6));
}

TEST_F(SkinnedManagerTest, SharedSkeletonHoldsOneRootInterestUntilTheLastCacheGoes)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0, 0, 0});
    SkinnedMeshRenderer* a = AddSkinned(*s[2], {T(s[1])});
    SkinnedMeshRenderer* b = AddSkinned(*s[3], {T(s[1])});
    m_Manager->PrepareDirtyRenderers();
    ASSERT_FALSE(m_Manager->IsDirty(Slot(a)));
    ASSERT_FALSE(m_Manager->IsDirty(Slot(b)));
    EXPECT_EQ(m_Manager->GetCache(Slot(a))->rootKey, m_Manager->GetCache(Slot(b))->rootKey);
    EXPECT_TRUE(RootInterested(T(s[0])));

    // The other renderer still has a cache on this root, so the interest has to stay until that
    // one is dropped too.
    m_Manager->MarkDirty(*a);
    EXPECT_TRUE(RootInterested(T(s[0])));
    m_Manager->MarkDirty(*b);
    EXPECT_FALSE(RootInterested(T(s[0])));

    // Re-parenting the root under another object invalidates both caches.
    m_Manager->PrepareDirtyRenderers();
    ASSERT_EQ(m_Manager->GetDirtyCount(), 0u);
    GameObject* holder = MakeGameObject("holder");
    ASSERT_TRUE(T(s[0])->SetParent(T(holder)));
    EXPECT_TRUE(m_Manager->IsDirty(Slot(a)));
    EXPECT_TRUE(m_Manager->IsDirty(Slot(b)));
    EXPECT_EQ(m_Manager->GetCache(Slot(a)), nullptr);
    // Both caches were dropped by the move, and the interest in the old root went with them.
    EXPECT_FALSE(RootInterested(T(s[0])));

    // After a rebuild, re-parenting a bone below the root reaches the root as well.
    m_Manager->PrepareDirtyRenderers();
    ASSERT_EQ(m_Manager->GetDirtyCount(), 0u);
    ASSERT_TRUE(T(s[1])->SetParent(T(s[2])));
    // Both renderers use the moved bone, so this one change makes both slots dirty.
    EXPECT_EQ(m_Manager->GetDirtyCount(), 2u);
}

TEST_F(SkinnedManagerTest, DestroyingPartOfTheSkeletonDropsItsCaches)
{
    // The first round removes the parent of the bone from the tree, the second the root itself.
    // Each round uses a new skeleton, as the previous one has been taken apart.
    for (bool destroyRoot : {false, true})
    {
        std::vector<GameObject*> s = MakeSkeleton({-1, 0, 1, 0});
        SkinnedMeshRenderer* r = AddSkinned(*s[3], {T(s[2])});
        m_Manager->PrepareDirtyRenderers();
        ASSERT_FALSE(m_Manager->IsDirty(Slot(r)));
        // The root hears a bone's subtree going (children changed) and its own destruction.
        T(s[destroyRoot ? 0 : 1])->RemoveFromParentForDestroy();
        // Taking the root out is not enough for this round: the destroyed event is sent by hand,
        // for the subtree that starts at index 0 of the hierarchy.
        if (destroyRoot)
            m_HierarchyDispatch.NotifySubtree(*T(s[0])->GetTransformAccess().hierarchy, 0,
                TransformHierarchyChangeDispatch::kHierarchyDestroyed);
        EXPECT_TRUE(m_Manager->IsDirty(Slot(r))) << destroyRoot;
        EXPECT_EQ(m_Manager->GetCache(Slot(r)), nullptr) << destroyRoot;
        r->SetEnabled(false);
    }
}

TEST_F(SkinnedManagerTest, MovingTheRendererToAnotherHierarchyDropsItsCache)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0, 0});
    SkinnedMeshRenderer* r = AddSkinned(*s[2], {T(s[1])});
    m_Manager->PrepareDirtyRenderers();
    ASSERT_FALSE(m_Manager->IsDirty(Slot(r)));
    // Detached to a root of its own: its storage moves, the bones stay behind.
    ASSERT_TRUE(T(s[2])->SetParent(nullptr));
    EXPECT_TRUE(m_Manager->IsDirty(Slot(r)));
    // A second attempt must fail as well, because the renderer and its bone are now in different
    // hierarchies and cannot share a cache.
    m_Manager->PrepareDirtyRenderers();
    EXPECT_TRUE(m_Manager->IsDirty(Slot(r)));
}

TEST_F(SkinnedManagerTest, CollectsVisibleAndOffscreenRenderersInSlotOrder)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0, 0, 0});
    SkinnedMeshRenderer* a = AddSkinned(*s[1], {});
    SkinnedMeshRenderer* b = AddSkinned(*s[2], {});
    SkinnedMeshRenderer* c = AddSkinned(*s[3], {});
    // The last renderer is flagged before the first one, so the order of the result shows that
    // slots decide it and not the order of the calls.
    c->SetUpdateWhenOffscreen(true);
    m_Manager->SetVisible(*a, true);
    dynamic_array<SkinnedMeshRenderer*> out(kMemTempAlloc);
    m_Manager->CollectRenderersForSkinning(&out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], c);
    EXPECT_FALSE(b->NeedsSkinning());
}

TEST_F(SkinnedManagerTest, StaticDestroyUnregistersTheHierarchySystems)
{
    // Both system numbers are read now because the manager no longer exists after StaticDestroy.
    // They are bit positions in the mask of registered systems.
    const int renderer = m_Manager->GetRendererSystem();
    const int root = m_Manager->GetRootSystem();
    ASSERT_NE(renderer, -1);
    ASSERT_NE(root, -1);
    EXPECT_NE(m_HierarchyDispatch.GetRegisteredSystems() & (1u << root), 0u);
    SkinnedMeshRendererManager::StaticDestroy();
    EXPECT_EQ(m_HierarchyDispatch.GetRegisteredSystems() & ((1u << root) | (1u << renderer)), 0u);
    EXPECT_EQ(SkinnedMeshRendererManager::Get(), nullptr);
    // The manager is created again and the pointer fetched anew, since the old one refers to a
    // destroyed object and m_Manager would otherwise be left dangling.
    SkinnedMeshRendererManager::StaticInitialize();
    m_Manager = SkinnedMeshRendererManager::Get();
}
} // namespace
