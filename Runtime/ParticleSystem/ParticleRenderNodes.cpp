// Particle render nodes: each visible particle renderer becomes a node carrying a copy of its
// frame's render data (where its particles and trails went in the shared chunks); the draw
// callbacks issue ranges of those chunks, trails for material slot 1 and particles for the
// others, one chunk draw per pass for a whole batch of nodes. Mask interaction selects one of
// three stencil states bound before anything is drawn.
#include <cstring>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace ParticleRenderNodesDetail
{
// Billboard ranges stay within 16-bit indices: 16384 quads are 65536 vertices.
constexpr uint32_t kMaxQuadsPerRange = 16384;
// Bytes per trail vertex without and with lighting data. The preparation sizes and aligns trail
// ranges with its own pair, 24 and 52, so the two pairs must change together or the firstVertex
// division below lands on the wrong vertex.
constexpr uint32_t kTrailStride = 24;
constexpr uint32_t kTrailStrideLit = 52;
// The material slot that selects trails. DrawTrails takes entries with this index and
// DrawParticles takes every other index, so no entry is drawn by both.
constexpr uint32_t kTrailMaterialIndex = 1;

// Per device: the states of mask interaction 0 (no stencil test), 1 (inside: equal to the
// reference) and 2 (outside: not equal).
GfxDevice* g_StencilDevice = nullptr;
// Filled and cleared as a set of three, which lets GetMaskStencilState test slot 0 alone.
const DeviceStencilState* g_MaskStencil[3] = {};

// The pass result is read as one signed 32-bit channel mask. Null or a negative value means no
// choice was made and yields the fallback, so -1 asks for all available channels, while 0 is a
// real answer and asks for none.
uint32_t RequestedChannels(const void* passResult, uint32_t fallback)
{
    const int32_t* result = static_cast<const int32_t*>(passResult);
    return result != nullptr && *result >= 0 ? static_cast<uint32_t>(*result) : fallback;
}

// Gives null when the node has no custom data; callers test for that before reading it.
const ParticleRenderNodeData* NodeData(const RenderNodeQueue& queue, uint32_t nodeIndex)
{
    return static_cast<const ParticleRenderNodeData*>(queue.GetNode(nodeIndex).customData);
}

// State shared by both passes of a batch. The world matrix is identity, so the vertices get no
// per-object transform at draw time and nodes of different systems can share one draw.
template<int kMask>
void BeginDraw(GfxDevice& device)
{
    device.SetWorldMatrixAndType(MathConstants::Identity4x4(), 0);
    // The mask is a template argument, so the test is settled per callback. Mask 0 leaves the
    // bound stencil state untouched; 1 and 2 compare against reference value 1.
    if (kMask != 0)
        device.SetStencilState(ParticleSystemRenderer::GetMaskStencilState(kMask), 1);
}

// The trail pass: every entry of material slot 1 with particles and trail vertices.
void DrawTrails(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult,
    dynamic_array<DynamicVBOChunkRange>& ranges)
{
    // The list is shared with DrawParticles, so each pass empties it before collecting its own
    // ranges.
    ranges.clear();
    DynamicVBOChunkHandle chunk;
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        if (batch.entries[i].subMeshIndex != kTrailMaterialIndex)
            continue;
        const ParticleRenderNodeData* node = NodeData(queue, batch.entries[i].nodeIndex);
        // The counts are tested before anything else is read: the preparation resets
        // trailVertexCount each time but leaves the trail offset and lighting flag of an earlier
        // frame in place when there are no trails.
        if (node == nullptr || node->data.particleCount == 0 || node->data.trailVertexCount == 0)
            continue;
        // One preparation call puts all its trails in a single chunk, so the handle of the first
        // entry that draws serves the whole batch.
        if (ranges.empty())
            chunk = node->data.trailChunk;
        DynamicVBOChunkRange range;
        range.vertexStride = node->data.trailLighting ? kTrailStrideLit : kTrailStride;
        // The preparation aligned the byte offset to the stride.
        range.firstVertex = node->data.trailVertexByteOffset / range.vertexStride;
        range.vertexCount = node->data.trailVertexCount;
        range.indexSize = 2;
        ranges.push_back(range);
    }
    // Nothing to draw, and the code below reads ranges[0].
    if (ranges.empty())
        return;
    // The first range decides the vertex format for all of them. That holds because the batching
    // key differs between lit and unlit trails, so one batch has one trail stride.
    MeshVertexFormat* format = GetLineGeometryFormat(ranges[0].vertexStride == kTrailStrideLit);
    // Without a format object the channel mask comes from the matching constant, and the
    // declaration passed to the draw is null.
    const uint32_t available = format != nullptr ? format->GetAvailableChannels()
                                                 : (ranges[0].vertexStride == kTrailStrideLit ? kLineGeometryChannelsWithLighting : kLineGeometryChannels);
    const uint32_t requested = RequestedChannels(passResult, available);
    void* declaration = format != nullptr ? format->GetVertexDeclaration(requested, nullptr, false) : nullptr;
    device.GetDynamicVBO().DrawChunk(chunk, requested, available, declaration, ranges.data(), static_cast<int>(ranges.size()));
}

