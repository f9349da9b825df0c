// The skinned mesh renderer's passes: what PrepareSkin refuses and reports, bone-driven passes
// deformed into the renderer's CPU vertices, plain copies, the active blend shapes of a pass,
// the quality rule and its transform flag, the stored form with its old names, and the previous-
// frame buffer swap.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Graphics/Mesh/BlendShapes.h"
#include "Runtime/Graphics/Mesh/Skinning.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Graphics/Mesh/SkinnedMeshRendererTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Adds indexed meshes and a reader for skinned output to the shared fixture. A pass takes two
// steps: PrepareSkin gathers the inputs into a SkinningData, and DeformSkinnedMesh runs it. The
// test that asked for the data then calls Release on it.
class SkinPassTest : public SkinTest::SkinFixture
{
protected:
    static Transform* T(GameObject* go) { return go->QueryTransform(); }
    // A one-submesh mesh of the fixture's shape (two vertices per bone).
    Mesh* MakeDrawableMesh(uint32_t bones, bool weighted)
    {
        // MakeMesh sets no indices, so one triangle is added here. Its indices 0, 1, 0 need just
        // two vertices, so they fit a mesh of one bone as well as one of five.
        Mesh* mesh = MakeMesh(bones, weighted);
        const uint16_t indices[] = {0, 1, 0};
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(mesh->SetIndices(indices, 3, true, 0, kPrimitiveTriangles, 0));
        return mesh;
    }
    const Vector3f& Out(SkinnedMeshRenderer* r, uint32_t vertex) const
    {
        // Steps by the byte stride of stream 0 and takes the position from the start of the
        // vertex. There is no range check, so the caller must have run a pass into the CPU
        // vertices and must keep vertex below the vertex count.
        return reinterpret_cast<const Vector3f*>(r->GetCPUVertices().data() +
                                                 vertex * r->GetMesh()->GetVertexData().GetStream(0).stride)[0];
    }
};

// Type name handed to ObjectTransferVia. The alias queries at the end of the round-trip test pass
// the same string.
struct RendererName
{
    static constexpr const char* kTypeName = "SkinnedMeshRenderer";
};
} // namespace

TEST_F(SkinPassTest, PassesAreRefusedForBadBonesAndReportedEachTime)
{
    // Bone index 5 with five bind poses.
    Mesh* mesh = MakeDrawableMesh(5, true);
    // The weights come first, then the bone indices, so each vertex hangs fully on index 5. Five
    // bind poses allow 0 to 4, which makes 5 the first index out of range.
    std::vector<BoneWeights4> weights(mesh->GetVertexCount(), BoneWeights4{{1, 0, 0, 0}, {5, 0, 0, 0}});
    mesh->SetBoneWeights(weights.data(), weights.size());
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    // Five bone references match the five bind poses, repeats included, so the bad index is what
    // gets the pass refused and not the bone count.
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[0]), T(s[1]), T(s[1]), T(s[1]), T(s[1])}, mesh);
    LogCapture log;
    EXPECT_EQ(r->PrepareSkin(SkinnedMeshRenderer::kSkinNoVertexBuffer), nullptr);
    EXPECT_EQ(r->PrepareSkin(SkinnedMeshRenderer::kSkinNoVertexBuffer), nullptr);
    EXPECT_EQ(log.Count("Bone weights do not match bones."), 2u);

    // An animator-driven renderer whose mesh names fewer bones than it has bind poses.
    std::vector<GameObject*> a = MakeSkeleton({-1, 0});
    // The renderer below has an empty bone list and sits on the child of this object, so its
    // skeleton has to come from the animator.
    a[0]->AddComponentInternal(Make<SkinTest::TestAnimator>(ClassType::Animator));
    Mesh* unnamed = MakeDrawableMesh(2, true);
    // MakeMesh adds one name hash per bind pose; dropping one leaves a single name for two poses.
    unnamed->GetBoneNameHashes().pop_back();
    SkinnedMeshRenderer* animated = AddSkinned(*a[1], {}, unnamed);
    log.Clear();
    EXPECT_EQ(animated->PrepareSkin(SkinnedMeshRenderer::kSkinNoVertexBuffer), nullptr);
    EXPECT_EQ(log.Count("Bones do not match bindpose."), 1u);
    // The refused pass must not leave the renderer half bound to the animator.
    EXPECT_EQ(animated->GetBoundAnimator(), nullptr);

    // Nothing to skin: no mesh, or a mesh that has gone since it was set.
    SkinnedMeshRenderer* empty = AddSkinned(*MakeGameObject("empty"), {});
    EXPECT_EQ(empty->PrepareSkin(0), nullptr);
    Mesh* gone = MakeDrawableMesh(1, true);
    empty->SetMesh(gone);
    // The renderer still refers to the mesh when it is deleted. Afterwards GetMesh must give null
    // and not the old pointer.
    DeleteObjectInternal(gone);
    EXPECT_EQ(empty->PrepareSkin(0), nullptr);
    EXPECT_EQ(empty->GetMesh(), nullptr);
}

