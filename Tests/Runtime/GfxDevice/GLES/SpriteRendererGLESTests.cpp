// Sprite renderers drawn on Mesa: a scene of 50 small sprite renderers (colours, flips, simple,
// sliced and tiled modes, three mask interactions over a mask written by a stencil pass) is
// written to a serialized file with its sprite and texture, loaded as a scene load reads it,
// flattened into sprite nodes and drawn through DrawSpriteRenderNodes into a 128 x 128 target:
// once with dynamic batching and once with every node drawn alone, byte for byte the same, and
// against a golden picture (every channel within 1).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderNodes.h"
#include "Runtime/2D/Common/SpriteRenderer.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace SpriteRendererGLESDetail
{
using namespace RendererGLESTesting;
// Side of the square target in pixels. Clip space is 2 wide, so one clip unit is 64 pixels: a grid
// cell of 0.1875 by 0.375 covers exactly 12 by 24 pixels.
constexpr int kSize = 128;

// Instance ids of the stored objects to their path ids in the one file.
class SceneFileReferences final : public IPersistentIdentifierConverter
{
public:
    // Must hold an entry for every stored object before the first one is written, because a game
    // object refers to components that come later in the file.
    std::map<int32_t, int64_t> pathIDs;
    void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        // An id that is not in the map, such as that of an empty material slot, is written as path
        // id 0. File index 0 goes with every reference, since all targets lie in the one file.
        auto found = pathIDs.find(instanceID);
        identifier.localSerializedFileIndex = 0;
        identifier.localIdentifierInFile = found != pathIDs.end() ? found->second : 0;
    }
    // Needed only to complete the interface: this converter is installed while objects are written
    // and replaced before anything is loaded.
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier&) override { return 0; }
};

// One pass: the vertex colour times _MainTex.
ShaderAssetWriter::Bytes SpriteShaderBytes()
{
    namespace A = ShaderAssetWriter;
    namespace W = SubProgramEntryWriter;
    // Both entries carry the same program type, but only this one is given GLSL text; the fragment
    // entry is left with its type alone.
    W::Entry vertex;
    vertex.programType = static_cast<uint32_t>(kES2ProgramType);
    vertex.code = GfxDeviceGLESTesting::ReadGLESTestText("VertexColorTexture100.glsl");
    W::Entry fragment;
    fragment.programType = static_cast<uint32_t>(kES2ProgramType);
    A::StoredShader stored;
    stored.assetName = "SpriteDefault";
    stored.form = A::MakeForm("Tests/SpriteDefault", {A::MakeSubShader({A::MakePass("SPRITE", {A::Variant{kES2ProgramType, 0, 1}})})});
    // The texture has to be listed among the shader's properties as well as being sampled in the
    // GLSL text, under the same name.
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    stored.form.m_PropInfo.m_Props.push_back(texture);
    stored.table = A::MakeTable({A::Slice{5, W::WriteProgramData({W::Write(vertex), W::Write(fragment)})}});
    return A::Write(stored);
}

// Fixture for sprite renderers. It sets up and takes down the renderer class through the base
// fixture's hooks, builds the texture and sprite that go into the file, and reads the target back
// for comparison.
class SpriteRendererGLESMesa : public RendererGLESMesa
{
protected:
    void StartRenderers() override { SpriteRenderer::InitializeClass(); }
    void StopRenderers() override
    {
        // The graphics resources are released before the class state is cleaned up; keep this
        // order, the reverse of building up.
        SpriteRenderer::ReleaseGraphicsResources();
        SpriteRenderer::CleanupClass();
    }
    void TearDown() override
    {
        // The base fixture is torn down first and the file system last. It is destroyed only if
        // the test created it, so one that already existed stays for other tests.
        RendererGLESMesa::TearDown();
        if (m_MadeFileSystem)
            DestroyFileSystem();
    }

