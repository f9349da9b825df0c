/*
 * Draws a run of render nodes with as few device draws as the entry order allows. Unless the pass
 * is instanced, DrawMeshRendererNodes moves a cursor over the entries; at each stop it skips an
 * entry that has no usable data, extends a static-batch run, gathers a dynamic batch, or falls
 * back to the node's own draw callback. Only neighbouring entries are joined, so entries are
 * submitted in the order given. The small helpers put the same questions to the first node of a
 * group and to each candidate after it, because a group is drawn with its first node's streams and
 * vertex declaration.
 */
#include "Runtime/GfxDevice/MeshRendererDraw.h"

#include <algorithm>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"

namespace MeshRendererDrawDetail
{
// The cast is unchecked: a node reaching this code must carry either null or a
// MeshRendererNodeData in customData.
const MeshRendererNodeData* NodeData(const RenderNode& node)
{
    return static_cast<const MeshRendererNodeData*>(node.customData);
}

int ChannelCount(uint32_t mask)
{
    // Only the low eight bits count, so 0x1B (bits 0, 1, 3 and 4) gives 4.
    return __builtin_popcount(mask & 0xFFu);
}

// The channels among `mask` that the layout has.
uint32_t PresentChannels(const VertexChannelsLayout& layout, uint32_t mask)
{
    // A dimension of 0 means the layout lacks the channel. With mask 0b1011 and a layout that has
    // only channels 0 and 1, the result is 0b0011.
    uint32_t present = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        if ((mask & (1u << channel)) != 0 && layout.channels[channel].dimension != 0)
            present |= 1u << channel;
    return present;
}

// Index allowance added to a triangle strip's own count; other topologies need none. At 3 per
// strip, two strips of 10 indices are counted as 13 + 13 = 26.
uint32_t StripExtra(int topology, uint32_t perStrip)
{
    return topology == kPrimitiveTriangleStrip ? perStrip : 0;
}

// The node's mesh (additional streams only for mesh renderers), or null.
const MeshRenderingData* NodeMesh(const RenderNode& node, const MeshRenderingData** additional)
{
    const MeshRendererNodeData* data = NodeData(node);
    *additional = nullptr;
    // The additional streams are already null at this point, so callers may test them whichever
    // way this returns.
    if (data == nullptr || data->mesh == nullptr)
        return nullptr;
    if (data->rendererKind < static_cast<int32_t>(kRendererIntermediate))
        *additional = data->additionalStreams;
    return data->mesh;
}

// An entry counts sub-meshes from its own node's first one inside the combined mesh: firstSubMesh
// 5 and entry index 2 give sub-mesh 7.
int StaticSubMesh(const RenderNode& node, const InstanceNodeEntry& entry)
{
    return static_cast<int>(node.staticBatchInfo.firstSubMesh + entry.subMeshIndex);
}

// A node without data counts as not excluded here; callers reject it through the null that
// NodeMesh returns.
bool IsExcluded(const RenderNode& node)
{
    const MeshRendererNodeData* data = NodeData(node);
    return data != nullptr && (data->flags & MeshRendererNodeData::kExcludedFromBatching) != 0;
}

// The callback does the whole draw, and a node without one is passed over silently.
void DrawAlone(const RenderNodeQueue& queue, const InstanceNodeEntry& entry, const MeshRendererDrawSettings& settings)
{
    const RenderNode& node = queue.GetNode(entry.nodeIndex);
    if (node.drawCallback != nullptr)
        node.drawCallback(queue, entry.nodeIndex, settings.passResult, static_cast<int>(entry.subMeshIndex));
}
} // namespace MeshRendererDrawDetail

