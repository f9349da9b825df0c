// BaseRenderer: the rendering half of everything a camera can draw (renderer components and
// intermediate renderers): transform information, sorting, lightmap and probe data, the packed
// flag word and the virtual operations the culling and the render-node queue call. Main thread,
// except where a declaration says jobs may call it.
#pragma once

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class LinearBlockBuffer;
class LoadedObjectCache;
class SharedMaterialData;
template <typename T>
class ThreadSharedReferenceBatch;
class RenderNodeQueue;
struct RenderNode;
struct RenderNodeContext;
class ShaderPropertySheet;
struct LightProbeContext;

// Renderer kinds; 6 bits of the flag word. Types 0-10 are Renderer components.
enum RendererType : uint32_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererTilemap = 4,
    kRendererParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererBillboard = 9,
    kRendererSpriteMask = 10,
    kRendererIntermediate = 11,
};
constexpr int kRendererTypeCount = 12;

// The names the per-type transform systems are registered under; "Unknown" outside the table.
const char* GetRendererTypeName(int type);

struct StaticBatchInfo
{
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0; // 0: not statically batched

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};

// What the renderer update keeps current for each renderer; copied verbatim into render nodes.
struct RendererTransformInfo
{
    Matrix4x4f worldMatrix = MathConstants::Identity4x4();
    Matrix4x4f prevWorldMatrix = MathConstants::Identity4x4(); // previous frame's, for motion vectors
    AABB worldBounds = AABB::zero;
    AABB localBounds = AABB::zero;
    uint32_t transformType = 0; // TransformType bit set of the renderer's transform
};

// Bit fields of the renderer flag word.
namespace RendererFlags
{
constexpr uint32_t kTypeShift = 0, kTypeMask = 0x3F;
constexpr uint32_t kCastShadowsShift = 6, kCastShadowsMask = 0x3u << 6;
constexpr uint32_t kReceiveShadowsBit = 1u << 8;
constexpr uint32_t kSkinnedMotionVectorsBit = 1u << 9; // nodes only
constexpr uint32_t kMotionVectorsShift = 10, kMotionVectorsMask = 0x3u << 10;
constexpr uint32_t kVisibleBit = 1u << 12;
constexpr uint32_t kReflectionProbeUsageShift = 14, kReflectionProbeUsageMask = 0x3u << 14;
constexpr uint32_t kLightProbeUsageShift = 16, kLightProbeUsageMask = 0x3u << 16;
constexpr uint32_t kDynamicOccludeeBit = 1u << 18;
} // namespace RendererFlags

class BaseRenderer
{
public:
    // Cast shadows 1, receive shadows 1, motion vectors 1, dynamic occludee 1, the rest 0.
    explicit BaseRenderer(RendererType type);
    virtual ~BaseRenderer();