    // A 4 x 4 texture: a white frame one texel wide around a centre of four colours; point filtered.
    Texture2D* MakeFrameTexture()
    {
        Texture2D* texture =
            Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
        texture->SetName("frame");
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        std::vector<ColorRGBA32> texels(16, ColorRGBA32(255, 255, 255, 255));
        // Indices count four texels to a row, so 5 and 6 are the lower pair of the centre and 9
        // and 10 the upper pair. Four different colours make each flip visible: a horizontal flip
        // swaps 5 with 6, a vertical one swaps 5 with 9.
        texels[5] = ColorRGBA32(255, 64, 64, 255);
        texels[6] = ColorRGBA32(64, 255, 64, 255);
        texels[9] = ColorRGBA32(64, 64, 255, 255);
        texels[10] = ColorRGBA32(255, 255, 64, 255);
        texture->SetPixels32(0, texels.data(), 16);
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        return texture;
    }
    // The sprite over the whole texture: 1 x 1 unit, a one-texel border.
    Sprite* MakeFrameSprite(Texture2D& texture)
    {
        Sprite* sprite = Own(static_cast<Sprite*>(Object::Produce(&ClassType::Sprite, &ClassType::Sprite, 0, kMemManager, kCreateObjectDefault)));
        sprite->SetName("frame");
        sprite->SetRect(Rectf{0, 0, 4, 4});
        sprite->SetPivot(Vector2f(0.5f, 0.5f));
        // Four texels at 4 pixels to a unit give a sprite one unit wide, which has to agree with
        // the quad from -0.5 to 0.5 written below.
        sprite->SetPixelsToUnits(4.0f);
        sprite->SetBorder(Vector4f(1, 1, 1, 1));
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture = PPtr<Texture2D>(&texture);
        rd.textureRect = Rectf{0, 0, 4, 4};
        // Scale and offset for x, then for y, from position to texel: -0.5 x 4 + 2 = 0 and 0.5 x 4
        // + 2 = 4, so the quad spans the full texture.
        rd.uvTransform = Vector4f(4.0f, 2.0f, 4.0f, 2.0f);
        // The mesh data acquired here is given back by Release at the end of the function; the two
        // calls must stay paired.
        SharedMeshData* mesh = rd.AcquireUniqueSharedMeshData();
        mesh->m_VertexData.Resize(4, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        const Vector3f positions[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        StrideIterator<Vector3f> p = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        for (int i = 0; i < 4; ++i)
            p[i] = positions[i];
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        // The index buffer is sized in bytes, not in indices: six 16-bit indices take 12 bytes.
        mesh->m_IndexBuffer.resize_uninitialized(sizeof(indices));
        std::memcpy(mesh->m_IndexBuffer.data(), indices, sizeof(indices));
        SubMesh sub;
        sub.indexCount = 6;
        sub.vertexCount = 4;
        mesh->m_SubMeshes.push_back(sub);
        mesh->Release();
        return sprite;
    }

    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0);
        // The image only wraps the vector's memory, with rows of 512 bytes, so the readback writes
        // straight into the result. The target must still be the active one when this is called.
        ImageRef image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, RectInt{0, 0, kSize, kSize}, 0, 0));
        return pixels;
    }
    // Set only when the test had to create the file system; TearDown relies on it to leave a
    // borrowed one alone.
    bool m_MadeFileSystem = false;
};

// Where the 50 sprites go: a 10 x 5 grid of cells 3/16 wide and 3/8 high in clip space (exact in
// binary, so that the CPU's batch transformation and the device's matrix give the same edges).
struct Placement
{
    // Centre of the cell in clip space. The view and projection matrices are identity, so it
    // serves directly as the transform's position.
    float x, y;
    int mode;
    // 0 ignores the mask, 1 shows the sprite inside it and 2 outside it.
    int mask;
    bool flipX, flipY;
    ColorRGBAf color;
    // Size in units before the transform's scale. Simple sprites keep 1 x 1; the other modes are
    // stretched to 1.5 x 1.25, which differs from the sprite's own size and so exercises the
    // slicing and tiling.
    Vector2f size;
};

std::vector<Placement> ScenePlacements()
{
    const ColorRGBAf colors[5] = {{1, 1, 1, 1}, {1, 0.5f, 0.25f, 1}, {0.25f, 1, 0.5f, 1}, {0.5f, 0.5f, 1, 1}, {1, 1, 0.5f, 1}};
    std::vector<Placement> placements;
    for (int i = 0; i < 50; ++i)
    {
        // The properties repeat with different periods so that they mix. For i = 17: column 7 and
        // row 1 give x = 0.40625 and y = -0.4375, mode is (17 / 3) % 3 = 2, mask is 1, both flips
        // are on (17 % 4 = 1, 17 % 5 = 2) and the colour is number 2.
        const int column = i % 10, row = i / 10;
        Placement p;
        p.x = -1.0f + 0.1875f * (float(column) + 0.5f);
        p.y = -1.0f + 0.375f * (float(row) + 0.5f);
        p.mode = (i / 3) % 3;
        // Rows 1 and 3 interact with the mask (visible inside, then outside); the rest ignore it.
        p.mask = row == 1 ? 1 : row == 3 ? 2 : 0;
        p.flipX = (i % 4) == 1;
        p.flipY = (i % 5) == 2;
        p.color = colors[i % 5];
        p.size = p.mode == kSpriteDrawModeSimple ? Vector2f(1, 1) : Vector2f(1.5f, 1.25f);
        placements.push_back(p);
    }
    return placements;
}

