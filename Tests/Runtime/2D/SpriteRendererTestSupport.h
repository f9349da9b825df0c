/*
 * Builds the world a sprite renderer test runs in and hands back what happened as plain vectors.
 * SetUp swaps in the recording device and rebuilds the message handler, the Make helpers then
 * create textures, sprites and renderers, and a SpriteFlattenRun carries renderers through one
 * preparation pass. Batches land in the device's vectors and tiling messages in a global vector
 * that SetUp and TearDown both clear. The order of steps in those two matters, because the device,
 * the message identifier and the class state are shared by the whole process.
 */
#pragma once
// What the sprite renderer tests share: the renderer fixture's object model and scene with the
// real sprite renderer class initialised, a recording device that also keeps the dynamic
// batches it was asked for, textures and sprites made in code, and the tiling message captured
// by the recording component of the renderer's game object.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderNodes.h"
#include "Runtime/2D/Common/SpriteRenderer.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace SpriteRendererTesting
{
// The recording device with the totals of every dynamic batch begun.
class BatchRecordingDevice : public RecordingGfxDevice
{
public:
    struct Batch
    {
        uint32_t requested, kept, stride, vertices, indices;
    };
    void BeginDynamicBatching(uint32_t channelMask, uint32_t drawValue, uint32_t stride, void* declaration, uint32_t vertexCount,
        uint32_t indexCount, int topology) override
    {
        batches.push_back(Batch{channelMask, drawValue, stride, vertexCount, indexCount});
        RecordingGfxDevice::BeginDynamicBatching(channelMask, drawValue, stride, declaration, vertexCount, indexCount, topology);
    }
    // The neutral colour and flip a batched draw applies.
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override
    {
        // A missing property gives a negative index and adds nothing, so the two vectors can
        // differ in length and an entry's position need not match the number of the call.
        FastPropertyName color, flip;
        color.Init("_RendererColor");
        flip.Init("_Flip");
        const int c = sheet.FindVectorPropertyIndex(color);
        const int f = sheet.FindVectorPropertyIndex(flip);
        if (c >= 0)
            rendererColors.push_back(sheet.GetVector(c));
        if (f >= 0)
            flips.push_back(sheet.GetVector(f));
        RecordingGfxDevice::ApplyShaderProperties(sheet);
    }
    std::vector<Batch> batches;
    std::vector<Vector4f> rendererColors;
    std::vector<Vector4f> flips;
};

// Global because the callback is registered without user data and can't reach the fixture; inline
// so that each test file including the header shares the one vector.
inline std::vector<SpriteTilingProperty> g_TilingMessages;

// One flattening pass over the given renderers into a queue of their count.
struct SpriteFlattenRun
{
    // A run flattened on another thread takes its queue's pages under a label of no one thread.
    explicit SpriteFlattenRun(std::initializer_list<BaseRenderer*> renderers, MemLabelId label = kMemTempAlloc)
        : SpriteFlattenRun(std::vector<BaseRenderer*>(renderers), label)
    {
    }
    // The context keeps raw pointers into this object's own vectors and queue, so a run must stay
    // at its address once built. The vectors get their final size before their data pointers are
    // taken, as a later resize could move the storage.
    explicit SpriteFlattenRun(const std::vector<BaseRenderer*>& renderers, MemLabelId label = kMemTempAlloc) : queue(label)
    {
        count = static_cast<uint32_t>(renderers.size());
        entries.resize(count);
        visible.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            entries[i].renderer = renderers[i];
            visible[i] = static_cast<int32_t>(i);
        }
        queue.Reserve(count);
        queue.SetSize(count);
        context.nodes = queue.GetNodes();
        context.pageBuffer = &queue.GetLinearBuffer();
        context.sceneList = RendererCullData{entries.data(), nullptr, count};
        context.visibleIndices = visible.data();
        context.end = count;
        context.deferred = &deferred;
    }
    // Cuts the queue from one slot per renderer down to the nodes written: with four renderers and
    // a writeIndex of 2, slots 2 and 3 are dropped. This body runs before the queue member is
    // destroyed, so the queue's own cleanup doesn't meet unfilled slots.
    ~SpriteFlattenRun() { queue.SetSize(context.writeIndex); }
    RenderNodeQueue queue;
    std::vector<RendererSceneEntry> entries;
    std::vector<int32_t> visible;
    uint32_t count = 0;
    dynamic_array<RenderNodeDeferredItem> deferred{kMemTempAlloc};
    RenderNodePrepareContext context;
};

