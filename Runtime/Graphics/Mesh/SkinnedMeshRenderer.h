// SkinnedMeshRenderer: the renderer of meshes deformed by bones. It keeps the bone references,
// root bone, quality and stored bounds, registers with the SkinnedMeshRendererManager while it is
// in the renderer scene, and computes its transform information on the main thread when the
// manager has no cache for it. Main thread only, except where a declaration says otherwise.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"

class ComputeSkinPoseBuffer;
class GfxDevice;
class JobBatchDispatcher;
class Mesh;
struct MessageData;
struct GPUSkinPoseBuffer;
class Transform;
struct GeometryJobOutput;
struct GeometryJobRecord;
struct SkinningData;
struct SkinningRequest;

class SkinnedMeshRenderer : public Renderer
{
public:
    SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    // Module start-up and shutdown: the manager lives between them.
    static void InitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(SkinnedMeshRenderer)
    // Creates the device's pose buffer (and the compute record where compute shaders run) when
    // missing, resolves the mesh and drops the previous frame's skinned buffer.
    void AfterLoad(int mode) override;
    // Leaves the mesh's users and deletes the pose buffer, the compute record and both skinned
    // vertex buffers.
    void CleanupOnMainThread() override;
    void Reset() override;
    void Deactivate(int deactivationMode) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void AddedToScene() override;
    void RemovedFromScene() override;
    // Copies the world matrix to the previous one and, with skinned motion vectors, swaps the
    // two skinned vertex buffers.
    void UpdatePreviousFrameData() override;
    // The node of a camera's queue: skins first when the renderer has not been skinned since it
    // became visible (or has no skinned buffer yet), finishes the pending CPU job, then draws the
    // mesh with the skinned vertices in place of its stream 0. -1 without a mesh or a pass.
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;

    // The main-thread full update of the transform information from the root bone and bones;
    // recomputes m_AABB first while it is dirty.
    void UpdateTransformInfo();

    Mesh* GetMesh() const { return m_CachedMesh; }
    void SetMesh(Mesh* mesh);
    // Resolves m_Mesh again; a change marks the renderer dirty and moves the renderer to the new
    // mesh's users, so it hears the mesh change or go. Always drops the animator binding.
    void UpdateCachedMesh();
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(Transform* rootBone);
    // m_RootBone when it resolves, else the renderer's own transform.
    Transform* GetActualRootBone() const;

    // Blend-shape weights, one per channel of the mesh, on the mesh's own scale.
    /// The weight when index is below both the stored weights and the mesh's channels, else 0.
    float GetBlendShapeWeight(uint32_t index) const;
    /// Stores a weight of one of the mesh's channels (growing the list to the channel count);
    /// another index is reported ("Array index (%d) is out of bounds (size=%d)") and changes nothing.
    void SetBlendShapeWeight(uint32_t index, float value);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    /// The cached mesh's channel count (0 without a mesh).
    uint32_t GetBlendShapeChannelCount() const;

    int32_t GetQuality() const { return m_Quality; }
    void SetQuality(int32_t quality);
    // m_Quality, or the current quality level's blend weights when it is 0.
    int32_t GetEffectiveSkinQuality() const;
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    bool GetSkinnedMotionVectors() const { return m_SkinnedMotionVectors; }
    void SetSkinnedMotionVectors(bool enabled) { m_SkinnedMotionVectors = enabled; }

    // Bounds relative to the root bone; valid while m_DirtyAABB is clear.
    const AABB& GetStoredLocalAABB() const { return m_AABB; }
    bool IsDirtyAABB() const { return m_DirtyAABB; }
    // Stores new bounds, clears the dirty flag and tells the manager.
    void SetStoredLocalAABB(const AABB& bounds);
    void SetDirtyAABB() { m_DirtyAABB = true; }

    // The slot in the manager; -1 while not registered. Written only by the manager.
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndexInternal(int32_t index) { m_ManagerIndex = index; }

    // Opaque device buffers: the one skinning writes and the previous frame's.
    void* GetSkinnedVertexBuffer() const { return m_SkinnedVertexBuffer; }
    void* GetPreviousSkinnedVertexBuffer() const { return m_PreviousSkinnedVertexBuffer; }
    void SetSkinnedVertexBuffers(void* current, void* previous)
    {
        m_SkinnedVertexBuffer = current;
        m_PreviousSkinnedVertexBuffer = previous;
    }
    void SwapSkinnedVertexBuffers();

    // Animator binding: the Animator on the game object or an ancestor, found on first need.
    Component* GetBoundAnimator() const { return m_BoundAnimator; }
    void UnbindAnimator();
    // Fills a request for count matrices of the bound animator's skeleton (binding first when
    // needed); false without an animator or without the animation module's skinning routine.
    bool CreateAnimatorSkinningRequest(SkinningRequest& request, int count);
    // The same in a TempJobAlloc block the routine frees, writing to out; null when it cannot.
    SkinningRequest* CreateOneShotAnimatorSkinningRequest(int count, Matrix4x4f* out);
    // Any thread (the skinning routine): the bone map points past the animator's skeleton. The
    // first report logs one error for the renderer; the map is cleared and rebuilt before the
    // next request.
    void ReportStaleSkeletonMap();

