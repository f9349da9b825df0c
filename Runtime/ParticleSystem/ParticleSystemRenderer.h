// ParticleSystemRenderer: the renderer component that draws the particles of the ParticleSystem on
// its game object. It holds the drawing settings and their stored form, the active vertex stream
// list and layout cached under a hash, the meshes of mesh particles (strip meshes converted to
// triangle lists), and the per-frame hand-over record the geometry jobs fill. Main thread, except
// that geometry jobs read a settings copy taken on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

class Mesh;
class MeshVertexFormat;
class ParticleSystem;
struct SharedMeshData;

enum ParticleSystemRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
    kParticleRenderNone = 5,
};

enum ParticleSystemSortMode : uint16_t
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortOldestInFront = 2,
    kParticleSortYoungestInFront = 3,
};

enum ParticleRenderAlignment : int32_t
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2,
    kParticleAlignFacing = 3,
    kParticleAlignVelocity = 4,
};

constexpr int kParticleMaxMeshes = 4;

// One mesh of this frame's mesh particles: its indices (the converted list or the mesh's own)
// and a reference on its shared data that the geometry job drops.
struct ParticleMeshEntry
{
    int32_t indexFormat = 0; // 1 = 32-bit
    int32_t indexCount = 0;
    const void* indices = nullptr;
    SharedMeshData* sharedData = nullptr;
};

struct ParticleMeshDrawData
{
    int32_t meshCount = 0;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    int32_t indexFormat = 0;
    ParticleMeshEntry meshes[kParticleMaxMeshes];
};

// Where this frame's geometry went, written by the render preparation, read by the draw (each
// render node takes a copy, so the next preparation may rewrite it once a camera's nodes exist).
struct ParticleRenderData
{
    DynamicVBOChunkHandle chunk; // the frame's particle geometry (id -1: none)
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
    uint32_t particleCount = 0;
    ParticleMeshDrawData meshData;
    MeshVertexFormat* vertexFormat = nullptr;
    uint32_t vertexStride = 0;
    DynamicVBOChunkHandle trailChunk;
    uint32_t trailVertexCount = 0;
    uint32_t trailVertexByteOffset = 0;
    uint8_t trailLighting = 0; // trail vertices carry a normal and a tangent (52 bytes)
};

// A render node's copy of its renderer's render data and the render mode it was flattened with.
struct ParticleRenderNodeData
{
    ParticleRenderData data;
    int32_t renderMode = 0;
};

struct CameraCullingParameters;
struct RenderNode;
struct RenderNodePrepareContext;
struct RenderNodeBatch;
struct RenderNodeContext;
class RenderNodeQueue;
struct TransformAccess;

class ParticleSystemRenderer : public Renderer
{
public:
    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    const TypeRecord* GetType() const override;
    // Leaves the user lists of the resolved meshes.
    void CleanupOnMainThread() override;
    // At least two material slots (the second is the trail material), the meshes resolved, the
    // mask property set.
    void AfterLoad(int mode) override;
    // Size limits: the minimum 0 unless positive, the maximum at least the minimum; the normal
    // direction within 0 to 1.
    void CheckConsistency() override;
    void Reset() override;
    void ResetFromSiblings() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;

    // The renderer's own property sheet gets "_MaskInteractionEnabled" 1 or 0.
    void UpdateMaskProperty();

    // Rebuilds the active list, layout and vertex format while the hash is 0; returns the hash.
    uint32_t UpdateVertexLayout();
    // The four stored mesh references resolved, packed to the front; strip meshes converted.
    void ResolveMeshes();
    // Every slot resolved to the mesh becomes null and leaves its user list.
    void OnMeshDeleted(Mesh* mesh);

