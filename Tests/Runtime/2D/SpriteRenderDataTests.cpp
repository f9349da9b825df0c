// Sprite render data: texture coordinates from positions (rotations, downscale, uv transform,
// missing or empty textures), the upload's buffers, sharing of both records with holders, and
// the old stored form.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Runtime/2D/SpriteTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace
{
using SpriteRenderDataTest = SpriteTest;

// Covers the path through the sprite's own record. A position maps to x * uvTransform.x +
// uvTransform.y and y * uvTransform.z + uvTransform.w in texels, is mirrored within the packed
// rectangle if the rotation asks for it, divided by the texture size and multiplied by the
// downscale. In the scale case, x = 10 gives 10 * 2 + 8 = 28 and y = 4 gives 4 * 4 + 0 = 16.
TEST_F(SpriteRenderDataTest, TexCoordTable)
{
    struct Case
    {
        const char* what;
        uint32_t rotation;
        float downscale;
        Vector4f uvTransform;
        Rectf textureRect;
        Vector3f position;
        // Worked for the left edge with u flipped: x = 0 lands on texel 100, the rectangle runs
        // from 100 to 132, so the mirrored texel is 132. The right edge, x = 32, lands on 132 and
        // comes back to 100.
        Vector2f expected;
    };
    // 256 x 128 texture; rect width 0 so the packed rectangle's left edge is uvTransform.y.
    const Case cases[] = {
        {"identity", 0, 1.0f, {1, 0, 1, 0}, {0, 0, 32, 16}, {64, 32, 0}, {0.25f, 0.25f}},
        {"flip u, left edge", 1, 1.0f, {1, 100, 1, 0}, {0, 0, 32, 16}, {0, 0, 0}, {132.0f / 256, 0.0f}},
        {"flip u, right edge", 1, 1.0f, {1, 100, 1, 0}, {0, 0, 32, 16}, {32, 0, 0}, {100.0f / 256, 0.0f}},
        {"flip v", 2, 1.0f, {1, 0, 1, 0}, {0, 0, 32, 16}, {0, 0, 0}, {0.0f, 16.0f / 128}},
        {"flip both", 3, 1.0f, {1, 0, 1, 0}, {0, 0, 32, 16}, {32, 16, 0}, {0.0f, 0.0f}},
        {"downscale after flips", 3, 0.5f, {1, 0, 1, 0}, {0, 0, 32, 16}, {0, 0, 0}, {16.0f / 256, 8.0f / 128}},
        {"uv transform scale", 0, 1.0f, {2, 8, 4, 0}, {0, 0, 32, 16}, {10, 4, 0}, {28.0f / 256, 16.0f / 128}},
    };
    Texture2D* texture = Make(256, 128);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Sprite* sprite = MakeSprite();
        SpriteRenderData& rd = sprite->GetRenderData();
        // The four corners share one position, so looking at vertex 0 is enough.
        FillQuad(rd, {c.position, c.position, c.position, c.position});
        rd.texture = PPtr<Texture2D>(texture);
        // The rotation starts at bit 2 of the settings: rotation 3 is stored as 12.
        rd.settingsRaw = c.rotation << 2;
        rd.downscaleMultiplier = c.downscale;
        rd.uvTransform = c.uvTransform;
        rd.textureRect = c.textureRect;
        // Not forced: the work is done because the freshly filled mesh is still marked dirty.
        rd.RegenerateTexCoords(false, Vector2f(0, 0), Rectf{0, 0, 0, 0});
        EXPECT_FALSE(rd.IsMeshDirty());
        // The coordinates are now current on the CPU side, but the GPU buffers do not have them
        // yet, so the upload flag has to outlive the mesh flag.
        EXPECT_TRUE(rd.IsUploadDirty());
        EXPECT_FLOAT_EQ(UV(rd, 0).x, c.expected.x);
        EXPECT_FLOAT_EQ(UV(rd, 0).y, c.expected.y);
    }
}