bool IsMeshBatchable(const MeshRenderingData& mesh, const SubMeshDrawInfo& subMesh, uint32_t channels)
{
    const uint32_t vertices = subMesh.range.vertexCount;
    // The sub-mesh must lie inside the CPU copies it is batched from.
    const uint64_t vertexEnd = uint64_t(subMesh.range.firstVertex) + vertices;
    // The range start is in bytes and indices are 16 bits wide, hence the halving: byte 600 with
    // 36 indices ends at index 336. The 64-bit sum cannot wrap for huge ranges.
    const uint64_t indexEnd = uint64_t(subMesh.range.firstIndexByte / 2) + subMesh.range.indexCount;
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexEnd > vertexCount || mesh.m_VertexData.GetDataSize() < uint64_t(vertexCount) * mesh.batchLayout.stride ||
        indexEnd > mesh.GetIndexCount16())
        return false;
    // Two vertex limits apply together. With 3 channels the full 300 vertices pass (900 in all),
    // while with 5 channels at most 180 do.
    return vertices <= kDynamicBatchMaxMeshVertices &&
        vertices * static_cast<uint32_t>(MeshRendererDrawDetail::ChannelCount(channels)) <= kDynamicBatchMaxVertexChannels &&
        mesh.GetIndexCount16() != 0 && mesh.HasCpuData() && subMesh.exclusion == 0 && mesh.exclusion == 0;
}

bool GetMeshRendererDrawData(const void* rendererData, uint32_t channels, int subMeshIndex, InstancedMeshDrawData& out)
{
    const MeshRendererNodeData* data = static_cast<const MeshRendererNodeData*>(rendererData);
    if (data == nullptr || data->mesh == nullptr)
        return false;
    SubMeshDrawInfo subMesh;
    // When either lookup fails, the index buffer, range and declaration are left unwritten, so the
    // output is usable only after true.
    if (!GetSubMeshDrawInfo(*data->mesh, subMeshIndex, subMesh) || !GetMeshVertexStreams(*data->mesh, channels, out.streams, out.streamCount))
        return false;
    out.indexBuffer = data->mesh->indexBuffer;
    out.range = subMesh.range;
    GfxDevice* device = GetGfxDevice();
    // Without a device the declaration is null, yet the call still succeeds.
    out.vertexDeclaration = device != nullptr ? device->GetVertexDeclaration(data->mesh->layout) : nullptr;
    return true;
}

void DrawStaticBatchRun(GfxDevice& device, const Matrix4x4f& worldMatrix, const MeshRenderingData& mesh, const VertexStreamSource* streams,
    int streamCount, const RenderNodeQueue& queue, const InstanceNodeEntry* entries, int count, uint32_t channelMask)
{
    using namespace MeshRendererDrawDetail;
    // One matrix serves the whole run, so the sub-meshes must already share a space; the caller
    // passes the first node's matrix.
    device.SetWorldMatrixAndType(worldMatrix, 0);
    const bool tessellated = device.IsShaderActive(4) || device.IsShaderActive(5);
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        SubMeshDrawInfo subMesh;
        // A sub-mesh that cannot be resolved is left out and the rest of the run still draws.
        if (!GetSubMeshDrawInfo(mesh, StaticSubMesh(queue.GetNode(entries[i].nodeIndex), entries[i]), subMesh))
            continue;
        DrawBuffersRange range = subMesh.range;
        // Strips are swapped for plain triangles when shader stage 4 or 5 is active, and quads
        // when neither is. This comes before the merge test so that converted ranges can join
        // their neighbours.
        if ((tessellated && range.topology == kPrimitiveTriangleStrip) || (!tessellated && range.topology == kPrimitiveQuads))
        {
            range = subMesh.triangleRange;
            range.topology = kPrimitiveTriangles;
        }
        if (!ranges.empty())
        {
            DrawBuffersRange& previous = ranges.back();
            // Ranges merge only when the second starts at the byte where the first ends: 36
            // indices from byte 0 end at byte 72. Strips stay separate, since running one into the
            // next would add triangles between them.
            const bool mergeable = previous.topology == range.topology &&
                (range.topology == kPrimitiveTriangles || range.topology == kPrimitiveQuads) &&
                range.firstIndexByte == previous.firstIndexByte + 2 * previous.indexCount;
            if (mergeable)
            {
                // The end must be taken before firstVertex is lowered, because it is computed from
                // the old value. Vertices 0 to 23 joined with 24 to 47 give end 48, first 0 and
                // count 48.
                const uint32_t end = std::max(previous.firstVertex + previous.vertexCount, range.firstVertex + range.vertexCount);
                previous.indexCount += range.indexCount;
                previous.firstVertex = std::min(previous.firstVertex, range.firstVertex);
                previous.vertexCount = end - previous.firstVertex;
                continue;
            }
        }
        ranges.push_back(range);
    }
    if (!ranges.empty())
        device.DrawBuffersFromIndexBuffer(mesh.indexBuffer, streams, streamCount, ranges.data(), static_cast<int>(ranges.size()),
            device.GetVertexDeclaration(mesh.layout), channelMask);
}