    // Fills the queue's node at the context's index (basic, lighting and material data, no draw
    // data or callbacks) and returns that index; -1 when no node was filled. Subclasses call this
    // first and then add their own data, or return -1. Main thread.
    virtual int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context);
    // Runs this renderer type's visible-renderer list for this renderer alone, with the current
    // camera's culling parameters (identity matrix and no parameters without a camera).
    virtual void InvokeBeforeRenderCallbacks();
    virtual void RendererBecameVisible() { m_RendererFlags |= RendererFlags::kVisibleBit; }
    virtual void RendererBecameInvisible() { m_RendererFlags &= ~RendererFlags::kVisibleBit; }
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    virtual int32_t GetMaterial(int index) const = 0; // material instance id
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual uint32_t GetStaticBatchFlags() const { return 0; }
    // The mesh's instance id when the renderer draws part of a static batch, else 0.
    virtual int32_t GetStaticBatchMeshID() const { return 0; }
    virtual void UpdatePreviousFrameData() { m_TransformInfo.prevWorldMatrix = m_TransformInfo.worldMatrix; }
    virtual bool IsRenderable() const { return true; }

    // Sorting group: bits 12-31 of the sorting-group word are the group index, 0-11 the order.
    uint32_t GetSortingGroupIndex() const { return m_SortingGroup >> 12; }
    void SetSortingGroupIndex(uint32_t index) { m_SortingGroup = (m_SortingGroup & 0xFFFu) | (index << 12); }
    uint32_t GetSortingGroupOrder() const { return m_SortingGroup & 0xFFFu; }
    void SetSortingGroupOrder(uint32_t order) { m_SortingGroup = (m_SortingGroup & ~0xFFFu) | (order & 0xFFFu); }
    // Sorting key in the low word, sorting-group word in the high word.
    uint64_t GetSortingData() const { return uint64_t(m_SortingKey) | (uint64_t(m_SortingGroup) << 32); }
    void SetSortingData(uint64_t value)
    {
        m_SortingKey = static_cast<uint32_t>(value);
        m_SortingGroup = static_cast<uint32_t>(value >> 32);
    }
    uint32_t GetSortingKey() const { return m_SortingKey; }

    RendererType GetRendererType() const { return static_cast<RendererType>(m_RendererFlags & RendererFlags::kTypeMask); }
    uint32_t GetRendererFlags() const { return m_RendererFlags; }
    bool IsVisibleFlagSet() const { return (m_RendererFlags & RendererFlags::kVisibleBit) != 0; }
    // 0xFFFF (and 0xFFFE) when the renderer has no static lightmap.
    uint16_t GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(uint16_t index) { m_LightmapIndex = index; }
    uint16_t GetRealtimeLightmapIndex() const { return m_RealtimeLightmapIndex; }
    void SetRealtimeLightmapIndex(uint16_t index) { m_RealtimeLightmapIndex = index; }
    // Asks for the line holding both lightmap indices ahead of a walk that rewrites them.
    void PrefetchLightmapIndices() const { __builtin_prefetch(&m_LightmapIndex, 1); }
    // Scale-offset of the renderer's UVs in its dynamic (realtime) lightmap.
    const Vector4f& GetRealtimeLightmapScaleOffset() const { return m_RealtimeLightmapScaleOffset; }
    uint32_t GetCastShadows() const { return GetField(RendererFlags::kCastShadowsShift, RendererFlags::kCastShadowsMask); }
    void SetCastShadows(uint32_t v) { SetField(RendererFlags::kCastShadowsShift, RendererFlags::kCastShadowsMask, v); }
    bool GetReceiveShadows() const { return (m_RendererFlags & RendererFlags::kReceiveShadowsBit) != 0; }
    void SetReceiveShadows(bool v) { SetField(8, RendererFlags::kReceiveShadowsBit, v ? 1 : 0); }
    uint32_t GetMotionVectors() const { return GetField(RendererFlags::kMotionVectorsShift, RendererFlags::kMotionVectorsMask); }
    void SetMotionVectors(uint32_t v) { SetField(RendererFlags::kMotionVectorsShift, RendererFlags::kMotionVectorsMask, v); }
    uint32_t GetReflectionProbeUsage() const
    {
        return GetField(RendererFlags::kReflectionProbeUsageShift, RendererFlags::kReflectionProbeUsageMask);
    }
    void SetReflectionProbeUsage(uint32_t v)
    {
        SetField(RendererFlags::kReflectionProbeUsageShift, RendererFlags::kReflectionProbeUsageMask, v);
    }
    uint32_t GetLightProbeUsage() const { return GetField(RendererFlags::kLightProbeUsageShift, RendererFlags::kLightProbeUsageMask); }
    void SetLightProbeUsage(uint32_t v) { SetField(RendererFlags::kLightProbeUsageShift, RendererFlags::kLightProbeUsageMask, v); }
    bool GetDynamicOccludee() const { return (m_RendererFlags & RendererFlags::kDynamicOccludeeBit) != 0; }
    void SetDynamicOccludee(bool v) { SetField(18, RendererFlags::kDynamicOccludeeBit, v ? 1 : 0); }

    // The fields as stored, without bringing them up to date (Renderer::GetTransformInfo does).
    // Transform handlers write them from jobs, one renderer per job at a time.
    RendererTransformInfo& GetTransformInfoInternal() { return m_TransformInfo; }
    const RendererTransformInfo& GetTransformInfoInternal() const { return m_TransformInfo; }
    // The renderer update's frame stamp of the last transform processing; -1 after entering the scene.
    int32_t GetTransformFrame() const { return m_TransformFrame; }
    void SetTransformFrame(int32_t frame) { m_TransformFrame = frame; }
    const StaticBatchInfo& GetStaticBatchInfo() const { return m_StaticBatchInfo; }
    int32_t GetLightProbeHint() const { return m_LightProbeHint; }
    int32_t GetProbeAnchor() const { return m_ProbeAnchor; } // instance id of a Transform, 0 none
    int32_t GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride; }
    // The per-renderer property sheet as it stands (null when none); Renderer::GetCustomProperties
    // makes one to write.
    ShaderPropertySheet* GetCustomPropertiesPeek() const { return m_CustomProperties; }

    // Steps of AddAsRenderNode for the per-type node builders; all but the main-thread material
    // step may run in preparation jobs (each renderer in one job only).
    // Transform, sorting, lightmap and flag data, references the property sheet; clears the
    // type-specific fields. Types 0-10 must be Renderer components (they give the instance id).
    void FlattenBasicData(RenderNode& node, float lodFade) const { FlattenBasicData(node, lodFade, GetLayer()); }
    // The same with the layer given: preparation passes the culling entry's, which the scene keeps
    // equal to the renderer's and which is at hand where the game object is not.
    void FlattenBasicData(RenderNode& node, float lodFade, int layer) const;
    // Probe-anchor bounds, proxy volume and light-probe sample (usage 1 and 2); writes the
    // renderer's probe search hint.
    void FlattenLightingData(const LightProbeContext& probes, RenderNode& node) const;
    // Material list from `pageBuffer`, one reference per record; the default material's record
    // (queue -1) for an empty slot. Loads materials as needed: main thread. Always true.
    // With `references`, the references on records that need no rebuild are taken through that
    // batch (the caller flushes; the batch is flushed before a record is rebuilt); with `lookup`,
    // material ids are resolved through it.
    bool FlattenSharedMaterialData(LinearBlockBuffer& pageBuffer, RenderNode& node,
        ThreadSharedReferenceBatch<SharedMaterialData>* references = nullptr, LoadedObjectCache* lookup = nullptr) const;
    // The same from a job: loaded materials with built records only. False (and every reference
    // taken for the node released) when one is not ready; the renderer then goes to the main thread.
    // With `references`, the records' references are taken through that batch (the caller flushes).
    bool FlattenSharedMaterialDataThreaded(LinearBlockBuffer& pageBuffer, RenderNode& node,
        ThreadSharedReferenceBatch<SharedMaterialData>* references = nullptr, LoadedObjectCache* lookup = nullptr) const;
    // No reflection or light probes for the node (sprite renderers).
    static void ClearNodeLighting(RenderNode& node);

