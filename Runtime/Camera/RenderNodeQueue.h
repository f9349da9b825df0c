// Render nodes: the self-contained snapshot of one visible renderer (or projector) that the
// render loops draw from, so that they never touch components, and the queue that holds a
// camera render's nodes with the page memory their material lists and draw data live in.
// Nodes are filled on the main thread or by render-node preparation jobs (each job in its own
// block of the array, Runtime/Camera/RenderNodeQueuePreparation.h); drawing reads them after
// preparation ended. A queue belongs to the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/PageAllocator.h"
#include "Runtime/Jobs/JobTypes.h"

class RenderNodeQueue;
class SharedMaterialData;

// One material slot of a node: one reference held on the record while the queue lives.
struct RenderNodeMaterial
{
    SharedMaterialData* sharedMaterial;
    int32_t customRenderQueue; // the material's "m_CustomRenderQueue"; -1 for the default material
};

using RenderNodeDrawCallback = void (*)(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult,
    int subMeshIndex);
// One node of a batch and the sub-mesh it draws.
struct BatchEntry
{
    uint32_t nodeIndex;
    uint32_t subMeshIndex;
};
struct InstancingState;
// How a batch is drawn: dynamically batched (allowed and one pass), a byte passed as false, drawn
// with a single pass, and the instancing state when the batch is instanced (else null).
struct BatchFlags
{
    uint8_t dynamicBatching;
    uint8_t reserved;
    uint8_t singlePass;
    const InstancingState* instancing;
};
// A batch of consecutive nodes with equal keys and callbacks, drawn with one call.
struct RenderNodeBatch
{
    const BatchEntry* entries;
    uint32_t count;
    const BatchFlags* flags; // null: a plain batch
};
using RenderNodeDrawMultipleCallback = void (*)(const RenderNodeQueue& queue, const RenderNodeBatch& batch,
    const void* passResult);
// Releases what a renderer type stored in the node's customData; called when the queue goes.
using RenderNodeCleanupCallback = void (*)(RenderNodeQueue& queue, uint32_t nodeIndex);

// The light-probe sample of a node; its meaning belongs to the lighting code.
struct LightProbeSample
{
    float weights[4];
    float value;
    int32_t tetrahedronIndex; // -1 when the scene has no light probes
};

enum RenderNodeKind : uint32_t
{
    kRenderNodeRenderer = 0,
    kRenderNodeProjector = 1,
};

// The draw batcher compares each node's draw callbacks and batching keys with the pending batch's:
// they come first, in a run that the 32-byte alignment keeps inside one cache line of every node.
struct alignas(32) RenderNode
{
    RenderNodeDrawCallback drawCallback;
    RenderNodeDrawMultipleCallback drawMultipleCallback;
    uint32_t batchingKey;
    uint32_t batchingKey2;
    RenderNodeDrawCallback customDrawCallback;
    Matrix4x4f worldMatrix;
    Matrix4x4f prevWorldMatrix;
    AABB worldBounds;
    AABB localBounds;
    uint32_t transformType;
    StaticBatchInfo staticBatchInfo;
    uint32_t sortingKey;
    uint32_t sortingGroup;
    ShaderPropertySheet* customProperties; // one reference held while the node lives
    Vector4f lightmapScaleOffset;
    Vector4f realtimeLightmapScaleOffset;
    uint16_t lightmapIndex;
    uint16_t realtimeLightmapIndex;
    int32_t lightProbeHint; // a copy of the renderer's; not read from the node
    uint32_t rendererFlags; // the renderer's, light-probe usage as the lighting flatten left it
    uint32_t nodeKind;      // RenderNodeKind
    int32_t layer;          // projector nodes: the render queue of the projector's material
    int32_t materialCount;
    int32_t geometryID; // the geometry drawn (mesh or sprite geometry id); 0 otherwise
    float lodFade;
    uint8_t lodMask; // bit i: level i of the renderer's LOD group lists it
    float sortingFudge;
    uint32_t customPropertiesHash;
    uint32_t customPropertiesLayoutHash;
    int16_t probeVolumeIndex; // -1: no light-probe proxy volume
    uint16_t subSortOrder;
    int16_t probeAnchorIndices[2];
    AABB probeAnchorBounds;
    LightProbeSample lightProbeSample;
    RenderNodeMaterial* materials; // null when materialCount < 1
    void* customData;              // type-specific draw data in the queue's page memory
    RenderNodeCleanupCallback cleanupCallback;
    int32_t rendererInstanceID; // the Renderer component's id; 0 for intermediate renderers
    BaseRenderer* renderer;
};
static_assert(offsetof(RenderNode, batchingKey2) + sizeof(uint32_t) <= 32, "the batching run must fit 32 bytes");

