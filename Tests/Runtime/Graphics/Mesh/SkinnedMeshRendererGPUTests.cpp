// The skinned mesh renderer on a device that skins: which passes go to the device, what the device
// is handed (pose upload, skinning call, compute record), that its result equals the CPU pass,
// the frame's batch through the manager, the mesh-user link, the render node's keys and
// callbacks, and passes computed against a caller's root matrix.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ComputeSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/BlendShapes.h"
#include "Runtime/Graphics/Mesh/Skinning.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/Graphics/Mesh/SkinnedMeshRendererTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Puts every test on a recording device with its own player settings, a job system and the
// skinning capability on, so that by default nothing global stands in the way of a device pass.
// The tests then turn single switches off again.
class SkinGPUTest : public SkinTest::SkinFixture
{
protected:
    void SetUp() override
    {
        SkinFixture::SetUp();
        m_PreviousDevice = SetGfxDevice(&m_Device);
        // The job system may already be running. It is created here only if there is no queue, and
        // the flag lets TearDown destroy just what this set-up created.
        m_OwnJobs = GetJobQueue() == nullptr;
        if (m_OwnJobs)
            CreateJobSystem();
        m_PreviousSettings = GetGameManagerIfExists(0);
        m_Settings = Make<PlayerSettings>(ClassType::PlayerSettings);
        m_Settings->m_GpuSkinning = true;
        SetGameManager(0, m_Settings);
        GetGraphicsCaps().hasGPUSkinning = true;
    }
    void TearDown() override
    {
        // Pending job fences are synced before anything is taken down, since a job still running
        // could use the objects, the device or the job system removed below.
        m_Device.SyncPendingJobFences();
        SetGameManager(0, m_PreviousSettings);
        SkinFixture::TearDown();
        if (m_OwnJobs)
            DestroyJobSystem();
        // The recording device stays installed until the base fixture has been torn down, because
        // deleting a renderer gives its buffers back to the device.
        SetGfxDevice(m_PreviousDevice);
    }

    // Two vertices per bone with normals, one triangle, uploaded to the device.
    Mesh* MakeDeviceMesh(uint32_t bones)
    {
        Mesh* mesh = MakeMesh(bones, true);
        std::vector<Vector3f> normals(mesh->GetVertexCount(), Vector3f(0, 0, 1));
        mesh->SetNormals(normals.data(), static_cast<uint32_t>(normals.size()));
        // The triangle names vertex 0 twice, so it needs just two vertices and is valid even for a
        // mesh with a single bone.
        const uint16_t indices[] = {0, 1, 0};
        EXPECT_TRUE(mesh->SetIndices(indices, 3, true, 0, kPrimitiveTriangles, 0));
        mesh->CreateMesh();
        return mesh;
    }
    // A renderer following two moved bones, loaded (so it has its device pose buffer).
    SkinnedMeshRenderer* MakeMovedRenderer(Mesh* mesh)
    {
        // Each number is the index of the node's parent and -1 marks the root, so nodes 1 and 2
        // are both children of node 0.
        std::vector<GameObject*> s = MakeSkeleton({-1, 0, 0});
        T(s[1])->SetPosition(Vector3f(0, 0, 3));
        T(s[2])->SetPosition(Vector3f(0, 10, 0));
        // The quaternion is (0, 0, sin 22.5°, cos 22.5°), a turn of 45 degrees about z. A bone
        // that also rotates makes the byte comparisons cover normals that change, not just moved
        // positions.
        T(s[2])->SetRotation(Quaternionf(0.0f, 0.0f, 0.38268343f, 0.9238795f));
        SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1]), T(s[2])}, mesh);
        // Four influences per vertex: the device test relies on this when it expects the mesh's
        // skin buffer for 4.
        r->SetQuality(4);
        r->AfterLoad(0);
        return r;
    }
    const std::vector<uint8_t>& BufferBytes(void* buffer) { return static_cast<RecordingGfxBuffer*>(buffer)->data; }
    // Skins on the CPU into the renderer's own vertex memory and returns a copy, which later
    // passes cannot change. The prepared data has to be deformed before it is released, and the
    // vertices are read from the renderer afterwards.
    std::vector<uint8_t> CpuResult(SkinnedMeshRenderer& r)
    {
        SkinningData* data = r.PrepareSkin(SkinnedMeshRenderer::kSkinNoVertexBuffer | SkinnedMeshRenderer::kSkinToCPUVertices);
        EXPECT_NE(data, nullptr);
        // EXPECT_NE records a failure but goes on, and the ASSERT macros cannot be used in a
        // function that returns a value, so null needs its own exit. The empty result then also
        // fails the caller's comparison with a filled buffer.
        if (data == nullptr)
            return {};
        EXPECT_EQ(data->gpuSkinning, 0);
        DeformSkinnedMesh(*data);
        data->Release();
        return std::vector<uint8_t>(r.GetCPUVertices().begin(), r.GetCPUVertices().end());
    }

    ScopedGraphicsCaps m_Caps;
    RecordingGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    GameManager* m_PreviousSettings = nullptr;
    PlayerSettings* m_Settings = nullptr;
    bool m_OwnJobs = false;
};
} // namespace

