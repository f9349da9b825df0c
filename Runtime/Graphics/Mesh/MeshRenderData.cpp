/*
 * Turns a mesh into a self-contained record that can be drawn from later, and turns that record
 * into buffer bindings. FillMeshRenderData takes references on the geometry and buffers, and
 * ReleaseMeshRenderData must give them back once the draws are done. In between,
 * GetMeshVertexStreams lines up the mesh's own streams, those of an additional mesh and an
 * optional normal stream, then picks the matching declaration. Mesh::GetSubMeshDrawInfo builds on
 * it and adds the index range of one submesh.
 */
#include "Runtime/Graphics/Mesh/MeshRenderData.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

namespace MeshRenderDataDetail
{
// The appended normal stream of a skinned motion-vector draw is declared with this format.
StaticVertexFormat g_AppendedNormalFormat(kShaderChannelMaskNormal);

// Gives 0 for missing buffers or a missing format, so callers can pass the additional mesh's
// pointer untested. The cap keeps loops inside the fixed stream arrays.
uint32_t UsedStreams(const MeshBuffers* buffers)
{
    if (buffers == nullptr || buffers->vertexFormat == nullptr)
        return 0;
    const uint32_t count = buffers->vertexFormat->GetStreamCount();
    return count < static_cast<uint32_t>(kMaxVertexStreams) ? count : static_cast<uint32_t>(kMaxVertexStreams);
}
} // namespace MeshRenderDataDetail

MeshVertexFormat* GetAppendedNormalStreamFormat()
{
    return MeshRenderDataDetail::g_AppendedNormalFormat.GetVertexFormat();
}

// Overwrites the pointers without releasing them, so pass a fresh or released record. The two
// device buffers are stored as plain pointers with no reference taken; whoever supplies them must
// keep them alive as long as the record is drawn.
void FillMeshRenderData(MeshRenderData& record, const Mesh& mesh, const Mesh* additional, int32_t rendererInstanceID,
    GfxBuffer* stream0Replacement, GfxBuffer* appendedNormalStream)
{
    record.meshData = mesh.AcquireSharedMeshData();
    record.meshBuffers = mesh.AcquireMeshBuffers();
    record.additionalMeshData = additional != nullptr ? additional->AcquireSharedMeshData() : nullptr;
    record.additionalMeshBuffers = additional != nullptr ? additional->AcquireMeshBuffers() : nullptr;
    record.rendererInstanceID = rendererInstanceID;
    record.stream0Replacement = stream0Replacement;
    record.appendedNormalStream = appendedNormalStream;
}

void ReleaseMeshRenderData(MeshRenderData& record)
{
    if (record.meshData != nullptr)
        record.meshData->Release();
    if (record.additionalMeshData != nullptr)
        record.additionalMeshData->Release();
    if (record.meshBuffers != nullptr)
        record.meshBuffers->Release();
    if (record.additionalMeshBuffers != nullptr)
        record.additionalMeshBuffers->Release();
    // Clearing the pointers makes a second release of the same record do nothing.
    record = MeshRenderData();
}

uint32_t CountMeshRenderStreams(const MeshBuffers& buffers)
{
    return MeshRenderDataDetail::UsedStreams(&buffers);
}

