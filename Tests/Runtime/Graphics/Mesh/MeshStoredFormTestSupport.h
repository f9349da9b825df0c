/*
 * Makes test meshes in code and carries the state of one object through an in-memory binary
 * stream. The fixture sets up the class registry before a test, and MakeMesh notes the instance id
 * of what it produces, so that TearDown can delete the meshes while the registry still stands.
 * WriteObject returns the stored bytes as a flat vector, and ReadObject cuts such a vector into
 * blocks again and fills an object the caller already has. A round trip therefore needs a second
 * mesh from the fixture as its target.
 */
#pragma once
// What the stored-form and compressed-mesh tests share: a fixture with the class registry, meshes
// made in code, and a binary write and read of one mesh.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace MeshStoredFormTest
{
class MeshFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleaning up first makes the registration independent of whatever an earlier test left
        // behind.
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
    }
    void TearDown() override
    {
        // Ids are kept instead of pointers, so a mesh the test has already deleted is not found
        // and not deleted twice. The deletion has to come before the class registry is cleaned up.
        for (int32_t id : m_Owned)
            if (Object* o = GetInstanceIDMap()->Find(id))
                DeleteObjectInternal(o);
        CleanupObjectClass();
    }
    Mesh* MakeMesh(const char* name = "m")
    {
        Object* o = Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault);
        m_Owned.push_back(o->GetInstanceID());
        Mesh* mesh = static_cast<Mesh*>(o);
        mesh->SetName(name);
        return mesh;
    }
    // A quad of two triangles (16-bit indices).
    Mesh* MakeQuadLike(const char* name = "quad")
    {
        Mesh* mesh = MakeMesh(name);
        const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 4);
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        // An EXPECT is used because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(mesh->SetIndices(indices, 6, true, 0, kPrimitiveTriangles, 0));
        return mesh;
    }
    // A 4 x 4 grid of vertices with every channel the compressed form keeps, two bones and
    // 16-bit indices of 18 triangles.
    Mesh* MakeRichMesh(const char* name = "rich")
    {
        Mesh* mesh = MakeMesh(name);
        const uint32_t n = 16;
        mesh->ResizeVertices(n, kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 |
                                    kShaderChannelMaskTangent);
        VertexData& vertices = mesh->GetWritableSharedData().m_VertexData;
        for (uint32_t v = 0; v < n; ++v)
        {
            // Vertex 6 has x = 2 and y = 1, which puts it at (0.5, 0.5, 0.5).
            const float x = float(v % 4), y = float(v / 4);
            Vector3f& p = vertices.MakeStrideIterator<Vector3f>(kShaderChannelVertex)[v];
            p = Vector3f(x - 1.5f, y * 0.5f, 0.25f * x * y);
            float* normal = &vertices.MakeStrideIterator<float>(kShaderChannelNormal)[v];
            // The normals have unit length, as 0.8 squared plus 0.6 squared is 1. The x sign
            // follows v % 3 and the z sign v % 2, so vertices 0 to 3 already give the four sign
            // pairs.
            const float nz = v % 2 == 0 ? 0.6f : -0.6f;
            normal[0] = 0.8f * (v % 3 == 0 ? 1.0f : -1.0f), normal[1] = 0.0f, normal[2] = nz;
            float* tangent = &vertices.MakeStrideIterator<float>(kShaderChannelTangent)[v];
            tangent[0] = 0.0f, tangent[1] = 0.6f, tangent[2] = v % 2 == 0 ? -0.8f : 0.8f, tangent[3] = v % 3 == 0 ? 1.0f : -1.0f;
            float* uv = &vertices.MakeStrideIterator<float>(kShaderChannelTexCoord0)[v];
            uv[0] = x / 3.0f, uv[1] = y / 3.0f;
            uint8_t* color = &vertices.MakeStrideIterator<uint8_t>(kShaderChannelColor)[v];
            // With v at most 15 the first two bytes stay in range: 0 and 255 at vertex 0, 240 and
            // 15 at vertex 15.
            color[0] = uint8_t(v * 16), color[1] = uint8_t(255 - v * 16), color[2] = 128, color[3] = 255;
        }
        std::vector<uint16_t> indices;
        for (uint16_t r = 0; r < 3; ++r)
            for (uint16_t c = 0; c < 3; ++c)
            {
                // The lower corner of one grid cell: r = 1, c = 2 gives a = 6 and the triangles 6,
                // 7, 11 and 6, 11, 10. Nine cells make 54 indices.
                const uint16_t a = uint16_t(r * 4 + c);
                indices.insert(indices.end(), {a, uint16_t(a + 1), uint16_t(a + 5), a, uint16_t(a + 5), uint16_t(a + 4)});
            }
        EXPECT_TRUE(mesh->SetIndices(indices.data(), uint32_t(indices.size()), true, 0, kPrimitiveTriangles, 0));
        std::vector<BoneWeights4> skin(n);
        for (uint32_t v = 0; v < n; ++v)
            skin[v] = BoneWeights4{{0.75f, 0.25f, 0, 0}, {int32_t(v % 2), 1, 0, 0}};
        // Even vertices are split between bones 0 and 1; odd ones name bone 1 in both slots.
        mesh->SetBoneWeights(skin.data(), skin.size());
        Matrix4x4f poses[2];
        poses[0].SetIdentity();
        poses[1].SetIdentity();
        mesh->SetBindPoses(poses, 2);
        return mesh;
    }

    std::vector<int32_t> m_Owned;
};

inline std::vector<uint8_t> WriteObject(Object& object, TransferInstructionFlags flags = 0)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, flags);
    object.TransferWrite(write);
    write.CompleteWriting();
    // The length is taken after CompleteWriting, so the vector is sized for the finished stream.
    std::vector<uint8_t> bytes(memory.GetFileLength());
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
    reader.DirectRead(bytes.data(), 0, bytes.size());
    return bytes;
}

// Transfers the fields and does nothing more: no awake step runs here, so a test that depends on
// one has to call it.
inline void ReadObject(Object& object, const std::vector<uint8_t>& bytes, TransferInstructionFlags flags = 0)
{
    // The copy and the cacher are given the same block size, 256, and the two numbers have to
    // change together.
    BlockCopy copy(bytes, 256);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), 256);
    BinaryReadTransfer read;
    read.SetupRead(flags).InitRead(cacher, 0, bytes.size());
    object.TransferRead(read);
}
} // namespace MeshStoredFormTest