    // ---- settings ----
    ParticleSystemRenderMode GetRenderMode() const { return static_cast<ParticleSystemRenderMode>(m_RenderMode); }
    void SetRenderMode(uint16_t mode);
    ParticleSystemSortMode GetSortMode() const { return static_cast<ParticleSystemSortMode>(m_SortMode); }
    void SetSortMode(uint16_t mode) { m_SortMode = mode; }
    float GetMinParticleSize() const { return m_MinParticleSize; }
    void SetMinParticleSize(float size) { m_MinParticleSize = size; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float d) { m_NormalDirection = d; }
    int32_t GetRenderAlignment() const { return m_RenderAlignment; }
    void SetRenderAlignment(int32_t a) { m_RenderAlignment = a; }
    const Vector3f& GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector3f& p) { m_Pivot = p; }
    bool GetUseCustomVertexStreams() const { return m_UseCustomVertexStreams; }
    void SetUseCustomVertexStreams(bool on);
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    void SetMaskInteraction(int32_t m) { m_MaskInteraction = m; }
    // The stored custom list (46 bytes) and a setter that keeps its form (at most 45, then End).
    const uint8_t* GetVertexStreams() const { return m_VertexStreams; }
    void SetVertexStreams(const uint8_t* ids, int count);
    int GetVertexStreamCount() const;
    PPtr<Mesh> GetMeshReference(int slot) const { return m_Mesh[slot]; }
    void SetMeshReference(int slot, PPtr<Mesh> mesh) { m_Mesh[slot] = mesh; }

    // ---- runtime state ----
    const uint8_t* GetActiveVertexStreams() const { return m_ActiveStreams; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    void ClearLayoutHash() { m_LayoutHash = 0; }
    uint16_t GetVertexStride() const { return m_VertexStride; }
    uint16_t GetPackedSize() const { return m_PackedSize; }
    uint16_t GetUVStreamCount() const { return m_UVStreamCount; }
    bool NeedsNoiseTotal() const { return m_NeedsNoiseTotal != 0; }
    bool NeedsNoiseStep() const { return m_NeedsNoiseStep != 0; }
    float GetLargestMeshExtent() const { return m_LargestMeshExtent; }
    Mesh* GetResolvedMesh(int slot) const { return m_Meshes[slot]; }
    const dynamic_array<uint32_t>& GetConvertedIndices(int slot) const { return m_ConvertedIndices[slot]; }
    ParticleRenderData& GetRenderData() { return m_RenderData; }
    const ParticleRenderData& GetRenderData() const { return m_RenderData; }
    uint32_t GetBatchKeyWord() const { return m_BatchKeyWord; }
    void SetBatchKeyWord(uint32_t word) { m_BatchKeyWord = word; }
    // How many times the layout was resolved (a steady frame resolves none).
    uint32_t GetLayoutResolveCount() const { return m_LayoutResolveCount; }

    // The particle system on the same game object, or null.
    ParticleSystem* GetParticleSystem() const;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    // ---- render preparation (ParticleRenderPreparation.cpp) ----
    // Per camera render, with the visible particle renderers: sizes every renderer's geometry
    // and trails, places them in one shared chunk each and schedules their jobs through the
    // device; the chunk locations go into each renderer's render data. Main thread; never waits
    // for the jobs it schedules.
    static void PrepareRenderBatches(BaseRenderer** renderers, int count, const CameraCullingParameters* culling,
        const Matrix4x4f& cameraMatrix);
    // The trail-layout marker mixed into the batch key (all ones with lit trails).
    uint32_t GetTrailLayoutMarker() const { return m_BatchKeyWord; }

    // ---- render nodes (ParticleRenderNodes.cpp) ----
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;
    static void FlattenRenderNodes(RenderNodePrepareContext& context);
    static void FlattenRenderNodesThreaded(RenderNodePrepareContext& context);
    // Fills the particle part of a node whose basic and material data are set.
    void CompleteRenderNode(RenderNode& node, ParticleRenderNodeData* storage) const;
    // Draw callbacks: single node and batch, for mesh particles and for every other mode, each
    // without a mask, inside the mask and outside it.
    template<int kMask>
    static void DrawMeshNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int materialIndex);
    template<int kMask>
    static void DrawBillboardNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int materialIndex);
    template<int kMask>
    static void DrawMeshBatch(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult);
    template<int kMask>
    static void DrawBillboardBatch(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult);
    // The class-wide stencil states of mask interaction 0, 1 and 2.
    static void CreateMaskStencilStates();
    static void ReleaseMaskStencilStates();
    static const struct DeviceStencilState* GetMaskStencilState(int maskInteraction);

    // ---- transform and bounds (ParticleRendererTransform.cpp) ----
    // The transform handler of particle renderers (a transform dispatch batch callback): world
    // matrix, previous matrix, transform type, the system's world bounds and local bounds.
    static void UpdateTransforms(void* jobData, unsigned jobIndex, const TransformAccess* transforms, const uint64_t* changes, uint32_t count);
    static void RegisterTransformHandler();
    static void UnregisterTransformHandler();
    // The system computed new bounds: the renderer is updated with the next changed transforms.
    void BoundsChanged();

    ONDREL_DECLARE_OBJECT_SERIALIZE(ParticleSystemRenderer)

private:
    friend struct ParticleRendererSettings;
    void SetDefaults();
    // The stream list of stored mask bits, from the oldest stored form.
    void StreamsFromMask(int32_t mask);
    // Stored modes, alignment and mask interaction outside their ranges become the defaults
    // (reported once per process).
    void RepairStoredEnums();

    // Stored settings.
    uint16_t m_RenderMode = 0;
    uint16_t m_SortMode = 0;
    float m_MinParticleSize = 0.0f;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    int32_t m_RenderAlignment = 0;
    Vector3f m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_UseCustomVertexStreams = false;
    uint8_t m_VertexStreams[kParticleStreamListSize] = {};
    PPtr<Mesh> m_Mesh[kParticleMaxMeshes];
    int32_t m_MaskInteraction = 0;

    // Runtime state.
    uint8_t m_ActiveStreams[kParticleStreamListSize] = {};
    uint8_t m_NeedsNoiseTotal = 0;
    uint8_t m_NeedsNoiseStep = 0;
    uint32_t m_LayoutHash = 0;
    uint32_t m_BatchKeyWord = 0;
    uint16_t m_VertexStride = 0;
    uint16_t m_PackedSize = 0;
    uint16_t m_UVStreamCount = 0;
    float m_LargestMeshExtent = 0.0f;
    Mesh* m_Meshes[kParticleMaxMeshes] = {};
    UserList m_MeshUsers[kParticleMaxMeshes];
    dynamic_array<uint32_t> m_ConvertedIndices[kParticleMaxMeshes];
    ParticleRenderData m_RenderData;
    uint32_t m_LayoutResolveCount = 0;
};

// The layout hash of an active list: XXH32 of its 46 bytes with seed 0x8F37154B.
uint32_t HashParticleStreamList(const uint8_t* list);
// Triangle list of a strip: each triangle whose indices differ, odd triangles with their first
// two swapped. `indices` holds `count` entries of indexSize (2 or 4) bytes.
void ConvertParticleMeshStrip(const void* indices, uint32_t count, uint32_t indexSize, dynamic_array<uint32_t>& out);
// The frame's mesh draw data (references on the meshes' shared data, totals, index format).
// False, with the references released, when the meshes need 32-bit indices the platform lacks.
bool CheckParticleMeshes(ParticleSystemRenderer& renderer, ParticleMeshDrawData& out, const ParticleSystem& system,
    bool supports32BitIndices);
// Drops the shared-data references of a mesh draw data (the geometry job's release).
void ReleaseParticleMeshDrawData(ParticleMeshDrawData& data);