// Vectorised pairs and the scalar tail give the written formula's bits for every rotation.
TEST_F(SpriteRenderDataTest, TexCoordsMatchTheFormulaBitForBit)
{
    // Seven is odd on purpose of coverage: three pairs leave one vertex for the scalar tail. The
    // values include negative coordinates and fractions that floats cannot hold exactly.
    std::vector<Vector3f> positions;
    for (int i = 0; i < 7; ++i)
        positions.push_back(Vector3f(3.7f * i - 5.1f, 1.3f - 0.77f * i * i, 0));
    std::vector<Vector2f> out(positions.size());
    const Vector4f t(1.3f, 7.1f, 0.9f, -2.3f);
    const Rectf textureRect{4, 5, 33, 17};
    for (uint32_t rotation = 0; rotation < 4; ++rotation)
    {
        // Strides of 8 and 12 bytes describe tightly packed Vector2f and Vector3f arrays; the
        // second iterator marks the end of the output.
        GenerateSpriteTexCoords(StrideIterator<Vector2f>{out.data(), 8}, StrideIterator<Vector2f>{out.data() + out.size(), 8},
            StrideIterator<Vector3f>{positions.data(), 12}, 256.0f, 128.0f, Vector2f(0.5f, 0.25f), Rectf{0, 0, 40, 20}, t, textureRect, 0.75f,
            Vector2f(1, 2), rotation);
        // Right and top edges of the packed rectangle in texels: R is 1 + (33 + (7.1 - 20)) = 21.1
        // and T is 2 + (17 + (-2.3 - 5)) = 11.7. The brackets matter, because adding in another
        // order can change the last bits of a float.
        const float R = 1.0f + (33.0f + (t.y - 40.0f * 0.5f));
        const float T = 2.0f + (17.0f + (t.w - 20.0f * 0.25f));
        for (size_t i = 0; i < positions.size(); ++i)
        {
            float u = (positions[i].x * t.x + t.y) / 256.0f;
            float v = (positions[i].y * t.z + t.w) / 128.0f;
            // Rotation 1 mirrors u, 2 mirrors v and 3 both. The mirror is left edge plus distance
            // to the right edge: texel -11.9 becomes 21.1 and the reverse.
            if (rotation == 1 || rotation == 3)
                u = (R - 33.0f) / 256.0f + (R / 256.0f - u);
            if (rotation == 2 || rotation == 3)
                v = (T - 17.0f) / 128.0f + (T / 128.0f - v);
            // An exact comparison, unlike the table test above, so the order of operations counts
            // too: the downscale multiplies last, after division and mirroring.
            EXPECT_EQ(out[i].x, u * 0.75f) << rotation << " " << i;
            EXPECT_EQ(out[i].y, v * 0.75f) << rotation << " " << i;
        }
    }
}