    // Skinning passes.
    enum PrepareSkinFlags : uint32_t
    {
        kSkinNoVertexBuffer = 1, // do not create or check the skinned vertex buffer
        kSkinToCPUVertices = 2,  // the CPU result goes to the renderer's own vertex array
        kSkinAllowGPU = 4 << 1,  // the pass may run on the device (8)
    };
    /// The pass for this frame, or null when there is nothing to skin or an error stopped it
    /// ("Bone weights do not match bones." for influences past the bind poses). With
    /// kSkinAllowGPU a pass with bones and no active blend shape runs on the device when the
    /// device, the player settings and this renderer's pose buffer or compute record allow it.
    /// Animator skin-matrix jobs go through `batch` when one is given. The caller releases the
    /// pass or hands it over.
    SkinningData* PrepareSkin(uint32_t flags, JobBatchDispatcher* batch = nullptr);
    /// PrepareSkin that also fetches the mesh's GPU influence buffer for a device pass.
    SkinningData* PrepareSkinGPU(uint32_t flags, JobBatchDispatcher* batch = nullptr);
    /// A CPU pass whose skin matrices are computed at once against `rootMatrix` (world to the
    /// caller's space) from the bone transforms; null without bones or on the errors above.
    SkinningData* PrepareSkinWithRootMatrix(const Matrix4x4f& rootMatrix);
    /// Finishes the renderer's pending CPU skinning job through the device.
    void EndGeometryJob(GfxDevice& device);
    /// Hands a prepared pass over: a device pass uploads its poses and skins on the device at
    /// once (counted in the frame statistics); a CPU pass becomes one geometry-job record
    /// appended to records (count grows by one) that the caller schedules with
    /// DeformSkinnedMeshGeometryJob. Takes over the caller's reference.
    void SkinOnGPUOrScheduleCPU(SkinningData* data, bool lastOfBatch, GfxDevice& device, GeometryJobRecord* records, int& count);
    /// Makes the skinned vertex buffer (mesh vertices x stream 0 stride) for a CPU or device
    /// pass unless the current one has that description.
    void CreateSkinnedVertexBuffer(GfxDevice& device, bool gpu = false);
    /// Prepares, hands over and schedules one pass at once; false when no pass could be made.
    bool SkinNow(GfxDevice& device);
    /// The CPU result of passes prepared with kSkinToCPUVertices.
    const dynamic_array<uint8_t>& GetCPUVertices() const { return m_CPUVertices; }
    uint32_t GetGeometryJobHandle() const { return m_GeometryJobHandle; }

    // The per-frame batch: prepares every renderer's pass (animator matrices in one job batch),
    // skins the device passes and schedules all CPU passes as one geometry-job submission.
    static void SkinBatch(SkinnedMeshRenderer* const* renderers, size_t count, GfxDevice& device);
    // The player-loop phase: when the frame renders and the device can, the manager's visible
    // and offscreen-updating renderers go through SkinBatch.
    static void UpdateAllSkinnedMeshes();
    bool NeedsSkinning() const { return m_NeedsSkinning; }
    GPUSkinPoseBuffer* GetGPUSkinPoseBuffer() const { return m_GPUSkinPoseBuffer; }
    const ComputeSkinPoseBuffer* GetComputeSkinning() const { return m_ComputeSkinning; }
    const UserList& GetMeshUser() const { return m_MeshUser; }

    // Mesh messages: a changed mesh marks the renderer dirty; a deleted one is forgotten.
    // RegisterMeshMessages installs both handlers (the class start-up calls it).
    static void RegisterMeshMessages();
    static void OnMeshChanged(Object* receiver, int messageID, MessageData& data);
    static void OnMeshDeleted(Object* receiver, int messageID, MessageData& data);

private:
    bool BindAnimator();
    // Fills the pass's matrices from the bone transforms relative to `base`; false when it cannot.
    bool ComputeBoneSkinMatrices(SkinningData& data, const Matrix4x4f& base);
    // The stream 0 layout part of a pass (source, strides, normal and tangent offsets).
    void FillPassVertices(SkinningData& data) const;
    void DeleteSkinnedVertexBuffers();
    // Bone-weighted: no mesh, or a mesh with skin weights.
    bool IsBoneBased() const;
    bool CalculateBoneBasedBounds(const Matrix4x4f* boneMatrices, uint32_t count, AABB& out);

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<uint16_t> m_SkeletonIndices;
    int32_t m_SkeletonRoot = 0; ///< the avatar skeleton node the skin matrices are relative to
    dynamic_array<float> m_BlendShapeWeights;
    dynamic_array<uint8_t> m_CPUVertices;
    uint32_t m_GeometryJobHandle = 0;
    Component* m_BoundAnimator = nullptr;
    std::atomic<bool> m_StaleSkeletonMap{false};
    std::atomic<bool> m_StaleSkeletonMapReported{false};
    AABB m_AABB = AABB::zero;
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    bool m_DirtyAABB = true;
    bool m_NeedsSkinning = false;
    void* m_SkinnedVertexBuffer = nullptr;
    void* m_PreviousSkinnedVertexBuffer = nullptr;
    GPUSkinPoseBuffer* m_GPUSkinPoseBuffer = nullptr;
    ComputeSkinPoseBuffer* m_ComputeSkinning = nullptr;
    UserList m_MeshUser;
    int32_t m_ManagerIndex = -1;
};

/// The stored form's old field names ("m_LodMesh", "m_Animation"); the class start-up calls it.
void RegisterSkinnedMeshRendererNameConversions();

/// The geometry-job body of CPU skinning passes (the record's output is the pass).
void DeformSkinnedMeshGeometryJob(GeometryJobOutput* output);

/// The draw callbacks of a skinned node: the skinned vertices in place of the mesh's stream 0;
/// the motion-vector one also binds the previous frame's skinned vertices as one more stream.
void DrawSkinnedMeshRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex);
void DrawSkinnedMeshRenderNodeMotionVectors(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex);