TEST_F(SkinGPUTest, ADevicePassUploadsThePosesAndWritesWhatTheCpuPassWrites)
{
    Mesh* mesh = MakeDeviceMesh(2);
    SkinnedMeshRenderer* r = MakeMovedRenderer(mesh);
    ASSERT_NE(r->GetGPUSkinPoseBuffer(), nullptr);
    EXPECT_EQ(m_Device.Count(kGfxSlotCreateGPUSkinPoseBuffer), 1u);
    // The reference bytes are taken first, from the same pose, and the device buffer must later
    // match them byte for byte.
    const std::vector<uint8_t> expected = CpuResult(*r);
    const uint32_t stride = mesh->GetVertexData().GetStream(0).stride;
    // Two bones with two vertices each give 4 vertices, hence 4 times the stride in bytes.
    ASSERT_EQ(expected.size(), size_t(4) * stride);

    // The counters are reset after the CPU reference pass, so the 1 mesh and 4 vertices checked
    // below belong to the device pass alone.
    m_Device.GetFrameStats().ResetFrame();
    ASSERT_TRUE(r->SkinNow(m_Device));
    EXPECT_EQ(r->GetGeometryJobHandle(), 0u) << "no CPU job for a device pass";
    ASSERT_EQ(m_Device.Count(kGfxSlotUpdateSkinPoseBuffer), 1u);
    EXPECT_EQ(m_Device.Last(kGfxSlotUpdateSkinPoseBuffer).ints, (std::vector<int64_t>{2}));
    ASSERT_EQ(m_Device.Count(kGfxSlotSkinOnGPU), 1u);
    const RecordedGfxCall& skin = m_Device.Last(kGfxSlotSkinOnGPU);
    // The fourth value marks the last device pass of a batch. It is 1 here because a lone pass is
    // also the last; the batch test below reads the same position.
    EXPECT_EQ(skin.ints, (std::vector<int64_t>{4, 4, 0x03, 1, stride}));
    EXPECT_EQ(skin.pointers[1], mesh->GetSkinBuffer(4));
    EXPECT_EQ(skin.pointers[2], r->GetGPUSkinPoseBuffer());
    EXPECT_EQ(skin.pointers[3], r->GetSkinnedVertexBuffer());
    EXPECT_EQ(static_cast<GfxBuffer*>(r->GetSkinnedVertexBuffer())->GetDesc().usage, kGfxBufferUsageGPUWritten);
    EXPECT_EQ(BufferBytes(r->GetSkinnedVertexBuffer()), expected);
    EXPECT_EQ(m_Device.GetFrameStats().GetDrawStats().skinnedMeshes, 1u);
    EXPECT_EQ(m_Device.GetFrameStats().GetDrawStats().skinnedVertices, 4u);

    // Cleanup deletes the pose buffer with the skinned buffer.
    const size_t buffers = m_Device.GetLiveBufferCount();
    DeleteObjectInternal(r);
    EXPECT_EQ(m_Device.GetLivePoseBufferCount(), 0u);
    // One buffer fewer: the skinned vertex buffer goes with the renderer, while the mesh is still
    // alive and keeps its own buffers. Pose buffers are counted separately.
    EXPECT_EQ(m_Device.GetLiveBufferCount(), buffers - 1);
}