protected:
    // The inline flattening steps (Runtime/Camera/RenderNodeFlatten.h) read the fields directly.
    friend struct RenderNodeFlattener;
    uint32_t GetField(uint32_t shift, uint32_t mask) const { return (m_RendererFlags & mask) >> shift; }
    void SetField(uint32_t shift, uint32_t mask, uint32_t v) { m_RendererFlags = (m_RendererFlags & ~mask) | ((v << shift) & mask); }

    int32_t m_TransformFrame = -1;
    RendererTransformInfo m_TransformInfo;
    StaticBatchInfo m_StaticBatchInfo;
    uint32_t m_SortingKey = 0x80008000u;   // order 0 and layer value 0, each offset by 32768
    uint32_t m_SortingGroup = 0xFFFFF000u; // no group, order 0
    ShaderPropertySheet* m_CustomProperties = nullptr;
    Vector4f m_LightmapScaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Vector4f m_RealtimeLightmapScaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_RealtimeLightmapIndex = 0xFFFF;
    mutable int32_t m_LightProbeHint = -1; // written by the lighting flatten, also from jobs
    uint32_t m_RendererFlags = 0;
    int32_t m_LightProbeVolumeOverride = 0; // instance id of a GameObject
    int32_t m_ProbeAnchor = 0;              // instance id of a Transform
};
