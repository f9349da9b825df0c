// A sprite drawn on Mesa: a sprite tagged "ui" loaded from a serialized file waits for its atlas, the atlas is registered and the sprite binds to the atlas page; its render data is
// prepared and uploaded, then copied through the batch transformation (constant colour, uv) into
// a dynamic vertex buffer chunk and drawn with the page texture into a 64 x 64 target, against a
// golden picture. Its own device buffers hold the mesh the upload named.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteAtlas.h"
#include "Runtime/2D/Common/SpriteAtlasManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Runtime/Graphics/TextureFileWriter.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using namespace RendererGLESTesting;

class SpriteGLESMesa : public RendererGLESMesa
{
protected:
    void StartRenderers() override
    {
        m_HadManager = GetSpriteAtlasManager() != nullptr;
        DestroySpriteAtlasManager();
        CreateSpriteAtlasManager();
    }
    void StopRenderers() override
    {
        DestroySpriteAtlasManager();
        if (m_HadManager)
            CreateSpriteAtlasManager();
    }
    void TearDown() override
    {
        RendererGLESMesa::TearDown();
        m_Files.reset();
        if (m_MadeFileSystem)
            DestroyFileSystem();
        std::error_code error;
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder, error);
    }
    // A serialized file holding the object at path id 1; the object loaded from it.
    template<class T>
    T* LoadThroughFile(T& object)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "spriteXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        const std::string path = m_Folder + "/sprites.assets";
        {
            const std::vector<uint8_t> file = TextureFileWriter::Write(object);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        if (GetFileSystemPtr() == nullptr)
        {
            CreateFileSystem();
            m_MadeFileSystem = true;
        }
        // The shaders' loader may have made the process's manager already: its identifiers are taken.
        PersistentManager* manager = GetPersistentManagerPtr();
        if (manager == nullptr)
        {
            m_Files = std::make_unique<PathNamePersistentManager>(kMemManager);
            manager = m_Files.get();
        }
        const int32_t id = manager->PathAndPathIDToInstanceID(core::string(path.c_str()), 1);
        Object* raw = Object::IDToPointer(id);
        T* loaded = raw != nullptr && raw->IsDerivedFrom(object.GetType()) ? static_cast<T*>(raw) : nullptr;
        if (loaded != nullptr)
            Own(loaded);
        return loaded;
    }
    bool m_HadManager = false;
    std::unique_ptr<PathNamePersistentManager> m_Files;
    std::string m_Folder;
    bool m_MadeFileSystem = false;

    template<class T>
    T* Produce(const TypeRecord& type)
    {
        return Own(static_cast<T*>(Object::Produce(&type, &type, 0, kMemManager, kCreateObjectDefault)));
    }
};