// The first row lets everything through and each later row changes one condition, so a wrong
// result points at the condition that was not honoured.
TEST_F(SkinGPUTest, ThePassRunsOnTheDeviceOnlyWhenEverythingAllowsIt)
{
    struct Case
    {
        const char* what;
        bool caps, settings, allow, blend;
        bool gpu;
    };
    const Case kCases[] = {
        {"all allow", true, true, true, false, true},
        {"the device cannot", false, true, true, false, false},
        {"the player settings say no", true, false, true, false, false},
        {"the caller wants the CPU", true, true, false, false, false},
        {"a blend shape is active", true, true, true, true, false},
    };
    for (const Case& c : kCases)
    {
        Mesh* mesh = MakeDeviceMesh(2);
        BlendShapeData& shapes = mesh->GetBlendShapeData();
        // The mesh has a blend shape channel in all cases and only the weight differs, 40 or 0. So
        // it is a weight in use that sends the pass to the CPU, not the mere presence of a
        // channel.
        MeshBlendShapeChannel channel;
        channel.frameIndex = 0;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.shapes.push_back(MeshBlendShape{0, 0, false, false});
        shapes.fullWeights.push_back(100.0f);
        std::vector<GameObject*> s = MakeSkeleton({-1, 0});
        // Both bone entries point at the same transform, which gives the two-bone mesh its two
        // bones from a skeleton with a single child.
        SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1]), T(s[1])}, mesh);
        // Both switches are set before AfterLoad, as loading is the step in which the renderer
        // gets its pose buffer.
        GetGraphicsCaps().hasGPUSkinning = c.caps;
        m_Settings->m_GpuSkinning = c.settings;
        r->AfterLoad(0);
        r->SetBlendShapeWeight(0, c.blend ? 40.0f : 0.0f);
        const uint32_t flags = SkinnedMeshRenderer::kSkinNoVertexBuffer | (c.allow ? SkinnedMeshRenderer::kSkinAllowGPU : 0u);
        SkinningData* data = r->PrepareSkinGPU(flags);
        ASSERT_NE(data, nullptr) << c.what;
        EXPECT_EQ(data->gpuSkinning != 0, c.gpu) << c.what;
        // The influence buffer goes with the decision: it is set for a device pass and null for a
        // CPU pass.
        EXPECT_EQ(data->gpuBoneInfluences != nullptr, c.gpu) << c.what;
        data->Release();
    }
}

TEST_F(SkinGPUTest, TheComputePathKeepsABoneBufferAndAComputeWrittenTarget)
{
    // Both capabilities have to be set before the renderer is loaded, because the compute skinning
    // object is expected right after that.
    GetGraphicsCaps().hasComputeShaders = true;
    GetGraphicsCaps().preferComputeSkinning = true;
    m_Device.GetFrameStats().ResetFrame();
    Mesh* mesh = MakeDeviceMesh(2);
    SkinnedMeshRenderer* r = MakeMovedRenderer(mesh);
    ASSERT_NE(r->GetComputeSkinning(), nullptr);
    m_Device.ClearCalls();
    // Prepares a pass without running it, to show that the compute path also counts as device
    // skinning. The data is released before the real pass starts.
    SkinningData* probe = r->PrepareSkinGPU(SkinnedMeshRenderer::kSkinNoVertexBuffer | SkinnedMeshRenderer::kSkinAllowGPU);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->gpuSkinning, 1);
    EXPECT_NE(probe->gpuBoneInfluences, nullptr);
    probe->Release();
    ASSERT_TRUE(r->SkinNow(m_Device));
    // The compute path must not also issue the device's own skinning call, yet the pass still
    // counts as one skinned mesh in the statistics.
    EXPECT_EQ(m_Device.Count(kGfxSlotSkinOnGPU), 0u);
    ASSERT_NE(r->GetComputeSkinning()->GetBuffer(), nullptr);
    EXPECT_EQ(r->GetComputeSkinning()->GetBoneCount(), 2);
    // One 64-byte entry per bone, so 2 bones take 128 bytes.
    EXPECT_EQ(r->GetComputeSkinning()->GetBuffer()->GetDesc().size, 2u * 64u);
    EXPECT_EQ(m_Device.GetFrameStats().GetDrawStats().skinnedMeshes, 1u);
    const GfxBufferDesc& target = static_cast<GfxBuffer*>(r->GetSkinnedVertexBuffer())->GetDesc();
    // The target is both a vertex buffer, to be drawn from, and a raw buffer, to be written by the
    // compute pass.
    EXPECT_EQ(target.target, uint32_t(kGfxBufferTargetVertex | kGfxBufferTargetRaw));
    EXPECT_NE(target.computeBufferID, 0u);
    // The next pass keeps both buffers.
    GfxBuffer* bones = r->GetComputeSkinning()->GetBuffer();
    void* skinned = r->GetSkinnedVertexBuffer();
    r->RendererBecameVisible();
    ASSERT_TRUE(r->SkinNow(m_Device));
    EXPECT_EQ(r->GetComputeSkinning()->GetBuffer(), bones);
    EXPECT_EQ(r->GetSkinnedVertexBuffer(), skinned);
}

