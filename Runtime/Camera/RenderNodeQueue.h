// Render nodes: the self-contained snapshot of one visible renderer that the render loops draw
// from, the queue that holds a camera's nodes and their page memory, and the per-renderer-type
// node builders the culling calls. Nodes are built on the main thread or in culling jobs (each
// job with its own context); drawing reads them on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/PageAllocator.h"
#include "Runtime/Jobs/JobTypes.h"

class RenderNodeQueue;
struct SharedMaterialData;

struct RenderNodeMaterial
{
    SharedMaterialData* sharedMaterial;
    int32_t customRenderQueue; // -1 for the default material
};

using RenderNodeDrawCallback = void (*)(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult,
    int subMeshIndex);
// A batch of consecutive nodes with equal keys and callbacks, drawn with one call.
struct RenderNodeBatch
{
    const uint32_t* nodeIndices;
    uint32_t nodeCount;
};
using RenderNodeDrawMultipleCallback = void (*)(const RenderNodeQueue& queue, const RenderNodeBatch& batch,
    const void* passResult);
using RenderNodeCleanupCallback = void (*)(RenderNodeQueue& queue, uint32_t nodeIndex);

struct RenderNode
{
    Matrix4x4f worldMatrix;
    Matrix4x4f prevWorldMatrix;
    AABB worldBounds;
    AABB localBounds;
    uint32_t transformType;
    StaticBatchInfo staticBatchInfo;
    uint32_t sortingKey;
    uint32_t sortingGroup;
    ShaderPropertySheet* customProperties;
    Vector4f lightmapScaleOffset;
    Vector4f realtimeLightmapScaleOffset;
    uint16_t lightmapIndex;
    uint16_t realtimeLightmapIndex;
    int32_t lightProbeHint;
    uint32_t rendererFlags;
    uint32_t nodeKind; // 0 renderer, 1 projector
    int32_t layer;
    int32_t materialCount;
    int32_t geometryID;
    float lodFade;
    uint8_t lodMask;
    float sortingFudge;
    uint32_t customPropertiesHash;
    uint32_t customPropertiesLayoutHash;
    int16_t probeVolumeIndex;
    uint16_t subSortOrder;
    int16_t probeAnchorIndices[2];
    AABB probeAnchorBounds;
    int32_t lightProbeTetrahedron; // -1 without light probes
    RenderNodeMaterial* materials; // null when materialCount < 1
    void* customData;              // type-specific draw data in the queue's page memory
    RenderNodeDrawCallback drawCallback;
    RenderNodeDrawCallback customDrawCallback;
    RenderNodeDrawMultipleCallback drawMultipleCallback;
    RenderNodeCleanupCallback cleanupCallback;
    uint32_t batchingKey;
    uint32_t batchingKey2;
    int32_t rendererInstanceID; // 0 for intermediate renderers
    BaseRenderer* renderer;
    uint32_t meshKey; // equal for nodes that draw the same mesh (groups instanced draws)
};

// What BaseRenderer::AddAsRenderNode is given.
struct RenderNodeContext
{
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    bool flattenLightingData = false;
};

// A per-type node builder's view of one run of visible renderers: it starts at `position` and
// stops at `end` or at the first renderer of another type, writes nodes from `writeIndex` on, and
// puts its custom data into `pageBuffer`. One context per culling job.
struct RenderNodePrepareContext
{
    RenderNodeQueue* queue = nullptr;
    BaseRenderer* const* renderers = nullptr;
    const uint8_t* skip = nullptr; // per renderer: 1 when its scene entry is marked to be skipped
    uint32_t position = 0;
    uint32_t end = 0;
    uint32_t writeIndex = 0;
    uint32_t nodeCount = 0;
    bool flattenLightingData = false;
    LinearBlockBuffer* pageBuffer = nullptr;
    dynamic_array<uint32_t>* deferred = nullptr; // positions to retry on the main thread
};

class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelId label);
    // Waits for the jobs that still read the nodes, runs each node's cleanup callback, then
    // frees the nodes and every page.
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // A zeroed node at the end of the array; its index is size() - 1. Main thread.
    RenderNode& AddNode();
    // Makes room for `count` nodes so that jobs can fill indices below size() + count.
    void ReserveNodes(uint32_t count);
    // Grows the valid count to `count` (nodes written by jobs into reserved room).
    void SetSizeInternal(uint32_t count);
    size_t size() const { return m_Nodes.size(); }
    RenderNode& GetNode(uint32_t index) { return m_Nodes[index]; }
    const RenderNode& GetNode(uint32_t index) const { return m_Nodes[index]; }
    RenderNode* GetNodes() { return m_Nodes.data(); }

    // A job that reads the nodes; the queue waits for it before the nodes are released. Main thread.
    void AddFence(const JobFence& fence);
    // Waits for every added fence and forgets them.
    void SyncFences();
    size_t GetFenceCount() const { return m_Fences.size(); }

    // Main-thread page buffer for node data (materials, custom data).
    LinearBlockBuffer& GetLinearBuffer() { return m_LinearBuffer; }
    PageAllocator& GetPageAllocator() { return m_PageAllocator; }

    // Records the renderer at the context's current position for a main-thread retry, when a
    // job-safe node could not be built.
    static void AppendNodeInfo(RenderNodePrepareContext& context);

private:
    dynamic_array<RenderNode> m_Nodes;
    dynamic_array<JobFence> m_Fences;
    PageAllocator m_PageAllocator;
    LinearBlockBuffer m_LinearBuffer;
};

// Per-renderer-type node builders: the first runs on the main thread, the second in culling jobs.
using RenderNodeBuilderFunction = void (*)(RenderNodePrepareContext& context);
struct RenderNodeCallbacks
{
    RenderNodeBuilderFunction mainThread = nullptr;
    RenderNodeBuilderFunction threaded = nullptr;
    uint32_t userWords[2] = {};
};
constexpr int kRenderNodeCallbackCount = 16;
// A later registration for the same type replaces the earlier one. Start-up, main thread.
void RegisterRenderNodeCallbacks(int rendererType, RenderNodeBuilderFunction mainThread, RenderNodeBuilderFunction threaded,
    uint32_t userWord0 = 0, uint32_t userWord1 = 0);
void UnregisterRenderNodeCallbacks(int rendererType);
// The registered builders of a type (empty for an unknown type).
RenderNodeCallbacks GetRenderNodeCallbacks(int rendererType);
