/*
 * Builds, copies and index-reads the geometry record that meshes share; the copying constructor
 * gives an owner the private record it needs before a change.
 */
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

#include <cstring>

SharedMeshData::SharedMeshData(MemLabelId label)
    : ThreadSharedObject(label)
    , m_VertexData(label)
    , m_IndexBuffer(kMemVertexData)
    , m_SubMeshes(label)
    , m_BindPose(kMemVertexData)
    , m_Skin(kMemVertexData)
    , m_Skin2(kMemVertexData)
    , m_Skin1(kMemVertexData)
{
}

// The index format travels with the bytes: the same 12 bytes are six 16-bit or three 32-bit
// indices.
SharedMeshData::SharedMeshData(const SharedMeshData& source, MemLabelId label)
    : ThreadSharedObject(label)
    , m_VertexData(source.m_VertexData, source.m_VertexData.GetChannelMask(), source.m_VertexData.GetMemoryLabel())
    , m_IndexBuffer(source.m_IndexBuffer, kMemVertexData)
    , m_SubMeshes(source.m_SubMeshes, label)
    , m_BindPose(source.m_BindPose, kMemVertexData)
    , m_Skin(source.m_Skin, kMemVertexData)
    , m_Skin2(source.m_Skin2, kMemVertexData)
    , m_Skin1(source.m_Skin1, kMemVertexData)
    , m_IndexFormat(source.m_IndexFormat)
{
}

SharedMeshData::~SharedMeshData() = default;

uint32_t SharedMeshData::GetIndex(size_t i) const
{
    if (m_IndexFormat == kMeshIndexFormat32)
    {
        // memcpy reads the integer out of a byte array without alignment or aliasing demands;
        // index 3 starts at byte 12 here, at byte 6 below.
        uint32_t value;
        std::memcpy(&value, m_IndexBuffer.data() + i * 4, 4);
        return value;
    }
    uint16_t value;
    std::memcpy(&value, m_IndexBuffer.data() + i * 2, 2);
    return value;
}