// What BaseRenderer::AddAsRenderNode fills: the node at `nodeIndex` (below the queue's size),
// its material list from `materialPageBuffer` (the queue's own buffer when null).
struct RenderNodeContext
{
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    uint32_t nodeIndex = 0;
    LinearBlockBuffer* materialPageBuffer = nullptr;
};

class RenderNodeQueue
{
public:
    // Material lists and type data of every node come from 32 KB pages of this queue.
    static constexpr uint32_t kPageSize = PagedBuffer::kDefaultPageSize;

    explicit RenderNodeQueue(MemLabelId label);
    // Waits for the dependencies (jobs that write what nodes point to), runs each node's cleanup
    // callback, releases its property sheet and material references, then frees the nodes, the
    // dependency list and every page at once.
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Grows the node array to hold at least `count` nodes; never shrinks. Refused (with an
    // error) while preparation jobs write into the array.
    bool Reserve(size_t count);
    // Sets the number of valid nodes; at most the reserved count.
    void SetSize(size_t count);
    size_t size() const { return m_Nodes.size(); }
    size_t capacity() const { return m_Nodes.capacity(); }
    RenderNode& GetNode(size_t index) { return m_Nodes[index]; }
    const RenderNode& GetNode(size_t index) const { return m_Nodes[index]; }
    RenderNode* GetNodes() { return m_Nodes.data(); }
    const RenderNode* GetNodes() const { return m_Nodes.data(); }

    // A zeroed node appended for single-renderer paths (its index is size() - 1), or null with
    // an error while preparation jobs hold the array: it must not move under them.
    RenderNode* AddNode();

    // Nodes the preparation's jobs and main-thread pass produced, and the nodes appended after
    // them (projector nodes).
    int32_t GetJobNodeCount() const { return m_JobNodeCount; }
    void SetJobNodeCount(int32_t count) { m_JobNodeCount = count; }
    int32_t GetExtraNodeCount() const { return m_ExtraNodeCount; }
    void SetExtraNodeCount(int32_t count) { m_ExtraNodeCount = count; }

    // Set by render-node preparation from the reservation until its jobs are done: meanwhile
    // the array may not move (Reserve and AddNode refuse).
    void SetJobsHoldNodes(bool held) { m_JobsHoldNodes = held; }
    bool JobsHoldNodes() const { return m_JobsHoldNodes; }

    // A job that writes data the nodes point to; users sync before reading the nodes.
    void AddDependency(const JobFence& fence);
    // Waits for every dependency, in order, and empties the list.
    void SyncDependencies();
    size_t GetDependencyCount() const { return m_Dependencies.size(); }

    PageAllocator& GetPageAllocator() { return m_PageAllocator; }
    // The main thread's page buffer for single-renderer paths (jobs use their own).
    LinearBlockBuffer& GetLinearBuffer() { return m_LinearBuffer; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    dynamic_array<RenderNode> m_Nodes;
    PageAllocator m_PageAllocator;
    LinearBlockBuffer m_LinearBuffer;
    int32_t m_JobNodeCount = 0;
    int32_t m_ExtraNodeCount = 0;
    dynamic_array<JobFence> m_Dependencies;
    bool m_JobsHoldNodes = false;
};