TEST_F(SpriteRendererGLESMesa, ALoadedSceneDrawsTheSamePixelsBatchedAndAloneAndMatchesTheGolden)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    const bool madeFileSystem = GetFileSystemPtr() == nullptr;
    if (madeFileSystem)
    {
        CreateFileSystem();
        m_MadeFileSystem = true;
    }
    // Must outlive the load below, since the scene file lies in it.
    TemporaryFolder folder;
    const std::string path = folder / "sprites.assets";
    const std::vector<Placement> placements = ScenePlacements();

    // Built in code and stored: the texture, the sprite, and per placement a game object with a
    // transform and a sprite renderer; then destroyed.
    {
        Texture2D* texture = MakeFrameTexture();
        Sprite* sprite = MakeFrameSprite(*texture);
        // The order here decides the path ids, which are index + 1: the texture is 1, the sprite
        // 2, and each placement takes three in a row for its game object and two components.
        // Placement 0 gets 3 to 5, placement 49 gets 150 to 152.
        std::vector<Object*> stored = {texture, sprite};
        std::vector<GameObject*> made;
        for (size_t i = 0; i < placements.size(); ++i)
        {
            const Placement& p = placements[i];
            // The typed null closes the list of component names.
            GameObject* go = CreateGameObjectWithComponentsAndFlags("sprite", 0, false, "Transform", "SpriteRenderer", static_cast<const char*>(nullptr));
            Transform* transform = go->QueryTransform();
            // At a scale of 0.125 by 0.25 a 1 x 1 sprite covers 8 by 16 pixels, so each texel
            // becomes a block of 2 by 4 pixels. A 1.5 x 1.25 sprite covers 12 by 20 and just fills
            // its cell's width.
            transform->SetLocalPosition(Vector3f(p.x, p.y, 0.0f));
            transform->SetLocalScale(Vector3f(0.125f, 0.25f, 1.0f));
            SpriteRenderer* renderer = static_cast<SpriteRenderer*>(go->QueryComponentByType(ClassType::SpriteRenderer));
            renderer->Reset();
            // One slot is made but left without a material; the material is created after the load
            // and set into slot 0 then.
            renderer->SetMaterialCount(1);
            renderer->SetSprite(sprite);
            renderer->SetSize(p.size);
            renderer->SetDrawMode(p.mode);
            // The mode change kept the size through the scale; the placement's scale is wanted.
            transform->SetLocalScale(Vector3f(0.125f, 0.25f, 1.0f));
            renderer->SetColor(p.color);
            renderer->SetFlipX(p.flipX);
            renderer->SetFlipY(p.flipY);
            renderer->SetMaskInteraction(p.mask);
            go->SetSelfActiveInternal(true);
            made.push_back(go);
            stored.push_back(go);
            // Components directly follow their game object, which keeps the renderers in placement
            // order. The checks after loading pair renderer i with placement i on the strength of
            // this.
            for (int c = 0; c < go->GetComponentCount(); ++c)
                stored.push_back(go->GetComponentPtrAtIndex(c));
        }
        SceneFileReferences references;
        for (size_t i = 0; i < stored.size(); ++i)
            references.pathIDs[stored[i]->GetInstanceID()] = int64_t(i + 1);
        IPersistentIdentifierConverter* previous = GetPersistentIdentifierConverter();
        // The converter is process-wide while the references object is local to this block, so the
        // previous one has to be put back before the block ends.
        SetPersistentIdentifierConverter(&references);
        SerializedFileBuilder file;
        // Held through pointers because the builder's types keep the raw addresses: the trees must
        // not move when the vector grows, and must live until the file is built.
        std::vector<std::unique_ptr<TypeTree>> trees;
        std::map<const TypeRecord*, int32_t> typeIndex;
        for (size_t i = 0; i < stored.size(); ++i)
        {
            Object& object = *stored[i];
            // One type entry serves all objects of a type, with a tree generated from the first
            // one met. The 152 objects share five types: texture, sprite, game object, transform
            // and sprite renderer.
            if (!typeIndex.count(object.GetType()))
            {
                trees.push_back(std::make_unique<TypeTree>());
                GenerateTypeTree(object, *trees.back(), 0);
                BuilderType type;
                type.classID = object.GetType()->persistentTypeID;
                type.tree = trees.back().get();
                // The index is taken before the push, when the size equals the position the new
                // type is about to get.
                typeIndex[object.GetType()] = int32_t(file.types.size());
                file.types.push_back(type);
            }
            BuilderObject entry;
            // Must use the same numbering as the reference map above, or the stored references
            // would lead to the wrong objects.
            entry.pathID = int64_t(i + 1);
            entry.bytes = WriteObjectBytes(object, kTransferPersistentReferences);
            entry.type = typeIndex[object.GetType()];
            file.objects.push_back(entry);
        }
        SetPersistentIdentifierConverter(previous);
        const std::vector<uint8_t> bytes = file.Build();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is opened for loading.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // With the built objects gone, the later checks can only succeed on the copies read from
        // the file.
        for (GameObject* go : made)
            DestroyObjectHighLevel(go, true);
        DestroyObjectHighLevel(sprite, true);
        DestroyObjectHighLevel(texture, true);
    }

    // Loaded as a scene load reads it; the objects wake as they integrate.
    const size_t objectCount = 2 + 3 * placements.size();
    // The count of 2 + 3 x 50 = 152 holds only while a game object has exactly two components;
    // adding one to the built objects means changing it.
    std::vector<int64_t> pathIDs;
    for (size_t id = 1; id <= objectCount; ++id)
        pathIDs.push_back(int64_t(id));
    // Filled by the load, one instance id for each path id at the same index, so this list keeps
    // the order of the file.
    std::vector<int32_t> ids(pathIDs.size(), 0);
    // Used only when the process has no persistent manager yet; it then lives to the end of the
    // test, past the loaded objects' first use.
    std::unique_ptr<PathNamePersistentManager> ownManager;
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
    {
        ownManager = std::make_unique<PathNamePersistentManager>(kMemManager);
        manager = ownManager.get();
    }
    {
        LoadIntegrationQueues queues(kMemTempAlloc);
        const core::string scene(path.c_str());
        // The lock covers the load, the move of the pending objects into the queues and the
        // closing of the file. It is released before the objects are integrated.
        manager->LockManager();
        // True reports a failure to open the file.
        EXPECT_FALSE(manager->LoadFileCompletelyThreaded(scene, pathIDs.data(), ids.data(), int(ids.size()), true, nullptr));
        manager->TakePendingIntoQueues(ids.data(), ids.size(), queues);
        manager->UnloadFile(scene, false);
        manager->UnlockManager();
        // The whole set is registered before the first object integrates, so a renderer that wakes
        // can already look up the sprite it refers to.
        queues.RegisterAll();
        queues.IntegrateSortedByID();
    }
    std::vector<SpriteRenderer*> renderers;
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        ASSERT_NE(object, nullptr);
        // Components go with their game objects: only those (and the assets) are owned here.
        if (!object->IsDerivedFrom(&ClassType::Component))
            Own(object);
        if (object->GetType() == &ClassType::SpriteRenderer)
            renderers.push_back(static_cast<SpriteRenderer*>(object));
    }
    // Fatal on a mismatch, because the loops below index the placements by renderer.
    ASSERT_EQ(renderers.size(), placements.size());
    Shader* shader = nullptr;
    {
        // The shader goes through a file of its own in the base fixture's folder, not the
        // temporary folder that holds the scene.
        const std::string shaderPath = m_Folder->WriteFile("sprite.shader", {{1, SpriteShaderBytes()}});
        ASSERT_TRUE(m_Folder->Load(shaderPath));
        shader = m_Folder->Find(shaderPath, 1);
        ASSERT_NE(shader, nullptr);
    }
    Material* material = Own(Material::CreateMaterial(shader, 0));
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        SpriteRenderer& r = *renderers[i];
        ASSERT_NE(r.GetCachedSprite(), nullptr) << "the loaded renderer found the loaded sprite";
        EXPECT_EQ(r.GetDrawMode(), placements[i].mode);
        EXPECT_EQ(r.GetMaskInteraction(), placements[i].mask);
        EXPECT_TRUE(r.GetWasSpriteAssigned());
        // The material and the transform data must both be in place before the nodes are prepared,
        // since the nodes are filled from the renderers' state at that moment.
        r.SetMaterial(material->GetInstanceID(), 0);
        r.UpdateTransformInfo();
    }

    // Flattened as a camera's preparation meets them on the main thread.
    RenderNodeQueue queue(kMemTempAlloc);
    queue.Reserve(renderers.size());
    // The queue is given its full size first so that the node array has room for every renderer;
    // after the preparation it is cut to the number actually written.
    queue.SetSize(renderers.size());
    std::vector<RendererSceneEntry> entries(renderers.size());
    std::vector<int32_t> visible(renderers.size());
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        entries[i].renderer = renderers[i];
        visible[i] = int32_t(i);
    }
    RenderNodePrepareContext context;
    context.nodes = queue.GetNodes();
    context.pageBuffer = &queue.GetLinearBuffer();
    context.sceneList = RendererCullData{entries.data(), nullptr, uint32_t(entries.size())};
    context.visibleIndices = visible.data();
    context.end = uint32_t(entries.size());
    PrepareSpriteRenderNodes(context);
    // No renderer may be skipped: all 50 have a sprite and a material, so each must give one node.
    ASSERT_EQ(context.writeIndex, renderers.size());
    queue.SetSize(context.writeIndex);
    std::vector<BatchEntry> batch;
    for (uint32_t i = 0; i < context.writeIndex; ++i)
        batch.push_back(BatchEntry{i, 0});

    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    ASSERT_TRUE(target->Create());

    // The mask: the left half of the target written into the stencil buffer as 1, no colour.
    GfxBlendState noColour;
    noColour.renderTargetWriteMask = 0;
    GfxStencilState writeOne;
    writeOne.stencilEnable = 1;
    writeOne.functionFront = writeOne.functionBack = 8;
    writeOne.passFront = writeOne.passBack = 2; // replace
    // The device states are created once, outside the lambda, and serve both renderings.
    const DeviceBlendState* noColourState = device->CreateBlendState(noColour);
    const DeviceBlendState* defaultBlendState = device->CreateBlendState(GfxBlendState());
    const DeviceStencilState* writeOneState = device->CreateStencilState(writeOne);
    Texture2D* white = Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
    ASSERT_TRUE(white->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));

    auto render = [&](bool batching) -> std::vector<uint8_t> {
        ShaderPassContext passContext(kMemTempAlloc);
        // Each rendering starts from the same point: the same target, cleared colour, depth and
        // stencil, and the same matrices. Otherwise the byte comparison would also measure what
        // the first run left behind.
        EXPECT_TRUE(RenderTexture::SetActive(target));
        GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth | GraphicsHelper::kClearStencil,
            ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0, passContext);
        device->SetViewMatrix(MathConstants::Identity4x4());
        device->SetProjectionMatrix(MathConstants::Identity4x4());
        device->UpdateViewProjectionMatrix();
        // The returned channel mask says which vertex channels the pass reads, with -1 for
        // failure. It is handed on to the vertex declarations and draws below, so they must follow
        // this call.
        const int32_t channels = material->SetPass(0, passContext, 0);
        EXPECT_NE(channels, -1);
        // The stencil pass: one quad over the left half.
        device->SetBlendState(noColourState);
        // The reference value is 1 and passing pixels replace the stencil, so the left half ends
        // up as 1 while the right half keeps the cleared 0.
        device->SetStencilState(writeOneState, 1);
        {
            DynamicVBO& vbo = device->GetDynamicVBO();
            DynamicVBOChunkHandle chunk;
            // Reported by hand because the ASSERT macros return void and cannot be used in a
            // lambda that returns a value.
            if (!vbo.GetChunkDefaultMode(24, 4, 6, kPrimitiveTriangles, chunk))
            {
                ADD_FAILURE() << "no chunk for the mask";
                return {};
            }
            // Its 12 + 4 + 8 = 24 bytes must match the stride asked of the chunk, and its field
            // order the position, colour, uv layout computed below.
            struct V
            {
                float x, y, z;
                uint32_t colour;
                float u, v;
            } quad[4] = {{-1, -1, 0, 0xFFFFFFFF, 0, 0}, {0, -1, 0, 0xFFFFFFFF, 1, 0}, {0, 1, 0, 0xFFFFFFFF, 1, 1}, {-1, 1, 0, 0xFFFFFFFF, 0, 1}};
            std::memcpy(chunk.vertexPointer, quad, sizeof(quad));
            const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
            std::memcpy(chunk.indexPointer, indices, sizeof(indices));
            // The chunk is released with the counts actually written, and only then drawn; its
            // pointers must not be written to afterwards.
            vbo.ReleaseChunk(chunk, 4, 6);
            device->SetWorldMatrix(MathConstants::Identity4x4());
            VertexData layout(kMemTempAlloc);
            layout.ComputeLayout(4, 0x0D, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
            MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout.GetChannels());
            vbo.DrawChunk(chunk, uint32_t(channels), format->GetAvailableChannels(), format->GetVertexDeclaration(uint32_t(channels), nullptr, false),
                nullptr, 0);
        }
        // Back to colour writes and no stencil test for the sprites.
        device->SetBlendState(defaultBlendState);
        if (const DeviceStencilState* none = CreateSpriteMaskStencilState(kSpriteMaskInteractionNone))
            device->SetStencilState(none, 0);
        // Masked nodes need a stencil test of their own, which is why only the unmasked state is
        // set beforehand. The batching flag is the sole difference between the two renderings.
        DrawSpriteRenderNodes(queue, batch.data(), int(batch.size()), uint32_t(channels), batching, nullptr, &channels);
        return Read();
    };

    device->BeginFrame();
    // The counters are compared as differences within one frame, so both renderings have to stay
    // between the same BeginFrame and EndFrame.
    const GfxDeviceDrawStats before = device->GetFrameStats().GetDrawStats();
    const std::vector<uint8_t> batched = render(true);
    const GfxDeviceDrawStats afterBatched = device->GetFrameStats().GetDrawStats();
    const std::vector<uint8_t> alone = render(false);
    const GfxDeviceDrawStats afterAlone = device->GetFrameStats().GetDrawStats();
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("sprite renderers", __FILE__, __LINE__));

    EXPECT_GT(afterBatched.dynamicBatches, before.dynamicBatches) << "sprites were merged";
    EXPECT_EQ(afterAlone.dynamicBatches, afterBatched.dynamicBatches) << "no batch when every node is drawn alone";
    ASSERT_EQ(batched.size(), alone.size());
    // Differences are counted rather than checked byte by byte, so a failure gives one message
    // with the number of differing bytes out of 65536.
    size_t differing = 0;
    for (size_t i = 0; i < batched.size(); ++i)
        differing += batched[i] != alone[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "batched and alone give the same bytes";

    // Every channel within 1 of the golden.
    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Meshes"), "sprite_renderers", kSize,
        kSize, batched.data(), GoldenImage::Tolerance{1, 1, 0});
    // Only the batched picture is compared; the byte check above carries the result over to the
    // other one.
    EXPECT_TRUE(golden.matches) << golden.message;

    // Row 1 (inside the mask) shows only on the left half, row 3 (outside) only on the right.
    auto pixel = [&](float x, float y) {
        // Maps clip space to a pixel, with row 0 at the bottom. Placement 10 lies at (-0.90625,
        // -0.4375), which gives pixel (6, 36).
        const int px = int((x + 1.0f) * 0.5f * kSize), py = int((y + 1.0f) * 0.5f * kSize);
        return &batched[(size_t(py) * kSize + size_t(px)) * 4];
    };
    // The index is row x 10 + column, so these are the first and last columns of rows 1 and 3.
    // They lie well away from the mask's edge at x = 0, which cuts through column 5.
    const Placement& insideLeft = placements[10];
    const Placement& insideRight = placements[19];
    const Placement& outsideLeft = placements[30];
    const Placement& outsideRight = placements[39];
    // The clear colour's 0.1 is stored as 26 (25.5 rounded up). Placement 10 is untinted and
    // unflipped, and its centre pixel falls on texel 10 with red 255, so the two cannot be
    // confused.
    EXPECT_NE(pixel(insideLeft.x, insideLeft.y)[0], 26);
    EXPECT_EQ(pixel(insideRight.x, insideRight.y)[0], 26);
    EXPECT_EQ(pixel(outsideLeft.x, outsideLeft.y)[0], 26);
    EXPECT_NE(pixel(outsideRight.x, outsideRight.y)[0], 26);
}
} // namespace SpriteRendererGLESDetail