TEST_F(SkinGPUTest, TheFrameBatchSkinsVisibleAndOffscreenRenderersInOneSubmission)
{
    // More renderers than the batch keeps records for on the stack, on the CPU.
    GetGraphicsCaps().hasGPUSkinning = false;
    Mesh* mesh = MakeDeviceMesh(2);
    std::vector<SkinnedMeshRenderer*> renderers;
    for (int i = 0; i < 45; ++i)
        renderers.push_back(MakeMovedRenderer(mesh));
    // All the renderers share one mesh and have the same pose, so one CPU result serves as the
    // reference for the whole batch.
    const std::vector<uint8_t> expected = CpuResult(*renderers[0]);
    // Renderers 0 to 42 are visible and 43 updates offscreen, which makes 44 that must be skinned.
    for (int i = 0; i < 43; ++i)
        m_Manager->SetVisible(*renderers[size_t(i)], true);
    renderers[43]->SetUpdateWhenOffscreen(true);
    // renderers[44] is neither: it is not skinned.
    m_Manager->DispatchSkinning(m_Device);
    for (int i = 0; i < 44; ++i)
    {
        SkinnedMeshRenderer& r = *renderers[size_t(i)];
        // A handle other than 0 shows that a CPU job was scheduled. EndGeometryJob has to come
        // before the bytes are read, since until then the job may still be writing them.
        ASSERT_NE(r.GetGeometryJobHandle(), 0u) << i;
        r.EndGeometryJob(m_Device);
        ASSERT_NE(r.GetSkinnedVertexBuffer(), nullptr);
        EXPECT_EQ(BufferBytes(r.GetSkinnedVertexBuffer()), expected) << i;
    }
    EXPECT_EQ(renderers[44]->GetGeometryJobHandle(), 0u);
    EXPECT_EQ(renderers[44]->GetSkinnedVertexBuffer(), nullptr);

    // On the device: only the last device pass of the batch is marked last.
    GetGraphicsCaps().hasGPUSkinning = true;
    m_Device.ClearCalls();
    SkinnedMeshRenderer* three[3] = {renderers[0], renderers[1], renderers[2]};
    // SkinBatch is given its renderers directly, so this part does not depend on which ones the
    // manager would collect.
    SkinnedMeshRenderer::SkinBatch(three, 3, m_Device);
    ASSERT_EQ(m_Device.Count(kGfxSlotSkinOnGPU), 3u);
    std::vector<int64_t> last;
    for (const RecordedGfxCall& call : m_Device.GetCalls())
        if (call.slot == kGfxSlotSkinOnGPU)
            last.push_back(call.ints[3]);
    EXPECT_EQ(last, (std::vector<int64_t>{0, 0, 1}));
    EXPECT_EQ(BufferBytes(renderers[2]->GetSkinnedVertexBuffer()), expected);
}

TEST_F(SkinGPUTest, TheRendererJoinsItsMeshsUsersAndHearsItChangeAndGo)
{
    Mesh* first = MakeDeviceMesh(1);
    Mesh* second = MakeDeviceMesh(1);
    std::vector<GameObject*> s = MakeSkeleton({-1, 0});
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1])}, first);
    EXPECT_TRUE(first->GetUsers().IsLinkedWith(r->GetMeshUser()));
    r->SetMesh(second);
    // A stored box is supplied because a renderer whose stored bounds are dirty cannot be cached,
    // and it would then still be dirty at the check below.
    r->SetStoredLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_EQ(first->GetUsers().Size(), 0u);
    EXPECT_TRUE(second->GetUsers().IsLinkedWith(r->GetMeshUser()));

    m_Manager->PrepareDirtyRenderers();
    ASSERT_FALSE(m_Manager->IsDirty(Slot(r)));
    second->NotifyUsers(kDidModifyMesh);
    EXPECT_TRUE(m_Manager->IsDirty(Slot(r)));

    // Prepared once more, so that the dirty state checked after the deletion comes from the mesh
    // going and not from the notification above.
    m_Manager->PrepareDirtyRenderers();
    DeleteObjectInternal(second);
    EXPECT_EQ(r->GetMesh(), nullptr);
    EXPECT_TRUE(m_Manager->IsDirty(Slot(r)));
    // With its mesh gone the renderer has nothing to skin, and preparing a pass returns null.
    EXPECT_EQ(r->PrepareSkin(0), nullptr);
}

