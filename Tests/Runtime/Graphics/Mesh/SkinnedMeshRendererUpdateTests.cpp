/*
 * Checks that skinned renderers get the right world matrix, bounds, previous matrix and scene
 * entry whichever way the update reaches them. Most tests build a skeleton, run one pass so that
 * the manager can cache the hierarchy, move a transform and run another pass. A clean renderer is
 * updated from its cache, a dirty one through its own main-thread path, and several tests compare
 * the two. The frame stamp ties it together: it shows who was updated, and motion data moves on
 * once per stamp. Later tests feed in an animator's skeleton and run the passes on worker threads.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"

#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Graphics/Mesh/SkinnedMeshRendererTestSupport.h"

using namespace SkinTest;

namespace
{
// Adds the frame stamp to the shared fixture. RunFrame alone repeats a pass under the current
// stamp, while NextFrame starts a new one; the motion data depends on that difference.
class SkinnedUpdateTest : public SkinFixture
{
public:
    // Moves the table to a new update stamp and runs one pass.
    void NextFrame()
    {
        m_Table.AdvanceTransformFrame();
        RunFrame();
    }
    // Returns the renderer's live data, which the next update overwrites. Tests that compare
    // before and after take a copy.
    const RendererTransformInfo& Info(SkinnedMeshRenderer* r) const { return r->GetTransformInfoInternal(); }
};

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Compares the sixteen elements one by one, so a failure names the element that is off.
void ExpectNear(const Matrix4x4f& a, const Matrix4x4f& b, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-4f) << what << " element " << i;
}

// Products of pure translations just add their offsets, which lets the expected matrices below be
// worked out by hand.
Matrix4x4f SkinTranslation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

TEST_F(SkinnedUpdateTest, MovedCachedRendererGetsMatrixBoundsAndSceneEntryFromItsCache)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1])});
    // One bone per vertex keeps the multi-bone bit out of the transform type, so 0 can be expected
    // below.
    r->SetQuality(1);
    RunFrame();
    // A clean slot shows that the cache was built, so the next pass tests the cached path.
    ASSERT_FALSE(m_Manager->IsDirty(Slot(r)));

    T(s[0])->SetPosition(Vector3f(5, 0, 0));
    NextFrame();
    const RendererTransformInfo& info = Info(r);
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(5, 0, 0));
    EXPECT_EQ(info.transformType, 0u);
    ExpectNear(info.worldBounds.m_Center, Vector3f(5, 0, 0), "world centre");
    ExpectNear(info.localBounds.m_Extent, Vector3f(1, 1, 1), "local extent");
    // Compared exactly and not within a tolerance, because the scene must hold the same bounds as
    // the renderer.
    EXPECT_EQ(m_Scene.GetBounds(r->GetSceneHandle()).m_Center, info.worldBounds.m_Center);
    // The previous matrix is the one from the pass before the move, when the root was at the
    // origin.
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(r->GetTransformFrame(), m_Table.GetTransformFrame());
}

TEST_F(SkinnedUpdateTest, BoneMovesUpdateOnlyBoneDrivenRenderers)
{
    // Four renderers on one skeleton, each on its own child of the root, all following bone 1.
    std::vector<GameObject*> s = MakeSkeleton({-1, 0, 0, 0, 0, 0});
    // The renderers sit on siblings of bone 1, so moving that bone leaves their own transforms
    // alone. This one is neither visible nor updated offscreen and has no root bone, so the bone's
    // move must not reach it.
    SkinnedMeshRenderer* still = AddSkinned(*s[2], {T(s[1])});
    SkinnedMeshRenderer* visible = AddSkinned(*s[3], {T(s[1])});
    SkinnedMeshRenderer* offscreen = AddSkinned(*s[4], {T(s[1])});
    SkinnedMeshRenderer* rooted = AddSkinned(*s[5], {T(s[1])});
    offscreen->SetUpdateWhenOffscreen(true);
    rooted->SetRootBone(T(s[1]));
    rooted->SetStoredLocalAABB(AABB::zero);
    RunFrame();
    // Visibility is reported after the first pass; the second one takes it in before the bone
    // moves.
    visible->RendererBecameVisible();
    RunFrame();

    T(s[1])->SetLocalPosition(Vector3f(0, 3, 0));
    NextFrame();
    const int32_t now = m_Table.GetTransformFrame();
    EXPECT_NE(still->GetTransformFrame(), now);
    EXPECT_EQ(visible->GetTransformFrame(), now);
    EXPECT_EQ(offscreen->GetTransformFrame(), now);
    EXPECT_EQ(rooted->GetTransformFrame(), now);
    // The root-boned renderer follows the bone itself.
    EXPECT_EQ(Info(rooted).worldMatrix.GetPosition(), Vector3f(0, 3, 0));
    // Nothing may be left waiting once the pass has ended.
    EXPECT_EQ(m_Manager->GetPendingCount(), 0u);
}

TEST_F(SkinnedUpdateTest, OneRotationOfMotionDataPerStamp)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1])});
    int current = 1, previous = 2;
    r->SetSkinnedVertexBuffers(&current, &previous);
    RunFrame();
    // The first update: previous equals new, one swap.
    EXPECT_EQ(Info(r).prevWorldMatrix.GetPosition(), Info(r).worldMatrix.GetPosition());
    // The pair starts as (current, previous), so one swap puts the address of previous in front.
    // The next stamp swaps it back.
    EXPECT_EQ(r->GetSkinnedVertexBuffer(), &previous);

    T(s[0])->SetPosition(Vector3f(1, 0, 0));
    NextFrame();
    EXPECT_EQ(Info(r).prevWorldMatrix.GetPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(r->GetSkinnedVertexBuffer(), &current);

    // Same stamp again: matrix and bounds recomputed, previous matrix and buffers kept.
    T(s[0])->SetPosition(Vector3f(2, 0, 0));
    // RunFrame and not NextFrame, so the stamp stays the same. A second swap here would lose the
    // last frame's data: the previous position must stay 0 while the matrix goes to 2.
    RunFrame();
    EXPECT_EQ(Info(r).worldMatrix.GetPosition(), Vector3f(2, 0, 0));
    EXPECT_EQ(Info(r).prevWorldMatrix.GetPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(r->GetSkinnedVertexBuffer(), &current);

    r->SetSkinnedMotionVectors(false);
    T(s[0])->SetPosition(Vector3f(3, 0, 0));
    // A new stamp would normally swap; with motion vectors off the front buffer stays.
    NextFrame();
    EXPECT_EQ(r->GetSkinnedVertexBuffer(), &current);
}

// The cache path in jobs and the component's main-thread path must agree.
TEST_F(SkinnedUpdateTest, CachedAndMainThreadTransformInfoAgree)
{
    // One setup and the transform type it must give. The type is checked on the cached path first,
    // and then both paths are compared.
    struct Case
    {
        const char* name;
        Vector3f rootScale;
        bool weighted;
        bool offscreen;
        int32_t quality;
        uint32_t expectedType;
    };
    // The types are bits: 1 where the root's scale of 2 stays in the matrix, 2 for more than one
    // bone per vertex, 4 for a mirrored root. A skinned mesh under a plain scale of 2 gives 0,
    // because the scale goes into the bounds instead.
    const Case cases[] = {
        {"scaled root, skin weights: no scale, residual bounds", {2, 2, 2}, true, false, 1, 0},
        {"mirrored root keeps bit 4", {-2, 2, 2}, true, false, 1, 4},
        {"rigid mesh keeps the full matrix", {2, 2, 2}, false, false, 1, 1},
        {"multi-bone quality adds bit 2", {1, 1, 1}, true, false, 4, 2},
        {"offscreen: per-bone boxes", {1, 1, 1}, true, true, 1, 0},
    };
    for (const Case& c : cases)
    {
        // The renderer is on node 0, its root bone is node 1, and nodes 2 and 3 are the bones
        // below that. Scaling node 1 therefore affects the root bone and both bones, but not the
        // renderer's own transform.
        std::vector<GameObject*> s = MakeSkeleton({-1, 0, 1, 1});
        T(s[1])->SetLocalScale(c.rootScale);
        T(s[2])->SetLocalPosition(Vector3f(1, 0, 0));
        T(s[3])->SetLocalPosition(Vector3f(0, 2, 0));
        T(s[0])->SetPosition(Vector3f(0, 0, 7));
        Mesh* mesh = MakeMesh(2, c.weighted);
        SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[2]), T(s[3])}, mesh);
        r->SetStoredLocalAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)));
        r->SetRootBone(T(s[1]));
        r->SetStoredLocalAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)));
        r->SetQuality(c.quality);
        r->SetUpdateWhenOffscreen(c.offscreen);
        NextFrame();
        // A dirty renderer would have gone through the main-thread path already, and the
        // comparison below would prove nothing.
        ASSERT_FALSE(m_Manager->IsDirty(Slot(r))) << c.name;
        // A copy, since UpdateTransformInfo writes its result into the same place.
        const RendererTransformInfo cached = Info(r);
        EXPECT_EQ(cached.transformType, c.expectedType) << c.name;

        r->UpdateTransformInfo();
        const RendererTransformInfo& direct = Info(r);
        ExpectNear(cached.worldMatrix, direct.worldMatrix, c.name);
        EXPECT_EQ(cached.transformType, direct.transformType) << c.name;
        ExpectNear(cached.worldBounds.m_Center, direct.worldBounds.m_Center, c.name);
        ExpectNear(cached.worldBounds.m_Extent, direct.worldBounds.m_Extent, c.name);
        ExpectNear(cached.localBounds.m_Center, direct.localBounds.m_Center, c.name);
        ExpectNear(cached.localBounds.m_Extent, direct.localBounds.m_Extent, c.name);
        // The scale taken out of the matrix shows up in the box: (1, 2, 3) times 2 is (2, 4, 6).
        // The mirrored root gives the same, as an extent has no sign. The rigid mesh is left out
        // because its scale stays in the matrix.
        if (c.weighted && !c.offscreen && c.rootScale.x != 1.0f)
            ExpectNear(cached.localBounds.m_Extent, Vector3f(2, 4, 6), c.name);
        // Takes the renderer out of the scene so that it has no part in the passes of the later
        // cases.
        r->SetEnabled(false);
    }
}

TEST_F(SkinnedUpdateTest, PerBoneBoundsFollowTheBones)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0, 0});
    Mesh* mesh = MakeMesh(2, true); // bone i's vertices fill the unit cube at x = i
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1]), T(s[2])}, mesh);
    // Switches from the stored box to boxes around the bones. The stored one has extent 1 and
    // would give a minimum of -1 and not -0.5.
    r->SetUpdateWhenOffscreen(true);
    T(s[2])->SetLocalPosition(Vector3f(0, 10, 0));
    RunFrame();
    ASSERT_FALSE(m_Manager->IsDirty(Slot(r)));
    // Bone 0's cube at x 0, bone 1's at x 1 moved up by 10.
    ExpectNear(Info(r).worldBounds.GetMin(), Vector3f(-0.5f, -0.5f, -0.5f), "min");
    ExpectNear(Info(r).worldBounds.GetMax(), Vector3f(1.5f, 10.5f, 0.5f), "max");
}

TEST_F(SkinnedUpdateTest, RenderersWithoutCacheAreUpdatedOnTheMainThread)
{
    std::vector<GameObject*> a = MakeSkeleton({-1, 0});
    std::vector<GameObject*> b = MakeSkeleton({-1});
    // The two bones belong to separate hierarchies, which a cache cannot cover, so the slot stays
    // dirty after each pass.
    SkinnedMeshRenderer* r = AddSkinned(*a[0], {T(a[1]), T(b[0])});
    RunFrame();
    ASSERT_TRUE(m_Manager->IsDirty(Slot(r)));
    T(a[0])->SetPosition(Vector3f(0, 4, 0));
    NextFrame();
    EXPECT_EQ(r->GetTransformFrame(), m_Table.GetTransformFrame());
    // The deferred update must still arrive within the same pass, with the stored box centred on
    // the moved renderer.
    ExpectNear(Info(r).worldBounds.m_Center, Vector3f(0, 4, 0), "deferred world centre");
    // The scene entry has to be refreshed along with the renderer on this path too.
    EXPECT_EQ(m_Scene.GetBounds(r->GetSceneHandle()).m_Center, Info(r).worldBounds.m_Center);
}

TEST_F(SkinnedUpdateTest, DeferredRenderersBeyondTheDirtyCountAreStillUpdated)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    // Both renderers sit in one hierarchy, so moving the root changes the transforms of both.
    SkinnedMeshRenderer* cached = AddSkinned(*s[1], {T(s[1])});
    SkinnedMeshRenderer* outside = AddSkinned(*s[0], {T(s[1])});
    RunFrame();
    outside->SetEnabled(false); // leaves the scene: unregistered, no scene entry
    ASSERT_EQ(outside->GetManagerIndex(), -1);
    ASSERT_EQ(m_Manager->GetDirtyCount(), 0u);
    T(s[0])->SetPosition(Vector3f(9, 0, 0));

    // No dirty renderer means no deferred room, yet the job meets an unregistered renderer.
    SkinnedUpdateJobData* data = m_Manager->BeginBatchedUpdateInternal(m_Scene, kMemTempJobAlloc);
    ASSERT_EQ(data->deferredCapacity, 0);
    // A stamp set by hand: a renderer that shows 77 afterwards was updated by this very run.
    data->header.frame = 77;
    const TransformAccess entries[] = {T(s[0])->GetTransformAccess(), T(s[1])->GetTransformAccess()};
    m_Manager->TransformChangedJobInternal(*data, 0, entries, 2);
    // Finish has to pick up the renderer that found no room in the deferred list. It takes the
    // same memory label as the begin call, and the data is not used after it.
    m_Manager->FinishUpdateInternal(data, kMemTempJobAlloc);
    EXPECT_EQ(outside->GetTransformFrame(), 77);
    ExpectNear(outside->GetTransformInfoInternal().worldBounds.m_Center, Vector3f(9, 0, 0), "overflowed renderer");
    EXPECT_EQ(cached->GetTransformFrame(), 77);
}

TEST_F(SkinnedUpdateTest, SkinMatricesFromCacheOrBones)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0, 1});
    T(s[1])->SetLocalPosition(Vector3f(1, 0, 0));
    T(s[2])->SetLocalPosition(Vector3f(0, 2, 0));
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[2]), T(s[1])});
    dynamic_array<PPtr<Transform>> bones(r->GetBones(), kMemTempAlloc);
    // An instance ID that belongs to no object, so the third bone cannot be resolved.
    bones.push_back(PPtr<Transform>(0x7FFFFFF0));
    r->SetBones(bones);
    r->SetStoredLocalAABB(AABB::zero);

    const Matrix4x4f base = SkinTranslation(0, 0, 100);
    const Matrix4x4f bind[3] = {SkinTranslation(0, 0, 1), SkinTranslation(0, 0, 2), SkinTranslation(0, 0, 3)};
    // Each is base times bone times bind pose. Bone 0 is node 2 at (1, 2, 0), so z is 100 + 1 and
    // the result is (1, 2, 101). The unresolved bone counts as identity, which leaves 100 + 3 =
    // 103 in z.
    const Matrix4x4f expected[3] = {SkinTranslation(1, 2, 101), SkinTranslation(1, 0, 102), SkinTranslation(0, 0, 103)};
    // The uncached round must come first: the renderer starts out dirty, and PrepareDirtyRenderers
    // then builds the cache for the second round. Both have to give the same matrices.
    for (bool cached : {false, true})
    {
        if (cached)
            m_Manager->PrepareDirtyRenderers();
        ASSERT_EQ(m_Manager->IsDirty(Slot(r)), !cached);
        // Has room for four although there are three bones, because a count of four is tried
        // below.
        alignas(16) Matrix4x4f out[4];
        ASSERT_TRUE(m_Manager->CalculateSkinMatrices(*r, base, bind, out, 3)) << cached;
        for (int i = 0; i < 3; ++i)
            ExpectNear(out[i], expected[i], cached ? "cached" : "from bones");
        // More matrices than the renderer has bones is refused, while asking for fewer, as in the
        // next call, is allowed.
        EXPECT_FALSE(m_Manager->CalculateSkinMatrices(*r, base, bind, out, 4)) << cached;
        EXPECT_TRUE(m_Manager->CalculateBoneWorldMatrices(*r, out, 2)) << cached;
        ExpectNear(out[1], SkinTranslation(1, 0, 0), "bone world matrix");
    }
}

// The animation module's routine: bone i at x = i + 1 in the animator's space.
void TranslateBones(SkinningRequest* request)
{
    // The output holds one matrix per bone of the request and is filled completely.
    for (int i = 0; i < request->boneCount; ++i)
        request->output[i] = SkinTranslation(float(i + 1), 0, 0);
    // With this flag set the request belongs to the routine, which must free it with this label
    // and leave it alone afterwards.
    if (request->releaseAfterUse)
        ONDREL_DELETE(request, kMemTempJobAlloc);
}

TEST_F(SkinnedUpdateTest, AnimatorSkeletonsFeedBoundsAndBoneMatrices)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    Mesh* mesh = MakeMesh(2, true);
    // The bone list is empty and the renderer is on the child, so the skeleton has to come from an
    // animator on the parent, which is added further down.
    SkinnedMeshRenderer* r = AddSkinned(*s[1], {}, mesh);
    r->SetUpdateWhenOffscreen(true);
    RunFrame();
    // Without an animator or the module's routine nothing can be cached.
    EXPECT_TRUE(m_Manager->IsDirty(Slot(r)));

    s[0]->AddComponentInternal(Make<TestAnimator>(ClassType::Animator));
    SetSkinningFunction(&TranslateBones);
    r->SetStoredLocalAABB(AABB::zero);
    // Asks for the cache to be rebuilt now that both the animator and the routine are in place.
    m_Manager->MarkDirty(*r);
    NextFrame();
    ASSERT_FALSE(m_Manager->IsDirty(Slot(r)));
    const SkinHierarchyCache& cache = *m_Manager->GetCache(Slot(r));
    EXPECT_EQ(cache.usesAnimator, 1);
    EXPECT_EQ(cache.chainLength, 3u);
    // The cache is tied to the object that carries the animator and not to the renderer's own.
    EXPECT_EQ(cache.rootKey, s[0]->GetInstanceID());
    EXPECT_EQ(r->GetBoundAnimator()->GetGameObject(), s[0]);
    // Boxes: bone 0's unit cube moved to x 1, bone 1's (at x 1) to x 3.
    ExpectNear(Info(r).worldBounds.GetMin(), Vector3f(0.5f, -0.5f, -0.5f), "min");
    ExpectNear(Info(r).worldBounds.GetMax(), Vector3f(3.5f, 0.5f, 0.5f), "max");

    alignas(16) Matrix4x4f out[2];
    ASSERT_TRUE(m_Manager->CalculateBoneWorldMatrices(*r, out, 2));
    // Bone 1 lies at x = 1 + 1 = 2 in the animator's space. The animator is at the origin, so that
    // is also its world position.
    ExpectNear(out[1], SkinTranslation(2, 0, 0), "animator bone");
    // The cache does not hold the animated poses themselves, so without the routine the call has
    // to fail even for a clean renderer.
    SetSkinningFunction(nullptr);
    EXPECT_FALSE(m_Manager->CalculateBoneWorldMatrices(*r, out, 2));
}

int g_SkinningCalls = 0;
// Counts, then passes the request on, so the output is still filled and the request is still
// released.
void CountSkinning(SkinningRequest* request)
{
    ++g_SkinningCalls;
    TranslateBones(request);
}

// Every bounds computation of an animator-path renderer with per-bone boxes runs the skinning
// routine once, so its call count is the number of updates the renderer got.
TEST_F(SkinnedUpdateTest, PendingRendererIsUpdatedOncePerPassMovedOrNot)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    s[0]->AddComponentInternal(Make<TestAnimator>(ClassType::Animator));
    SetSkinningFunction(&CountSkinning);
    SkinnedMeshRenderer* r = AddSkinned(*s[1], {}, MakeMesh(2, true));
    r->SetUpdateWhenOffscreen(true); // bone-driven: pending in every pass
    RunFrame();
    ASSERT_FALSE(m_Manager->IsDirty(Slot(r)));
    // The order covers a still pass, a move, a move straight after a move, and a still pass after
    // that.
    for (bool moved : {false, true, true, false})
    {
        if (moved)
            T(s[1])->SetLocalPosition(T(s[1])->GetLocalPosition() + Vector3f(0, 1, 0));
        // Reset right before the pass, so calls made by earlier passes do not count.
        g_SkinningCalls = 0;
        NextFrame();
        // The renderer is pending and, when moved, is also met by the transform-change job. Being
        // handled by both would give 2, and being missed would give 0.
        EXPECT_EQ(g_SkinningCalls, 1) << (moved ? "moved: its transform-change job only" : "still: the pending pass");
        EXPECT_EQ(r->GetTransformFrame(), m_Table.GetTransformFrame());
        EXPECT_EQ(m_Manager->GetPendingCount(), 0u);
    }
}
} // namespace

#include "Runtime/Geometry/RendererBounds.h"

namespace
{
TEST_F(SkinnedUpdateTest, RendererLocalBoundsAreInTheObjectsOwnSpace)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    T(s[0])->SetPosition(Vector3f(10, 0, 0));
    T(s[1])->SetLocalPosition(Vector3f(0, 3, 0));
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1])});
    AABB out;
    // Drawn relative to the bone, measured in the object's space: the bone's offset shows.
    r->SetRootBone(T(s[1]));
    r->SetStoredLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)));
    ASSERT_TRUE(GetRendererLocalBounds(*s[0], out));
    ExpectNear(out.m_Center, Vector3f(0, 3, 0), "centre");
    ExpectNear(out.m_Extent, Vector3f(1, 2, 3), "extent");

    r->SetStoredLocalAABB(AABB::zero);
    T(s[0])->SetPosition(Vector3f(11, 0, 0));
    EXPECT_FALSE(GetRendererLocalBounds(*s[0], out));
    // The failed call clears the output, which still held (0, 3, 0) from the one before.
    EXPECT_EQ(out.m_Center, Vector3f(0, 0, 0));
    GameObject* bare = MakeGameObject("bare");
    // An object with no renderer at all fails in the same way as one with an empty box.
    EXPECT_FALSE(GetRendererLocalBounds(*bare, out));
}
} // namespace

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Workers run the transform-change jobs and the bone-driven ranges; the results match the
// component's own main-thread update.
TEST_F(SkinnedUpdateTest, JobsOnWorkersAgreeWithTheMainThreadPath)
{
    SetMainThreadID();
    // Set before the job system is created, so that its setup does not depend on the machine
    // running the test.
    SetProcessorCountOverride(5);
    CreateJobSystem();
    std::vector<SkinnedMeshRenderer*> renderers;
    for (int i = 0; i < 300; ++i)
    {
        std::vector<GameObject*> s = MakeSkeleton({-1, 0, 1});
        T(s[0])->SetPosition(Vector3f(float(i), 0, 0));
        T(s[1])->SetLocalScale(Vector3f(1, 2, 1));
        // The index picks a mix of settings: odd ones have skin weights and use the deeper bone as
        // root, every third one uses per-bone boxes, and every fifth one is visible. Renderer 15,
        // for example, has all four. The pattern repeats after 30, so 300 renderers hold each mix
        // ten times.
        SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1]), T(s[2])}, MakeMesh(2, (i & 1) != 0));
        r->SetRootBone(T(s[1 + (i % 2)]));
        r->SetStoredLocalAABB(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
        r->SetUpdateWhenOffscreen((i % 3) == 0);
        if ((i % 5) == 0)
            r->RendererBecameVisible();
        renderers.push_back(r);
    }
    RunFrame();
    // Several frames, so that the workers and the main thread take ranges they took before too.
    for (int frame = 1; frame <= 3; ++frame)
    {
        for (int i = 0; i < 300; i += 2)
            renderers[i]->GetTransform()->SetLocalPosition(Vector3f(float(i), float(frame), 0));
        NextFrame();
        for (SkinnedMeshRenderer* r : renderers)
            ASSERT_EQ(r->GetTransformFrame(), m_Table.GetTransformFrame()) << "frame " << frame;
    }
    // The workers are stopped before the comparison, so nothing else touches the renderers while
    // the main thread recomputes them.
    ShutdownJobSystem();
    DestroyJobSystem();
    // Takes the override back so that later tests do not inherit the five processors.
    SetProcessorCountOverride(0);

    for (SkinnedMeshRenderer* r : renderers)
    {
        ASSERT_FALSE(m_Manager->IsDirty(Slot(r)));
        // Keeps what the passes wrote, since the next call recomputes the same data in place.
        const RendererTransformInfo cached = Info(r);
        r->UpdateTransformInfo();
        ExpectNear(cached.worldMatrix, Info(r).worldMatrix, "world matrix");
        ExpectNear(cached.worldBounds.m_Center, Info(r).worldBounds.m_Center, "world centre");
        ExpectNear(cached.localBounds.m_Extent, Info(r).localBounds.m_Extent, "local extent");
        // The scene entry was written by the pass, so it is held against the kept copy and not the
        // recomputed data, and must match exactly.
        EXPECT_EQ(m_Scene.GetBounds(r->GetSceneHandle()).m_Center, cached.worldBounds.m_Center);
    }
}
} // namespace