class SpriteRendererFixture : public RendererTest::RendererFixture
{
public:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // The registry may already exist in this process; only a fixture that made it takes it
        // down again.
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
        m_PreviousDevice = SetGfxDevice(&device);
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        // The message is a global that outlives the fixture, so its identifier is saved before the
        // handler is rebuilt and TearDown puts it back.
        m_SavedTilingID = kSpriteTilingPropertyChange.messageID;
        m_Registry.Add(&kSpriteTilingPropertyChange);
        handler.Initialize(&ClassType::Object, &m_Registry);
        handler.RegisterMessageCallback(&ClassType::MeshFilter, kSpriteTilingPropertyChange, &OnTiling, nullptr);
        Renderer::InitializeClass();
        SpriteRenderer::InitializeClass();
        // Resolving comes last, once the tiling callback is registered and both classes have been
        // initialised.
        handler.ResolveCallbacks();
        g_TilingMessages.clear();
    }
    void TearDown() override
    {
        SpriteRenderer::ReleaseGraphicsResources();
        // Objects are looked up by identifier, so one that a test has already destroyed is skipped
        // instead of deleted twice.
        for (int32_t id : m_Extra)
            if (Object* o = GetInstanceIDMap()->Find(id))
                DeleteObjectInternal(o);
        m_Extra.clear();
        RendererFixture::TearDown();
        SpriteRenderer::CleanupClass();
        kSpriteTilingPropertyChange.messageID = m_SavedTilingID;
        SetGfxDevice(m_PreviousDevice);
        g_TilingMessages.clear();
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }

    static void OnTiling(Object*, int, MessageData& data)
    {
        g_TilingMessages.push_back(*static_cast<const SpriteTilingProperty*>(data.pointerValue));
    }

    // T must be the class that type describes, because the cast is unchecked. The noted identifier
    // lets TearDown delete the object.
    template<class T>
    T* MakeAsset(const TypeRecord& type)
    {
        Object* o = Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault);
        m_Extra.push_back(o->GetInstanceID());
        return static_cast<T*>(o);
    }
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = MakeAsset<Texture2D>(ClassType::Texture2D);
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and can't be
        // used in a function that returns a pointer.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        return texture;
    }
    // A sprite of w x h pixels over its own texture, a quad mesh at its pivot.
    Sprite* MakeSpriteOf(int w, int h, const Vector2f& pivot = Vector2f(0.5f, 0.5f), float ppu = 100.0f, const Vector4f& border = {})
    {
        Sprite* sprite = MakeAsset<Sprite>(ClassType::Sprite);
        sprite->SetRect(Rectf{0, 0, float(w), float(h)});
        sprite->SetPivot(pivot);
        sprite->SetPixelsToUnits(ppu);
        sprite->SetBorder(border);
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture = PPtr<Texture2D>(MakeTexture(w, h));
        rd.textureRect = Rectf{0, 0, float(w), float(h)};
        // The transform turns a position back into a pixel: scale by ppu, then add the pivot in
        // pixels. For 200 x 100 pixels, pivot (0.25, 0.5) and ppu 100, x runs from -0.5 to 1.5;
        // -0.5 * 100 + 50 gives pixel 0 and 1.5 * 100 + 50 gives pixel 200.
        rd.uvTransform = Vector4f(ppu, pivot.x * w, ppu, pivot.y * h);
        const float x0 = -pivot.x * w / ppu, x1 = (1.0f - pivot.x) * w / ppu;
        const float y0 = -pivot.y * h / ppu, y1 = (1.0f - pivot.y) * h / ppu;
        FillMesh(rd, {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, {0, 1, 2, 0, 2, 3});
        sprite->AfterLoad(0);
        return sprite;
    }
    // Each sub-mesh covers the whole index and vertex range, so a count of 2 repeats the same
    // geometry. Texture coordinates get room in the vertex data but aren't written here.
    static void FillMesh(SpriteRenderData& rd, const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices, int subMeshes = 1)
    {
        SharedMeshData* mesh = rd.AcquireUniqueSharedMeshData();
        const ShaderChannelMask channels = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
        mesh->m_VertexData.Resize(uint32_t(positions.size()), channels, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        StrideIterator<Vector3f> p = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        for (size_t i = 0; i < positions.size(); ++i)
            p[i] = positions[i];
        mesh->m_IndexBuffer.resize_uninitialized(indices.size() * 2);
        std::memcpy(mesh->m_IndexBuffer.data(), indices.data(), indices.size() * 2);
        mesh->m_SubMeshes.clear();
        for (int s = 0; s < subMeshes; ++s)
        {
            SubMesh sub;
            sub.indexCount = uint32_t(indices.size());
            sub.vertexCount = uint32_t(positions.size());
            mesh->m_SubMeshes.push_back(sub);
        }
        // Gives back the reference AcquireUniqueSharedMeshData took; without this the counts that
        // tests compare would be one too high.
        mesh->Release();
        rd.SetDirty();
    }
    // A sprite renderer on a new game object with a recording component.
    SpriteRenderer* MakeSpriteRenderer(const char* name, Sprite* sprite = nullptr)
    {
        GameObject* go = MakeGameObject(name);
        AddRecording(*go, name);
        SpriteRenderer* renderer = Make<SpriteRenderer>(ClassType::SpriteRenderer);
        go->AddComponentInternal(renderer);
        renderer->Reset();
        renderer->SetMaterialCount(1);
        if (sprite != nullptr)
            renderer->SetSprite(sprite);
        return renderer;
    }

    BatchRecordingDevice device;

private:
    GfxDevice* m_PreviousDevice = nullptr;
    int32_t m_SavedTilingID = -1;
    bool m_MadeNames = false;
    std::vector<int32_t> m_Extra;
};
} // namespace SpriteRendererTesting
