/*
 * Answers draw queries from a mesh's shared rendering data: which range to draw and which vertex
 * stream to bind.
 */
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"

bool GetSubMeshDrawInfo(const MeshRenderingData& mesh, int subMeshIndex, SubMeshDrawInfo& out)
{
    if (mesh.subMeshes.empty())
        return false;
    // With three sub-meshes, -1 gives sub-mesh 0 and 7 gives sub-mesh 2.
    size_t index = subMeshIndex < 0 ? 0 : static_cast<size_t>(subMeshIndex);
    if (index >= mesh.subMeshes.size())
        index = mesh.subMeshes.size() - 1;
    out = mesh.subMeshes[index];
    return true;
}

bool GetMeshVertexStreams(const MeshRenderingData& mesh, uint32_t, VertexStreamSource* streams, int& streamCount)
{
    streamCount = 0;
    if (mesh.vertexBuffer == nullptr)
        return false;
    streams[0].buffer = mesh.vertexBuffer;
    streams[0].stride = mesh.batchLayout.stride;
    streamCount = 1;
    return true;
}