// The particle pass: collects one range per mesh renderer, or one or more per billboard renderer,
// then issues them as a single chunk draw. Chunk and vertex format come from the first entry that
// draws.
template<bool kMesh>
void DrawParticles(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult,
    dynamic_array<DynamicVBOChunkRange>& ranges)
{
    ranges.clear();
    DynamicVBOChunkHandle chunk;
    MeshVertexFormat* format = nullptr;
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        if (batch.entries[i].subMeshIndex == kTrailMaterialIndex)
            continue;
        const RenderNode& node = queue.GetNode(batch.entries[i].nodeIndex);
        const ParticleRenderNodeData* data = static_cast<const ParticleRenderNodeData*>(node.customData);
        // A stride of 0 has to be rejected here because the byte offset is divided by it below.
        if (data == nullptr || data->data.particleCount == 0 || data->data.vertexStride == 0)
            continue;
        // Mesh nodes have an index total of 0 when the first mesh is missing or empty, or when the
        // meshes were refused for their 32-bit indices. Billboard nodes with render mode none got
        // no vertices in the chunk, only trails.
        if (kMesh ? data->data.meshData.indexTotal == 0 : data->renderMode == kParticleRenderNone)
            continue;
        if (ranges.empty())
        {
            chunk = data->data.chunk;
            format = data->data.vertexFormat;
        }
        if (node.customProperties != nullptr)
            device.ApplySharedShaderProperties(*node.customProperties);
        const uint32_t stride = data->data.vertexStride;
        if (kMesh)
        {
            DynamicVBOChunkRange range;
            range.vertexStride = stride;
            // The division is exact because the preparation rounded the offset up to a multiple of
            // this stride.
            range.firstVertex = data->data.vertexByteOffset / stride;
            range.vertexCount = data->data.meshData.vertexTotal;
            // Index format 1 is 32-bit, which matches the index stride used when the chunk was
            // sized.
            range.indexSize = data->data.meshData.indexFormat == 1 ? 4 : 2;
            range.firstIndexByte = data->data.indexByteOffset;
            range.indexCount = data->data.meshData.indexTotal;
            ranges.push_back(range);
            continue;
        }
        // Every range reuses the shared quad index list from its start.
        uint32_t firstVertex = data->data.vertexByteOffset / stride;
        // Splits the particles into ranges of at most 16384 quads and moves firstVertex instead of
        // the indices. With 20000 particles the first range has 16384 quads (98304 indices), and
        // the second has 3616 quads (21696 indices) starting 65536 vertices later.
        for (uint32_t left = data->data.particleCount; left > 0;)
        {
            const uint32_t quads = left < kMaxQuadsPerRange ? left : kMaxQuadsPerRange;
            DynamicVBOChunkRange range;
            range.vertexStride = stride;
            range.firstVertex = firstVertex;
            // Counts the real particles. The preparation reserved room for a count rounded up to a
            // multiple of four, and those spare quads are not drawn.
            range.vertexCount = 4 * quads;
            range.indexSize = 2;
            range.firstIndexByte = data->data.indexByteOffset;
            range.indexCount = 6 * quads;
            ranges.push_back(range);
            firstVertex += 4 * quads;
            left -= quads;
        }
    }
    if (ranges.empty())
        return;
    const uint32_t available = format != nullptr ? format->GetAvailableChannels() : 0;
    const uint32_t requested = RequestedChannels(passResult, available);
    void* declaration = format != nullptr ? format->GetVertexDeclaration(requested, nullptr, false) : nullptr;
    device.GetDynamicVBO().DrawChunk(chunk, requested, available, declaration, ranges.data(), static_cast<int>(ranges.size()));
}

