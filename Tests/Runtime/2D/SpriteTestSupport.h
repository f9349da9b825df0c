/*
 * Builds sprites, atlases and quad meshes in code for the sprite tests and removes the objects
 * again after each test. SetUp runs the base fixture first and then makes the naming device
 * current, so what a test creates goes to that device. Objects made through MakeObject are
 * remembered by instance ID, and TearDown deletes them while the naming device is still current,
 * before the previous device and the base fixture go. FillQuad and UV are static helpers that work
 * on a render data's shared mesh.
 */
#pragma once
// What the sprite tests share: the texture fixture (every class registered, a recording device
// that also keeps buffer names) with sprites, atlases and a quad sprite mesh made in code.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteAtlas.h"
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"

// The recording device with the name each buffer was given.
class NamingRecordingDevice : public RecordingGfxDevice
{
public:
    // A second name for the same buffer replaces the first, so the map holds the latest one.
    void SetBufferName(GfxBuffer* buffer, const char* name) override { names[buffer] = name; }
    std::map<const GfxBuffer*, std::string> names;
};

class SpriteTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_Previous = SetGfxDevice(&namingDevice);
    }
    void TearDown() override
    {
        // Newest first, so an object goes before those made earlier that it may refer to. Looking
        // up by ID instead of keeping pointers lets a test destroy an object itself: the lookup
        // then finds nothing and the entry is skipped.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = GetInstanceIDMap()->Find(*it))
                DeleteObjectInternal(o);
        m_Objects.clear();
        SetGfxDevice(m_Previous);
        TextureTest::TearDown();
    }

    template<class T>
    T* MakeObject(const TypeRecord& type, const char* name)
    {
        T* object = RegisteredClassesScope::Produce<T>(type);
        object->SetName(name);
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    Sprite* MakeSprite(const char* name = "sprite") { return MakeObject<Sprite>(ClassType::Sprite, name); }
    SpriteAtlas* MakeAtlas(const char* tag, const char* name = "atlas")
    {
        SpriteAtlas* atlas = MakeObject<SpriteAtlas>(ClassType::SpriteAtlas, name);
        atlas->SetTag(tag);
        return atlas;
    }

    // Four vertices (position, uv0: stride 20 in one stream) at the given positions, six indices
    // and one submesh.
    static void FillQuad(SpriteRenderData& rd, const std::vector<Vector3f>& positions)
    {
        // This call hands over a reference, which the Release at the end gives back; the render
        // data keeps the mesh alive after that.
        SharedMeshData* mesh = rd.AcquireUniqueSharedMeshData();
        const ShaderChannelMask channels = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
        mesh->m_VertexData.Resize(uint32_t(positions.size()), channels, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        StrideIterator<Vector3f> p = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        // Positions are the one channel written here; a test that needs particular uv0 values has
        // to set them.
        for (size_t i = 0; i < positions.size(); ++i)
            p[i] = positions[i];
        // The triangles 0-1-2 and 0-2-3 name vertices up to 3, so callers must pass at least four
        // positions. The index buffer is sized in bytes: six 16-bit indices take 12.
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        mesh->m_IndexBuffer.resize_uninitialized(sizeof(indices));
        std::memcpy(mesh->m_IndexBuffer.data(), indices, sizeof(indices));
        SubMesh sub;
        sub.indexCount = 6;
        sub.vertexCount = uint32_t(positions.size());
        mesh->m_SubMeshes.clear();
        mesh->m_SubMeshes.push_back(sub);
        mesh->Release();
    }
    static Vector2f UV(const SpriteRenderData& rd, size_t i)
    {
        return rd.GetSharedMeshData()->m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0)[i];
    }

    NamingRecordingDevice namingDevice;

private:
    GfxDevice* m_Previous = nullptr;
    std::vector<int32_t> m_Objects;
};