TEST_F(SpriteRenderDataTest, UnknownRotationKeepsCoordinatesAndMissingTextureKeepsFlags)
{
    Texture2D* texture = Make(256, 128);
    Sprite* sprite = MakeSprite();
    SpriteRenderData& rd = sprite->GetRenderData();
    // Vertex 0 at (64, 32) gives 0.25 on the 256 x 128 texture used further down; the other
    // corners are not looked at.
    FillQuad(rd, {{64, 32, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    // No texture, then a texture of no size: nothing computed, both flags stay set.
    rd.RegenerateTexCoords(true, Vector2f(0, 0), Rectf{0, 0, 0, 0});
    EXPECT_TRUE(rd.IsMeshDirty());
    // A texture that exists but has no size would make the formula divide by zero, so it is
    // treated like a missing one, even when the call is forced.
    rd.texture = PPtr<Texture2D>(Make());
    rd.RegenerateTexCoords(true, Vector2f(0, 0), Rectf{0, 0, 0, 0});
    EXPECT_TRUE(rd.IsMeshDirty());
    EXPECT_TRUE(rd.IsUploadDirty());
    EXPECT_FALSE(sprite->PrepareRenderData(true));

    rd.texture = PPtr<Texture2D>(texture);
    rd.RegenerateTexCoords(false, Vector2f(0, 0), Rectf{0, 0, 0, 0});
    ASSERT_FLOAT_EQ(UV(rd, 0).x, 0.25f);
    // Rotation 4 lies outside the known range of 0 to 3. The doubled transform would move u to 64
    // * 2 / 256 = 0.5, so a value of 0.25 shows that nothing was written.
    rd.settingsRaw = 4u << 2;
    rd.uvTransform = Vector4f(2, 0, 2, 0);
    // Needed because the previous call left the mesh clean, and an unforced call on a clean mesh
    // returns before it looks at the rotation.
    rd.SetDirty();
    rd.RegenerateTexCoords(false, Vector2f(0, 0), Rectf{0, 0, 0, 0});
    EXPECT_FLOAT_EQ(UV(rd, 0).x, 0.25f); // stale
    // The flag is cleared although no coordinate changed, so an unknown rotation is not tried
    // again on each call.
    EXPECT_FALSE(rd.IsMeshDirty());
    // Clean and not forced: nothing is recomputed.
    rd.settingsRaw = 0;
    rd.RegenerateTexCoords(false, Vector2f(0, 0), Rectf{0, 0, 0, 0});
    EXPECT_FLOAT_EQ(UV(rd, 0).x, 0.25f);
}

TEST_F(SpriteRenderDataTest, UploadCreatesNamedBuffersOnceAndReleaseWaitsForHolders)
{
    Sprite* sprite = MakeSprite();
    SpriteRenderData& rd = sprite->GetRenderData();
    FillQuad(rd, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // 12 bytes of position plus 8 of uv. Four vertices make the 80 bytes expected of the vertex
    // buffer, and six 16-bit indices the 12 of the index buffer.
    ASSERT_EQ(rd.GetSharedMeshData()->m_VertexData.GetStream(0).stride, 20u);
    rd.UploadToGPU();
    EXPECT_FALSE(rd.IsUploadDirty());
    MeshBuffers* buffers = rd.GetMeshBuffers();
    ASSERT_NE(buffers->vertexStreams[0].buffer, nullptr);
    ASSERT_NE(buffers->indexBuffer, nullptr);
    EXPECT_EQ(buffers->vertexStreams[0].buffer->GetDesc().size, 80u);
    EXPECT_EQ(buffers->vertexStreams[0].stride, 20u);
    EXPECT_EQ(buffers->indexBuffer->GetDesc().size, 12u);
    EXPECT_EQ(namingDevice.names[buffers->vertexStreams[0].buffer], "Sprite-Mesh-VB");
    EXPECT_EQ(namingDevice.names[buffers->indexBuffer], "Sprite-Mesh-IB");
    EXPECT_EQ(buffers->vertexStreams[1].buffer, nullptr);
    EXPECT_NE(buffers->vertexFormat, nullptr);

    // The second upload finds the flag clear, so the number of buffer creations must not move.
    const size_t created = namingDevice.Count(kGfxSlotCreateBuffer);
    rd.UploadToGPU();
    EXPECT_EQ(namingDevice.Count(kGfxSlotCreateBuffer), created);

    // A render node holds both records while the owner lets go.
    buffers->AddRef();
    // Comes with a reference that this test has to give back, as does the AddRef above.
    SharedMeshData* mesh = rd.AcquireSharedMeshData();
    // Lets go of both records and also destroys the GPU buffers inside the shared one: the holder
    // keeps the MeshBuffers object but finds null pointers in it. The mesh data is left whole,
    // with its 4 vertices.
    rd.Release();
    EXPECT_EQ(rd.GetSharedMeshData(), nullptr);
    EXPECT_EQ(rd.GetMeshBuffers(), nullptr);
    EXPECT_EQ(buffers->indexBuffer, nullptr);
    EXPECT_EQ(buffers->vertexStreams[0].buffer, nullptr);
    // The one reference left on each record is the test's own, which the two calls to Release
    // below return.
    EXPECT_EQ(buffers->GetRefCount(), 1);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    buffers->Release();
    mesh->Release();
    rd.Release(); // again: harmless
}

TEST_F(SpriteRenderDataTest, WritesGoToPrivateCopiesWhileRecordsAreShared)
{
    Texture2D* texture = Make(64, 64);
    Sprite* sprite = MakeSprite();
    SpriteRenderData& rd = sprite->GetRenderData();
    FillQuad(rd, {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}});
    rd.texture = PPtr<Texture2D>(texture);
    rd.UploadToGPU();
    // With a second reference on both records, the render data may no longer write to them in
    // place. Each later write has to move to a copy of its own.
    SharedMeshData* held = rd.AcquireSharedMeshData();
    MeshBuffers* heldBuffers = rd.GetMeshBuffers();
    heldBuffers->AddRef();
    GfxBuffer* heldVB = heldBuffers->vertexStreams[0].buffer;

    // Forced because the upload does not mark the mesh for new coordinates. Vertex 1 at x = 64
    // becomes 64 / 64 = 1 in the private copy, while the held record keeps its old 0.
    rd.RegenerateTexCoords(true, Vector2f(0, 0), Rectf{0, 0, 0, 0});
    EXPECT_NE(rd.GetSharedMeshData(), held);
    EXPECT_FLOAT_EQ(UV(rd, 1).x, 1.0f);
    EXPECT_FLOAT_EQ(held->m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0)[1].x, 0.0f);

    // The regeneration left the upload flag set. As the old buffers have another holder, a new
    // record is made and the old vertex buffer is not touched.
    rd.UploadToGPU();
    EXPECT_NE(rd.GetMeshBuffers(), heldBuffers);
    EXPECT_EQ(heldBuffers->vertexStreams[0].buffer, heldVB); // left to its holder
    EXPECT_NE(rd.GetMeshBuffers()->vertexStreams[0].buffer, nullptr);

    // Both flags are set again, so the next use rebuilds coordinates and buffers. This acts on the
    // private record; the held one is not involved.
    rd.ReleaseGPUBuffers();
    EXPECT_TRUE(rd.IsMeshDirty());
    EXPECT_TRUE(rd.IsUploadDirty());
    EXPECT_EQ(rd.GetMeshBuffers()->vertexStreams[0].buffer, nullptr);
    // Buffers first, while the reference still keeps the record alive; after Release it may be
    // gone.
    heldBuffers->ReleaseBuffers();
    heldBuffers->Release();
    held->Release();
}

// The stored form before the vertex data record: vertices with uv, 16-bit indices.
struct OldRenderData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    struct Vertex
    {
        Vector3f pos;
        Vector2f uv;
        static const char* GetTypeString() { return "SpriteVertex"; }
        template<class T>
        void Transfer(T& transfer)
        {
            transfer.SetVersion(1);
            transfer.Transfer(pos, "pos");
            transfer.Transfer(uv, "uv");
        }
    };
    std::vector<Vertex> vertices;
    std::vector<UInt16> indices;
    Rectf textureRect{1, 2, 3, 4};
    Vector2f textureRectOffset{0, 0};
    Vector2f atlasRectOffset{-1, -1};
    UInt32 settingsRaw = 5;
    Vector4f uvTransform{1, 0, 1, 0};
    float downscaleMultiplier = 1.0f;
    // Carries the name of the current type, so the reader takes these bytes as an older form of
    // SpriteRenderData and not as a foreign type.
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(texture, "texture");
        transfer.Transfer(alphaTexture, "alphaTexture");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(atlasRectOffset, "atlasRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
        transfer.Transfer(uvTransform, "uvTransform");
        transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
    }
};

TEST_F(SpriteRenderDataTest, OldFormBecomesOneSubmeshWithPositionAndUV)
{
    OldRenderData old;
    // Each vertex is recognisable by its numbers: vertex 3 has y = 6 and vertex 2 has u = 0.5, the
    // two values checked after the read.
    for (int i = 0; i < 4; ++i)
        old.vertices.push_back({Vector3f(float(i), float(i * 2), 0.5f), Vector2f(0.25f * i, 0.125f * i)});
    old.indices = {0, 1, 2, 0, 2, 3};
    StoredObject stored = Store(old);

    SpriteRenderData rd;
    // The stored type tree goes in with the bytes; it tells the reader that they hold vertices
    // with uv and not the newer vertex data.
    CheckedRead(stored.tree, stored.bytes, rd);
    const SharedMeshData& mesh = *rd.GetSharedMeshData();
    ASSERT_EQ(mesh.m_SubMeshes.size(), 1u);
    const SubMesh& sub = mesh.m_SubMeshes[0];
    EXPECT_EQ(sub.firstByte, 0u);
    EXPECT_EQ(sub.indexCount, 6u);
    EXPECT_EQ(sub.topology, kPrimitiveTriangles);
    EXPECT_EQ(sub.baseVertex, 0u);
    EXPECT_EQ(sub.firstVertex, 0u);
    EXPECT_EQ(sub.vertexCount, 4u);
    // Exactly the two channels that the old vertices had, with no normal or colour added.
    EXPECT_EQ(mesh.m_VertexData.GetChannelMask(), kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0);
    EXPECT_EQ(mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex)[3].y, 6.0f);
    EXPECT_EQ(mesh.m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0)[2].x, 0.5f);
    EXPECT_EQ(mesh.GetIndexCount(), 6u);
    EXPECT_EQ(mesh.GetIndex(5), 3u);
    EXPECT_EQ(rd.settingsRaw, 5u);
    EXPECT_EQ(rd.textureRect.height, 4.0f);

    // No indices: the mesh stays as it was, silently.
    OldRenderData empty;
    // The vertices are present and just the index list is empty, so it is the missing indices that
    // stop the conversion.
    empty.vertices = old.vertices;
    StoredObject emptyStored = Store(empty);
    SpriteRenderData untouched;
    CheckedRead(emptyStored.tree, emptyStored.bytes, untouched);
    EXPECT_EQ(untouched.GetSharedMeshData()->GetVertexCount(), 0u);
    EXPECT_TRUE(untouched.GetSharedMeshData()->m_SubMeshes.empty());
}
} // namespace