// Common body of the batch callbacks. Both passes walk the whole batch and pick their entries by
// material slot, trails first, so a batch holding a single slot makes one pass come out empty.
template<bool kMesh, int kMask>
void DrawBatch(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || batch.entries == nullptr)
        return;
    BeginDraw<kMask>(*device);
    dynamic_array<DynamicVBOChunkRange> ranges(kMemTempAlloc);
    // Room for two ranges per entry and at least one in total. This is only a starting size: a
    // billboard renderer with more than 32768 particles needs three or more ranges.
    ranges.reserve(batch.count * 2 > 0 ? batch.count * 2 : 1);
    DrawTrails(*device, queue, batch, passResult, ranges);
    DrawParticles<kMesh>(*device, queue, batch, passResult, ranges);
}

// Picks the single and batch draw functions by geometry kind (row) and mask (column). Mask and
// kind are fixed in the chosen function, so the draw code reads neither from the node.
void SetCallbacks(RenderNode& node, bool mesh, int mask)
{
    using R = ParticleSystemRenderer;
    static const RenderNodeDrawCallback kSingle[2][3] = {
        {&R::DrawBillboardNode<0>, &R::DrawBillboardNode<1>, &R::DrawBillboardNode<2>},
        {&R::DrawMeshNode<0>, &R::DrawMeshNode<1>, &R::DrawMeshNode<2>}};
    static const RenderNodeDrawMultipleCallback kBatch[2][3] = {
        {&R::DrawBillboardBatch<0>, &R::DrawBillboardBatch<1>, &R::DrawBillboardBatch<2>},
        {&R::DrawMeshBatch<0>, &R::DrawMeshBatch<1>, &R::DrawMeshBatch<2>}};
    // The renderer's stored value is brought into 0 to 2 when it loads; anything else draws unmasked.
    const int m = mask >= 0 && mask <= 2 ? mask : 0;
    node.drawCallback = kSingle[mesh ? 1 : 0][m];
    node.drawMultipleCallback = kBatch[mesh ? 1 : 0][m];
}

// Turns a run of particle renderers into nodes, packed without gaps. The read position advances
// for every renderer but the write index only for finished nodes: if the second of four is
// removed, the others land in consecutive slots.
void FlattenNodes(RenderNodePrepareContext& context, bool onWorker)
{
    for (; context.position < static_cast<int32_t>(context.end); ++context.position)
    {
        BaseRenderer* base = context.Renderer();
        // Stops at the first renderer of another type and leaves the position on it, so the caller
        // can see where this run ended. The check also has to precede the static_cast below, which
        // verifies nothing.
        if (base == nullptr || base->GetRendererType() != kRendererParticleSystem)
            break;
        if (context.IsRemoved())
            continue;
        const ParticleSystemRenderer& renderer = *static_cast<const ParticleSystemRenderer*>(static_cast<const Renderer*>(base));
        RenderNode& node = context.nodes[context.writeIndex];
        // Cleared on every attempt, because a renderer that fails to flatten leaves its
        // half-filled slot to be reused by the next one.
        std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
        if (!context.FlattenRendererData(renderer, node, onWorker))
            continue;
        renderer.CompleteRenderNode(node, static_cast<ParticleRenderNodeData*>(context.pageBuffer->Allocate(sizeof(ParticleRenderNodeData))));
        ++context.writeIndex;
    }
}
} // namespace ParticleRenderNodesDetail