TEST_F(SpriteGLESMesa, ABoundSpriteDrawsItsAtlasPageThroughTheDynamicBuffer)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Texture2D* page = MakeTexture();
    Material* material = MakeMaterial(*page);

    // A sprite of its own: a quad 1.2 by 0.9 units, tagged "ui", under a packing key.
    SpriteRenderDataKey key;
    key.first.data[1] = 0xC0FFEE;
    key.second = 42;
    Sprite* authored = Produce<Sprite>(ClassType::Sprite);
    authored->SetName("hero");
    authored->SetRect(Rectf{0, 0, 120, 90});
    authored->SetPivot(Vector2f(0.5f, 0.5f));
    dynamic_array<core::string> tags;
    tags.push_back(core::string("ui"));
    authored->SetAtlasTags(tags);
    authored->SetRenderDataKey(key);
    {
        SharedMeshData* mesh = authored->GetRenderData().AcquireUniqueSharedMeshData();
        mesh->m_VertexData.Resize(4, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        const Vector3f positions[4] = {{-0.6f, -0.45f, 0}, {0.6f, -0.45f, 0}, {0.6f, 0.45f, 0}, {-0.6f, 0.45f, 0}};
        StrideIterator<Vector3f> p = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        for (int i = 0; i < 4; ++i)
            p[i] = positions[i];
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->m_IndexBuffer.resize_uninitialized(sizeof(indices));
        std::memcpy(mesh->m_IndexBuffer.data(), indices, sizeof(indices));
        SubMesh sub;
        sub.indexCount = 6;
        sub.vertexCount = 4;
        mesh->m_SubMeshes.push_back(sub);
        mesh->Release();
    }
    Sprite* sprite = LoadThroughFile(*authored);
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->GetName(), "hero");
    EXPECT_NE(sprite->GetRuntimeID(), 0u) << "woken after loading";
    SpriteAtlasManager& manager = *GetSpriteAtlasManager();
    ASSERT_NE(manager.GetWaitingSprites(core::string("ui")), nullptr);
    EXPECT_FALSE(sprite->PrepareRenderData(true)); // no texture yet

    // The atlas places the sprite on the 2 x 2 page: texel = position x 1.5 + 1 (x), x 2 + 1 (y).
    SpriteAtlas* atlas = Produce<SpriteAtlas>(ClassType::SpriteAtlas);
    atlas->SetTag("ui");
    SpriteAtlasData data;
    data.texture = PPtr<Texture2D>(page);
    data.textureRect = Rectf{0, 0, 2, 2};
    data.uvTransform = Vector4f(1.5f, 1.0f, 2.0f, 1.0f);
    data.downscaleMultiplier = 1.0f;
    data.settingsRaw = 3; // packed, rectangle packing
    atlas->AddRenderData(key, data);
    manager.Register(atlas->GetInstanceID());
    EXPECT_EQ(sprite->GetSpriteAtlas().GetInstanceID(), atlas->GetInstanceID());
    ASSERT_TRUE(sprite->PrepareRenderData(true));
    ASSERT_TRUE(sprite->IsRenderDataReady());
    MeshBuffers* buffers = sprite->GetRenderData().GetMeshBuffers();
    ASSERT_NE(buffers->vertexStreams[0].buffer, nullptr);
    EXPECT_EQ(buffers->vertexStreams[0].buffer->GetDesc().size, 80u);
    ASSERT_NE(buffers->indexBuffer, nullptr);

    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(kTargetSize);
    target->SetHeight(kTargetSize);
    ASSERT_TRUE(target->Create());

    // The copy's layout: position, colour, uv0 in the default formats (24 bytes).
    VertexData layout(kMemTempAlloc);
    layout.ComputeLayout(4, kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0, 0, kDefaultVertexStreamsLayout,
        kDefaultChannelFormats);
    ASSERT_EQ(layout.GetStream(0).stride, 24u);
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout.GetChannels());

    device->BeginFrame();
    const std::vector<uint8_t> drawn = Render(*target, *material, [&](int32_t channels) {
        const SharedMeshData& mesh = *sprite->GetRenderData().GetSharedMeshData();
        DynamicVBO& vbo = device->GetDynamicVBO();
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunkDefaultMode(24, 4, 6, kPrimitiveTriangles, chunk));
        const uint8_t* vertices = mesh.m_VertexData.GetDataPtr();
        BatchTransformSource source;
        source.vertices = vertices;
        source.count = 4;
        source.stride = mesh.m_VertexData.GetStream(0).stride;
        source.extra = vertices + mesh.m_VertexData.GetChannel(kShaderChannelTexCoord0).offset;
        source.extraSize = 8;
        source.extraStride = source.stride;
        const uint64_t white = uint64_t(0xFFFFFFFFu) << 32;
        EXPECT_EQ(SelectBatchTransformPath(source, kBatchWriteColor | kBatchSuppliedBackFacing), kBatchPathSprite);
        TransformBatchVertices(chunk.vertexPointer, MathConstants::Identity4x4(), source, white | kBatchWriteColor | kBatchSuppliedBackFacing);
        std::memcpy(chunk.indexPointer, mesh.m_IndexBuffer.data(), 12);
        vbo.ReleaseChunk(chunk, 4, 6);
        device->SetWorldMatrix(MathConstants::Identity4x4());
        vbo.DrawChunk(chunk, uint32_t(channels), format->GetAvailableChannels(), format->GetVertexDeclaration(uint32_t(channels), nullptr, false),
            nullptr, 0);
    });
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("sprite", __FILE__, __LINE__));

    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Meshes"), "sprite_atlas_page", kTargetSize, kTargetSize, drawn.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    // Closer than the shared rendering tolerance: every channel within 1.
    int width = 0, height = 0;
    std::vector<uint8_t> expected;
    if (GoldenImage::ReadPNG(TestSupport::SourcePath("Tests/Golden/Meshes/sprite_atlas_page.png"), width, height, expected) &&
        width == kTargetSize && height == kTargetSize)
        EXPECT_LE(GoldenImage::Measure(drawn.data(), expected.data(), size_t(kTargetSize) * kTargetSize).worst, 1);
    // The corner is the clear colour; the sprite covers the centre with the page's texels.
    EXPECT_EQ(drawn[0], 26);
    const uint8_t* centre = &drawn[(size_t(kTargetSize / 2) * kTargetSize + kTargetSize / 2) * 4];
    EXPECT_GT(int(centre[0]) + int(centre[1]) + int(centre[2]), 100);
}
} // namespace