TEST_F(SkinGPUTest, TheNodeCarriesTheMeshKeyTheMotionFlagAndBothDrawCallbacks)
{
    GetGraphicsCaps().hasGPUSkinning = false;
    Mesh* mesh = MakeDeviceMesh(2);
    SkinnedMeshRenderer* r = MakeMovedRenderer(mesh);
    for (bool motion : {true, false})
    {
        r->SetSkinnedMotionVectors(motion);
        r->RendererBecameVisible();
        RenderNodeQueue queue(kMemTempAlloc);
        // Room for one node is made before the renderer adds itself, and the node is then read
        // back at index 0.
        queue.Reserve(1);
        queue.SetSize(1);
        RenderNodeContext context;
        context.renderer = r;
        ASSERT_EQ(r->AddAsRenderNode(queue, context), 0);
        const RenderNode& node = queue.GetNode(0);
        EXPECT_EQ(node.batchingKey, mesh->GetInternalMeshID());
        // The 0x200 bit follows the motion vector setting in both directions, while the callbacks
        // stay the same.
        EXPECT_EQ((node.rendererFlags & 0x200u) != 0, motion);
        EXPECT_EQ(node.drawCallback, &DrawSkinnedMeshRenderNode);
        EXPECT_EQ(node.customDrawCallback, &DrawSkinnedMeshRenderNodeMotionVectors);
        EXPECT_EQ(node.drawMultipleCallback, nullptr);
        EXPECT_EQ(r->GetGeometryJobHandle(), 0u);
        // The cleanup callback is optional, so it is checked before the call, and it runs while
        // the queue still exists.
        if (node.cleanupCallback != nullptr)
            node.cleanupCallback(queue, 0);
        // The frame turns: with motion vectors the buffers swap, and the next node binds both.
        r->UpdatePreviousFrameData();
    }
    // The previous buffer left by the round with motion vectors is still there after the round
    // without them.
    EXPECT_NE(r->GetPreviousSkinnedVertexBuffer(), nullptr);
}

TEST_F(SkinGPUTest, APassAgainstARootMatrixSkinsAtOnceInThatSpace)
{
    Mesh* mesh = MakeDeviceMesh(2);
    std::vector<GameObject*> s = MakeSkeleton({-1, 0, 0});
    T(s[1])->SetPosition(Vector3f(0, 0, 3));
    T(s[2])->SetPosition(Vector3f(0, 10, 0));
    SkinnedMeshRenderer* r = AddSkinned(*s[0], {T(s[1]), T(s[2])}, mesh);
    // One influence per vertex, so each vertex follows a single bone and the expected positions
    // can be worked out by hand.
    r->SetQuality(1);
    Matrix4x4f root;
    root.SetTranslate(Vector3f(100, 0, 0));
    SkinningData* data = r->PrepareSkinWithRootMatrix(root);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->fence.IsEmpty()) << "computed at once";
    EXPECT_EQ(data->bonesPerVertex, 1);
    EXPECT_EQ(data->gpuSkinning, 0);
    // The caller provides the output memory here, stride times vertex count, and it must be in
    // place before the deform call.
    std::vector<uint8_t> out(size_t(data->outputStride) * size_t(data->vertexCount));
    data->outputVertices = out.data();
    DeformSkinnedMesh(*data);
    data->Release();
    const Vector3f* first = reinterpret_cast<const Vector3f*>(out.data());
    // The root matrix adds 100 in x and bone 1 adds 3 in z. Taking both away from (99.5, -0.5,
    // 2.5) leaves (-0.5, -0.5, -0.5), the vertex relative to its bone.
    EXPECT_EQ(*first, Vector3f(99.5f, -0.5f, 2.5f));
    // The stride is in bytes, so 3 strides lead to the fourth and last vertex. It follows bone 2,
    // whose 10 shows up in y: 0.5 + 10 = 10.5.
    const Vector3f* last = reinterpret_cast<const Vector3f*>(out.data() + 3 * size_t(mesh->GetVertexData().GetStream(0).stride));
    EXPECT_EQ(*last, Vector3f(101.5f, 10.5f, 0.5f));

    // Without bones there is nothing to compute against the matrix.
    SkinnedMeshRenderer* boneless = AddSkinned(*MakeGameObject("boneless"), {}, mesh);
    EXPECT_EQ(boneless->PrepareSkinWithRootMatrix(root), nullptr);
}