using namespace ParticleRenderNodesDetail;

// Fills the particle part of a node whose common part is already set. The render data is copied as
// it stands now, so the chunk handles and offsets must have been stored by PrepareRenderBatches
// before this runs.
void ParticleSystemRenderer::CompleteRenderNode(RenderNode& node, ParticleRenderNodeData* storage) const
{
    ParticleRenderNodeData* data = new (storage) ParticleRenderNodeData();
    data->data = m_RenderData;
    data->renderMode = m_RenderMode;
    node.customData = data;
    // No cleanup is registered for the data placed in the page buffer, so ParticleRenderNodeData
    // should not gain members that rely on their destructor.
    node.cleanupCallback = nullptr;
    // The flag word lets nodes join batches unless mesh particles use 32-bit indices; the key
    // keeps nodes of different layouts (and trail layouts) apart.
    const bool mesh = m_RenderMode == kParticleRenderMesh;
    node.batchingKey = mesh && m_RenderData.meshData.indexFormat == 1 ? 0u : 1u;
    // The key word is all ones for trails with lighting data and 0 otherwise. A layout hash of 1
    // thus gives 1 for plain trails and 0xFFFFFFFE for lit ones, which keeps the two strides out
    // of one batch.
    node.batchingKey2 = m_LayoutHash ^ m_BatchKeyWord;
    SetCallbacks(node, mesh, m_MaskInteraction);
    node.sortingFudge = m_SortingFudge;
}

// The one-at-a-time counterpart of FlattenNodes: the base class adds the common node, then the
// particle data is attached. An index of -1 means no node was added, so nothing is allocated.
int ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    const int index = BaseRenderer::AddAsRenderNode(queue, context);
    if (index == -1)
        return -1;
    // The node data comes from the context's page buffer when it supplies one, otherwise from the
    // queue's own linear buffer.
    LinearBlockBuffer& pageBuffer = context.materialPageBuffer != nullptr ? *context.materialPageBuffer : queue.GetLinearBuffer();
    CompleteRenderNode(queue.GetNode(static_cast<size_t>(index)), static_cast<ParticleRenderNodeData*>(pageBuffer.Allocate(sizeof(ParticleRenderNodeData))));
    return index;
}

void ParticleSystemRenderer::FlattenRenderNodes(RenderNodePrepareContext& context)
{
    FlattenNodes(context, false);
}

void ParticleSystemRenderer::FlattenRenderNodesThreaded(RenderNodePrepareContext& context)
{
    FlattenNodes(context, true);
}

template<int kMask>
void ParticleSystemRenderer::DrawMeshBatch(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult)
{
    DrawBatch<true, kMask>(queue, batch, passResult);
}

template<int kMask>
void ParticleSystemRenderer::DrawBillboardBatch(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult)
{
    DrawBatch<false, kMask>(queue, batch, passResult);
}

// Draws one node as a batch of one. The material index becomes the entry's subMeshIndex, so index
// 1 draws this node's trails and any other index its particles. Entry and batch are locals, valid
// just for this call.
template<int kMask>
void ParticleSystemRenderer::DrawMeshNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int materialIndex)
{
    const BatchEntry entry{nodeIndex, static_cast<uint32_t>(materialIndex)};
    const RenderNodeBatch batch{&entry, 1, nullptr};
    DrawMeshBatch<kMask>(queue, batch, passResult);
}

template<int kMask>
void ParticleSystemRenderer::DrawBillboardNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int materialIndex)
{
    const BatchEntry entry{nodeIndex, static_cast<uint32_t>(materialIndex)};
    const RenderNodeBatch batch{&entry, 1, nullptr};
    DrawBillboardBatch<kMask>(queue, batch, passResult);
}

