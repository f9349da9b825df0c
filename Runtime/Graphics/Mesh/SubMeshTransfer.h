// The stored form of a submesh (version 2; version 1 had a strip flag where the topology is
// now) and of a box, shared by the mesh's stored form and the sprite mesh's.
#pragma once

#include <type_traits>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace MeshTransferDetail
{
constexpr int kSubMeshVersion = 2;

// The box as stored: centre, then half size.
struct StoredAABB
{
    AABB& box;
    static const char* GetTypeString() { return AABB::kTypeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(box.m_Center, "m_Center");
        transfer.Transfer(box.m_Extent, "m_Extent");
    }
};

template<class TransferFunction>
void TransferBox(TransferFunction& transfer, AABB& box, const char* name, TransferMetaFlags flags = kNoTransferMetaFlags)
{
    StoredAABB stored{box};
    transfer.Transfer(stored, name, flags);
}

} // namespace MeshTransferDetail

template<>
struct SerializeTraits<SubMesh>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    static constexpr size_t kMinimalByteSize = 48;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    static void Transfer(SubMesh& data, TransferFunction& transfer)
    {
        transfer.SetVersion(MeshTransferDetail::kSubMeshVersion);
        transfer.Transfer(data.firstByte, "firstByte");
        transfer.Transfer(data.indexCount, "indexCount");
        SInt32 topology = static_cast<SInt32>(data.topology);
        transfer.Transfer(topology, "topology");
        transfer.Transfer(data.baseVertex, "baseVertex");
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        MeshTransferDetail::TransferBox(transfer, data.localAABB, "localAABB");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        {
            // The first stored form had a strip flag where the topology is now.
            if (transfer.IsOldVersion(1))
            {
                UInt32 isTriStrip = 0;
                transfer.Transfer(isTriStrip, "isTriStrip");
                topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
            }
        }
        if constexpr (TransferFunction::IsReading())
            data.topology = static_cast<MeshTopology>(topology);
    }
};