TEST_F(SkinPassTest, BoneDrivenPassesDeformIntoTheCpuVerticesAndUnskinnedMeshesCopy)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0, 0});
    Mesh* mesh = MakeDrawableMesh(2, true);
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1]), T(s[2])}, mesh);
    // SetPosition works in world space, so the bones are placed while the root is still at the
    // origin. Moving the root afterwards carries them along and keeps their offsets; with the root
    // moved first, the bones would end up 100 behind it in x.
    T(s[1])->SetPosition(Vector3f(0, 0, 3));
    T(s[2])->SetPosition(Vector3f(0, 10, 0));
    T(s[0])->SetPosition(Vector3f(100, 0, 0)); // the root moves the renderer, not the vertices
    SetQualitySettingsBlendWeights(4);
    SkinningData* data = r->PrepareSkin(SkinnedMeshRenderer::kSkinNoVertexBuffer | SkinnedMeshRenderer::kSkinToCPUVertices);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->bonesPerVertex, 4);
    EXPECT_EQ(data->GetBoneCount(), 2);
    EXPECT_EQ(data->blendShapeCount, 0);
    // Preparing the pass is enough to clear the flag; the deformation has not run yet.
    EXPECT_FALSE(r->NeedsSkinning());
    // The data has to live until the deformation is done. The result lies in the renderer's own
    // vertices, so it can still be read after Release.
    DeformSkinnedMesh(*data);
    data->Release();
    ASSERT_EQ(r->GetCPUVertices().size(), size_t(4) * mesh->GetVertexData().GetStream(0).stride);
    // The bind poses are identity, so a vertex moves by its bone's offset from the renderer.
    // Vertex 0 starts at (-0.5, -0.5, -0.5), and z becomes -0.5 + 3 = 2.5. Vertex 3, the second
    // one of bone 1, starts at (1.5, 0.5, 0.5), and y becomes 0.5 + 10 = 10.5.
    EXPECT_EQ(Out(r, 0), Vector3f(-0.5f, -0.5f, 2.5f)); // bone 0 lifted by 3 in z
    EXPECT_EQ(Out(r, 3), Vector3f(1.5f, 10.5f, 0.5f));  // bone 1 by 10 in y

    // A mesh without bind poses or blend shapes: the pass copies the vertices unchanged.
    Mesh* plain = MakeMesh(0, false);
    const Vector3f positions[] = {{1, 2, 3}, {4, 5, 6}};
    plain->SetVertices(positions, 2);
    const uint16_t indices[] = {0, 1, 0};
    ASSERT_TRUE(plain->SetIndices(indices, 3, true, 0, kPrimitiveTriangles, 0));
    SkinnedMeshRenderer* copy = AddSkinned(*MakeGameObject("plain"), {}, plain);
    SkinningData* pass = copy->PrepareSkin(SkinnedMeshRenderer::kSkinNoVertexBuffer | SkinnedMeshRenderer::kSkinToCPUVertices);
    ASSERT_NE(pass, nullptr);
    // No matrices in the data is how this pass differs from a bone-driven one.
    EXPECT_EQ(pass->skinMatrices, nullptr);
    DeformSkinnedMesh(*pass);
    pass->Release();
    const VertexData& v = plain->GetVertexData();
    ASSERT_EQ(copy->GetCPUVertices().size(), size_t(v.GetVertexCount()) * v.GetStream(0).stride);
    EXPECT_EQ(std::memcmp(copy->GetCPUVertices().data(), v.GetDataPtr() + v.GetStream(0).offset, copy->GetCPUVertices().size()), 0);
}