// The member templates are defined in this source file, so they are instantiated here for use
// elsewhere. A further mask value would need lines here, columns in the SetCallbacks tables and
// another stencil state.
template void ParticleSystemRenderer::DrawMeshNode<0>(const RenderNodeQueue&, uint32_t, const void*, int);
template void ParticleSystemRenderer::DrawMeshNode<1>(const RenderNodeQueue&, uint32_t, const void*, int);
template void ParticleSystemRenderer::DrawMeshNode<2>(const RenderNodeQueue&, uint32_t, const void*, int);
template void ParticleSystemRenderer::DrawBillboardNode<0>(const RenderNodeQueue&, uint32_t, const void*, int);
template void ParticleSystemRenderer::DrawBillboardNode<1>(const RenderNodeQueue&, uint32_t, const void*, int);
template void ParticleSystemRenderer::DrawBillboardNode<2>(const RenderNodeQueue&, uint32_t, const void*, int);
template void ParticleSystemRenderer::DrawMeshBatch<0>(const RenderNodeQueue&, const RenderNodeBatch&, const void*);
template void ParticleSystemRenderer::DrawMeshBatch<1>(const RenderNodeQueue&, const RenderNodeBatch&, const void*);
template void ParticleSystemRenderer::DrawMeshBatch<2>(const RenderNodeQueue&, const RenderNodeBatch&, const void*);
template void ParticleSystemRenderer::DrawBillboardBatch<0>(const RenderNodeQueue&, const RenderNodeBatch&, const void*);
template void ParticleSystemRenderer::DrawBillboardBatch<1>(const RenderNodeQueue&, const RenderNodeBatch&, const void*);
template void ParticleSystemRenderer::DrawBillboardBatch<2>(const RenderNodeQueue&, const RenderNodeBatch&, const void*);

// Builds all three states for the current device and remembers which device they belong to. With
// no device the slots become null, and the next request tries again.
void ParticleSystemRenderer::CreateMaskStencilStates()
{
    GfxDevice* device = GetGfxDevice();
    g_StencilDevice = device;
    if (device == nullptr)
    {
        g_MaskStencil[0] = g_MaskStencil[1] = g_MaskStencil[2] = nullptr;
        return;
    }
    GfxStencilState off;
    g_MaskStencil[0] = device->CreateStencilState(off);
    for (int m = 1; m <= 2; ++m)
    {
        GfxStencilState s;
        s.stencilEnable = 1;
        s.readMask = 0xFF;
        // Drawing particles tests the mask but cannot change it, because no stencil bits are
        // writable. Front and back faces get the same settings, so the facing of a particle does
        // not matter.
        s.writeMask = 0;
        s.functionFront = s.functionBack = static_cast<uint8_t>(m == 1 ? 4 : 5);
        s.passFront = s.failFront = s.zFailFront = 0;
        s.passBack = s.failBack = s.zFailBack = 0;
        g_MaskStencil[m] = device->CreateStencilState(s);
    }
}

// Forgets the pointers without calling the device. The next GetMaskStencilState then builds the
// states anew.
void ParticleSystemRenderer::ReleaseMaskStencilStates()
{
    g_MaskStencil[0] = g_MaskStencil[1] = g_MaskStencil[2] = nullptr;
    g_StencilDevice = nullptr;
}

const DeviceStencilState* ParticleSystemRenderer::GetMaskStencilState(int maskInteraction)
{
    // The states belong to the device that made them: a new device gets its own.
    if (g_StencilDevice != GetGfxDevice() || g_MaskStencil[0] == nullptr)
        CreateMaskStencilStates();
    // Values outside 0 to 2 fall back to the unmasked state, the same rule SetCallbacks applies.
    // The result is null when there is no device.
    return maskInteraction >= 0 && maskInteraction <= 2 ? g_MaskStencil[maskInteraction] : g_MaskStencil[0];
}