// With keepExisting the streams are added behind those already in the output, and its index buffer
// and vertex declaration stay as the caller set them.
bool GetMeshVertexStreams(const MeshRenderData& record, ShaderChannelMask requested, MeshDrawBuffers& out, bool keepExisting,
    bool allowAppendedStream)
{
    using namespace MeshRenderDataDetail;
    const MeshBuffers* own = record.meshBuffers;
    if (own == nullptr || own->vertexFormat == nullptr || record.meshData == nullptr || record.meshData->GetVertexCount() == 0)
    {
        out.Clear();
        return false;
    }
    if (!keepExisting)
    {
        out.indexBuffer = own->indexBuffer;
        out.vertexStreamCount = 0;
    }
    // The mesh's streams up to its last used one keep their numbers, as its layout names them.
    const uint32_t ownStreams = UsedStreams(own);
    // Slot of this mesh's first stream. If two streams were kept, it is 2, and the replacement
    // below goes there rather than into slot 0.
    const uint32_t firstOwn = out.vertexStreamCount;
    for (uint32_t s = 0; s < ownStreams; ++s)
        out.AppendStream(own->vertexStreams[s].buffer, own->vertexStreams[s].stride);
    if (record.stream0Replacement != nullptr)
    {
        // Equal counts mean the loop appended nothing, so the replacement becomes a stream of its
        // own. Otherwise only the buffer is exchanged and the stride stays, so the replacement
        // must be laid out with the stride of stream 0.
        if (out.vertexStreamCount == firstOwn)
            out.AppendStream(record.stream0Replacement, own->vertexStreams[0].stride);
        else
            out.vertexStreams[firstOwn].buffer = record.stream0Replacement;
    }

    ShaderChannelMask available = own->vertexFormat->GetAvailableChannels();
    const MeshVertexFormat* extra = nullptr;
    // The additional mesh's streams follow; four streams are all a draw of the record binds, and
    // a mesh whose streams do not all fit brings none (its format would declare missing streams).
    const uint32_t moreStreams = UsedStreams(record.additionalMeshBuffers);
    // For example, 2 own and 2 additional streams fit, while 3 and 2 would need five and the
    // additional ones are left out whole.
    if (moreStreams != 0 && ownStreams + moreStreams <= static_cast<uint32_t>(kMaxVertexStreams))
    {
        const MeshBuffers& more = *record.additionalMeshBuffers;
        for (uint32_t s = 0; s < moreStreams; ++s)
            out.AppendStream(more.vertexStreams[s].buffer, more.vertexStreams[s].stride);
        extra = more.vertexFormat;
        available |= extra->GetAvailableChannels();
    }
    if (allowAppendedStream && record.appendedNormalStream != nullptr && out.vertexStreamCount < static_cast<uint32_t>(kMaxVertexStreams))
    {
        if (MeshVertexFormat* normals = GetAppendedNormalStreamFormat())
        {
            out.AppendStream(record.appendedNormalStream, own->vertexStreams[0].stride);
            // Normals are added to the request even if the caller did not ask for them, so that
            // the declaration covers the appended stream.
            requested |= kShaderChannelMaskNormal;
            available |= kShaderChannelMaskNormal;
            extra = normals;
        }
    }
    if (!keepExisting)
    {
        // This has to follow every append, because both calls below depend on the masks and extra
        // format collected above.
        if (GfxDevice* device = GetGfxDevice())
            AddDefaultVertexStream(*device, out, record.meshData->GetVertexCount(), requested, available);
        out.vertexDeclaration = own->vertexFormat->GetVertexDeclaration(requested, extra, false);
    }
    return out.indexBuffer != nullptr || out.vertexStreamCount != 0;
}

bool Mesh::GetSubMeshDrawInfo(const MeshRenderData& record, ShaderChannelMask requested, int subMeshIndex, MeshDrawBuffers& buffers,
    SubMeshDrawInfo& info, bool keepExisting)
{
    if (!GetMeshVertexStreams(record, requested, buffers, keepExisting, false))
        return false;
    const dynamic_array<SubMesh>& subMeshes = record.meshData->m_SubMeshes;
    // Must precede the clamp below, since size() - 1 on an empty list would wrap around.
    if (subMeshes.empty())
        return false;
    // An index past the end (or negative, read unsigned) draws the last submesh.
    uint32_t index = static_cast<uint32_t>(subMeshIndex);
    // With three submeshes, 7 becomes 2, and so does -1, which reads as 4294967295.
    if (index >= subMeshes.size())
        index = static_cast<uint32_t>(subMeshes.size() - 1);
    info = SubMeshDrawInfo();
    GfxDevice* device = GetGfxDevice();
    // Without a device the stages count as unbound.
    const bool stagesBound = device != nullptr && (device->IsShaderActive(4) || device->IsShaderActive(5));
    info.range = SubMeshDrawRange(subMeshes[index], stagesBound);
    return true;
}