TEST_F(SkinPassTest, PassesCarryTheActiveBlendShapesAndTheQualityFollowsTheLevel)
{
    Mesh* mesh = MakeDrawableMesh(1, true);
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    for (int i = 0; i < 3; ++i)
    {
        MeshBlendShapeChannel channel;
        // The channel's frame index points into shapes and fullWeights, so the three arrays must
        // grow together: channel i has one frame, at index i, with full weight 100.
        channel.frameIndex = i;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.shapes.push_back(MeshBlendShape{0, 0, false, false});
        shapes.fullWeights.push_back(100.0f);
    }
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1])}, mesh);
    r->SetBlendShapeWeight(1, 50.0f);
    SkinningData* data = r->PrepareSkin(SkinnedMeshRenderer::kSkinNoVertexBuffer);
    ASSERT_NE(data, nullptr);
    // Three channels exist, but the count ends after the last one with a weight: channel 1 is set,
    // so 1 + 1 = 2. Channel 0 stays in the count although nothing was set for it, which keeps the
    // weights indexed by channel.
    EXPECT_EQ(data->blendShapeCount, 2);
    EXPECT_EQ(data->blendShapeWeights[1], 50.0f);
    // The pass points at the mesh's own shape data and holds no copy of it.
    EXPECT_EQ(data->blendShapes, &shapes);
    data->Release();

    // Quality 0 follows the level; anything but one bone adds the non-uniform-scale flag.
    const struct
    {
        // The renderer's quality, the level of the quality settings, and the bone count expected
        // from the two. With {4, 1, 4} the renderer's own value wins over a lower level.
        int32_t quality, level, bones;
    } cases[] = {{0, 1, 1}, {0, 2, 2}, {0, 4, 4}, {1, 4, 1}, {2, 1, 2}, {4, 1, 4}};
    for (const auto& c : cases)
    {
        r->SetQuality(c.quality);
        SetQualitySettingsBlendWeights(c.level);
        EXPECT_EQ(r->GetEffectiveSkinQuality(), c.bones);
        // The transform type is worked out here, so the call has to follow both setters.
        r->UpdateTransformInfo();
        EXPECT_EQ((r->GetTransformInfoInternal().transformType & 2u) != 0, c.bones != 1) << c.quality << " " << c.level;
    }
    // The level is a global setting that outlives this test, so it is left at 4.
    SetQualitySettingsBlendWeights(4);
}