void DrawMeshRendererNodes(RenderNodeQueue& queue, const InstanceNodeEntry* entries, int count, const MeshRendererDrawSettings& settings,
    uint32_t channelMask)
{
    using namespace MeshRendererDrawDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || entries == nullptr || count <= 0)
        return;
    if (settings.instancing != nullptr && settings.instancing->IsInstanced())
    {
        DrawInstancedRenderNodes(*settings.instancing, queue, entries, count, channelMask, &GetMeshRendererDrawData);
        return;
    }
    // Only the first entry's sheet is applied, so the caller must group entries that share custom
    // properties.
    if (const ShaderPropertySheet* sheet = queue.GetNode(entries[0].nodeIndex).customProperties)
        device->ApplySharedShaderProperties(*sheet);
    // Batching tests and the channels copied into a batch use this mask; stream lookups and the
    // draws keep the caller's channelMask.
    const uint32_t batchChannels = FillChannelMaskGaps(channelMask);

    int p = 0;
    // Each path through the body moves p forward by at least one, which is what ends the loop.
    while (p < count)
    {
        const RenderNode& node = queue.GetNode(entries[p].nodeIndex);
        const MeshRenderingData* additional = nullptr;
        const MeshRenderingData* mesh = NodeMesh(node, &additional);
        SubMeshDrawInfo subMesh;
        VertexStreamSource streams[InstancedMeshDrawData::kMaxStreams];
        int streamCount = 0;
        if (mesh == nullptr || !GetSubMeshDrawInfo(*mesh, static_cast<int>(entries[p].subMeshIndex), subMesh) ||
            !GetMeshVertexStreams(*mesh, channelMask, streams, streamCount))
        {
            ++p;
            continue;
        }
        const int topology = subMesh.range.topology;

        if (node.staticBatchInfo.subMeshCount != 0)
        {
            uint32_t indices = subMesh.range.indexCount + StripExtra(topology, 3);
            int end = p + 1;
            while (end < count)
            {
                const RenderNode& next = queue.GetNode(entries[end].nodeIndex);
                const MeshRenderingData* nextAdditional = nullptr;
                const MeshRenderingData* nextMesh = NodeMesh(next, &nextAdditional);
                SubMeshDrawInfo nextSub;
                // The run is drawn with the first node's buffers, streams and topology, so a
                // candidate that differs in any of them ends it.
                if (next.staticBatchInfo.subMeshCount == 0 || nextMesh == nullptr ||
                    !GetSubMeshDrawInfo(*nextMesh, StaticSubMesh(next, entries[end]), nextSub) || nextSub.range.topology != topology ||
                    nextMesh->vertexBuffer != mesh->vertexBuffer || nextMesh->indexBuffer != mesh->indexBuffer ||
                    PresentChannels(nextMesh->layout, channelMask) != PresentChannels(mesh->layout, channelMask))
                    break;
                const uint32_t total = indices + nextSub.range.indexCount + StripExtra(topology, 3);
                // Tested before the candidate is counted, so the run stays within the limit. The
                // first node is accepted whatever its size.
                if (total > kStaticBatchMaxIndices)
                    break;
                indices = total;
                ++end;
            }
            DrawStaticBatchRun(*device, node.worldMatrix, *mesh, streams, streamCount, queue, entries + p, end - p, channelMask);
            p = end;
            continue;
        }

        int end = p + 1;
        uint32_t vertices = subMesh.range.vertexCount;
        uint32_t indices = subMesh.range.indexCount + StripExtra(topology, 3);
        // A mesh with additional streams cannot start a batch, because batching copies from the
        // mesh's own vertex data alone.
        const bool canStart = settings.dynamicBatching && additional == nullptr && topology != kPrimitiveLineStrip &&
            subMesh.range.indexCount + StripExtra(topology, 1) < kDynamicBatchMaxIndices && !IsExcluded(node) &&
            IsMeshBatchable(*mesh, subMesh, batchChannels);
        if (canStart)
        {
            const uint32_t present = PresentChannels(mesh->layout, batchChannels);
            // Gathering is greedy: the first refusal closes the batch, and the refused entry
            // becomes the next starting point.
            while (end < count)
            {
                const RenderNode& next = queue.GetNode(entries[end].nodeIndex);
                const MeshRenderingData* nextAdditional = nullptr;
                const MeshRenderingData* nextMesh = NodeMesh(next, &nextAdditional);
                SubMeshDrawInfo nextSub;
                VertexStreamSource nextStreams[InstancedMeshDrawData::kMaxStreams];
                int nextStreamCount = 0;
                if (next.staticBatchInfo.subMeshCount != 0 || IsExcluded(next) || nextMesh == nullptr || nextAdditional != nullptr ||
                    !GetSubMeshDrawInfo(*nextMesh, static_cast<int>(entries[end].subMeshIndex), nextSub) ||
                    nextSub.range.topology != topology || !IsMeshBatchable(*nextMesh, nextSub, batchChannels))
                    break;
                const uint32_t totalVertices = vertices + nextSub.range.vertexCount;
                const uint32_t totalIndices = indices + nextSub.range.indexCount + StripExtra(topology, 3);
                // Meshes of 24 vertices and 36 indices in triangle lists stop at 888: one more
                // would make 32004 indices, over 32000, while the vertices stand at only 21312.
                if (totalVertices > kDynamicBatchMaxVertices || totalIndices > kDynamicBatchMaxIndices ||
                    !GetMeshVertexStreams(*nextMesh, channelMask, nextStreams, nextStreamCount) ||
                    !IsSameVertexLayout(nextMesh->layout, batchChannels, mesh->layout) ||
                    PresentChannels(nextMesh->layout, batchChannels) != present)
                    break;
                vertices = totalVertices;
                indices = totalIndices;
                ++end;
            }
        }
        if (end - p >= 2)
        {
            // The device is told the totals before any mesh is added, so they must cover
            // everything the loop below appends.
            device->BeginDynamicBatching(channelMask, PresentChannels(mesh->layout, 0xFFu), mesh->batchLayout.stride, device->GetVertexDeclaration(mesh->layout), vertices, indices,
                topology);
            for (int i = p; i < end; ++i)
            {
                const RenderNode& batched = queue.GetNode(entries[i].nodeIndex);
                const MeshRenderingData* unused = nullptr;
                MeshRenderingData* batchedMesh = const_cast<MeshRenderingData*>(NodeMesh(batched, &unused));
                SubMeshDrawInfo batchedSub;
                // The result needs no check, as the same lookup succeeded when this entry was
                // accepted.
                GetSubMeshDrawInfo(*batchedMesh, static_cast<int>(entries[i].subMeshIndex), batchedSub);
                // The data must outlive the batch where the device draws later.
                batchedMesh->AddRef();
                const uint32_t firstIndex = batchedSub.range.firstIndexByte / 2;
                const uint32_t indexCount = firstIndex + batchedSub.range.indexCount <= batchedMesh->GetIndexCount16()
                    ? batchedSub.range.indexCount : 0;
                device->DynamicBatchMesh(&batchedMesh->batchLayout, batchedMesh->m_VertexData.GetDataPtr(), batchedSub.range.firstVertex,
                    batchedSub.range.vertexCount, batchedMesh->GetIndices16() + (indexCount != 0 ? firstIndex : 0), indexCount,
                    PresentChannels(batchedMesh->layout, batchChannels), batched.worldMatrix);
                // Gives back the reference taken above through the device, so the release can wait
                // for a draw that happens later.
                device->ReleaseSharedMeshData(batchedMesh);
            }
            device->EndDynamicBatching(0);
            p = end;
            continue;
        }
        // Reached for a single entry that could not start a batch or found no partner.
        DrawAlone(queue, entries[p], settings);
        ++p;
    }
}