TEST_F(SkinPassTest, TheStoredFormRoundTripsAndReadsTheOldFieldNames)
{
    Mesh* mesh = MakeDrawableMesh(1, true);
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1])}, mesh);
    r->SetQuality(2);
    r->SetUpdateWhenOffscreen(true);
    r->SetRootBone(T(s[1]));
    ObjectTransferVia<RendererName> via{r};
    StoredObject stored = Store(via);
    // These are in stored order. The loop below walks from one sibling to the next, so a field
    // that is moved or inserted between them fails the test.
    const char* const names[] = {"m_Quality", "m_UpdateWhenOffscreen", "m_SkinnedMotionVectors", "m_Mesh", "m_Bones", "m_BlendShapeWeights",
        "m_RootBone", "m_AABB", "m_DirtyAABB"};
    // Starting at a named field and not at the first child leaves out whatever is stored ahead of
    // it.
    TypeTreeCursor field = stored.tree.Root().FindChild("m_Quality");
    ASSERT_FALSE(field.IsNull());
    EXPECT_EQ(field.GetNode().m_MetaFlag & 0x800000u, 0x800000u);
    for (const char* name : names)
    {
        // Checked before the name is read, because Next may have run past the last field.
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        field = field.Next();
    }

    SkinnedMeshRenderer* back = AddSkinned(*MakeGameObject("back"), {});
    ObjectTransferVia<RendererName> backVia{back};
    CheckedRead(stored.tree, stored.bytes, backVia);
    EXPECT_EQ(back->GetQuality(), 2);
    EXPECT_TRUE(back->GetUpdateWhenOffscreen());
    ASSERT_EQ(back->GetBones().size(), 1u);
    // Bones are stored as references, so the second renderer must point at the very same
    // transforms, which comparing instance IDs shows.
    EXPECT_EQ(back->GetBones()[0].GetInstanceID(), T(s[1])->GetInstanceID());
    EXPECT_EQ(back->GetRootBone().GetInstanceID(), T(s[1])->GetInstanceID());

    // A file that calls the mesh "m_LodMesh".
    RegisterSkinnedMeshRendererNameConversions();
    // Just the name in the type tree changes; the stored bytes stay as they were. The value can
    // therefore reach m_Mesh through the registered conversion.
    stored.tree.SetNodeName(stored.tree.Root().FindChild("m_Mesh").GetPosition(), "m_LodMesh");
    SkinnedMeshRenderer* renamed = AddSkinned(*MakeGameObject("renamed"), {});
    ObjectTransferVia<RendererName> renamedVia{renamed};
    CheckedRead(stored.tree, stored.bytes, renamedVia);
    // The mesh came in through the read and not through SetMesh, so the cached mesh is brought up
    // to date before GetMesh is asked.
    renamed->UpdateCachedMesh();
    EXPECT_EQ(renamed->GetMesh(), mesh);
    // The other old name is accepted for the field of that name, which is no longer stored, and
    // for nothing else.
    const AllowNameConversions& aliases = GetGlobalAllowNameConversions();
    // The arguments are the type, the current field name and the old name, in that order.
    EXPECT_TRUE(aliases.Allows("SkinnedMeshRenderer", "m_DisableAnimationWhenOffscreen", "m_Animation"));
    EXPECT_FALSE(aliases.Allows("SkinnedMeshRenderer", "m_Mesh", "m_Animation"));
    EXPECT_FALSE(aliases.Allows("SkinnedMeshRenderer", "m_DisableAnimationWhenOffscreen", "m_LodMesh"));
}

TEST_F(SkinPassTest, MotionVectorsSwapTheSkinnedBuffersEachFrame)
{
    SkinnedMeshRenderer* r = AddSkinned(*MakeGameObject("moving"), {});
    // These stand in for buffers by address alone; their values play no part.
    int a = 0, b = 0;
    r->SetSkinnedVertexBuffers(&a, nullptr);
    r->UpdatePreviousFrameData();
    EXPECT_EQ(r->GetSkinnedVertexBuffer(), nullptr) << "the next pass creates the missing buffer";
    EXPECT_EQ(r->GetPreviousSkinnedVertexBuffer(), &a);
    // Plays the part of a pass that fills the empty slot: (a, null) was swapped to (null, a), and
    // (b, a) now becomes (a, b).
    r->SetSkinnedVertexBuffers(&b, &a);
    r->UpdatePreviousFrameData();
    EXPECT_EQ(r->GetSkinnedVertexBuffer(), &a);
    EXPECT_EQ(r->GetPreviousSkinnedVertexBuffer(), &b);
    // With motion vectors off there is no swap, so the pair stays (a, b).
    r->SetSkinnedMotionVectors(false);
    r->UpdatePreviousFrameData();
    EXPECT_EQ(r->GetSkinnedVertexBuffer(), &a);
    // The renderer outlives the two locals, so their addresses are taken out of it before the test
    // returns.
    r->SetSkinnedVertexBuffers(nullptr, nullptr);
}

TEST_F(SkinPassTest, ARootBoneThatDoesNotResolveFallsBackToTheRenderersTransform)
{
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1])});
    r->SetRootBone(T(s[1]));
    EXPECT_EQ(r->GetActualRootBone(), T(s[1]));
    Transform* gone = MakeTransform();
    r->SetRootBone(gone);
    DeleteObjectInternal(gone);
    // The reference keeps its instance ID after the transform is gone. A root bone is thus still
    // set but finds nothing, which is a different case from having none.
    EXPECT_NE(r->GetRootBone().GetInstanceID(), 0);
    EXPECT_EQ(r->GetActualRootBone(), T(s[0]));
}

