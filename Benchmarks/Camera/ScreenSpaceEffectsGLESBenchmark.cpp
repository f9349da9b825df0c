// The camera's screen-space drawing on the OpenGL ES device (Mesa, level 1, 128 x 128) through
// the baked built-in shaders, each against the same vertices drawn the plainest way:
// - 64 halos: HaloManager::RenderHalos (visibility, the geometry job, one draw) against the same
//   fans, made once, copied into one dynamic-buffer chunk and drawn with the halo pass;
// - 64 lens flares of two elements: FlareManager::RenderFlares (occlusion jobs, the geometry job,
//   one draw for the shared texture) against the same quads copied into one chunk and drawn;
// - 1,000 nine-sliced GUI textures: DrawGUITexture against the same slices sent through the
//   device's immediate mode.
// Every engine case checks its one draw per frame. CPU time of the calling thread, where the
// rasteriser runs.
#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks/Support/BakerShaderPrograms.h"
#include "Benchmarks/Support/GLESDrawBenchmark.h"
#include "Benchmarks/Support/RendererWorld.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeviceMatrixScopes.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/GUITexture.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenSpaceVertex.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Support/BakerFolderShader.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace
{
// Each effect is timed in a pair inside one shared EffectsWorld, which GetWorld builds on first
// use and Ready checks before a benchmark touches it. The world's constructor sets up device,
// shaders and camera, then fills the halo and flare managers and, in the same loops, the vertex
// arrays that the baselines replay, so both sides of those pairs describe the same shapes. The GUI
// pair shares GUIRect and one texture instead. Every timed iteration runs BeginFrame, the drawing,
// then EndFrame, so both sides bear the same clear and present cost.
constexpr int kTargetSize = 128;
constexpr int kEffects = 64;
constexpr int kGUITextures = 1000;

Shader* LoadBakedShader(const char* file)
{
    return BakerShaderPrograms::Bake(file);
}

// Every texel gets the same colour, and size is the edge length: 4 fills 16 texels, 16 fills 256.
// The pixels must be set before Apply.
Texture2D* MakeTexture(int size, ColorRGBA32 texel)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault));
    texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D);
    std::vector<ColorRGBA32> texels(static_cast<size_t>(size * size), texel);
    texture->SetPixels32(0, texels.data(), static_cast<int>(texels.size()));
    texture->Apply(false, false);
    return texture;
}

// These live at namespace scope because ResolveFlare is installed as a plain function and hands
// out a pointer to them. The EffectsWorld constructor fills them.
FlareElement g_Elements[2];
int32_t g_FlareTexture = 0;
// Knows one asset, number 7, the ID that the constructor passes to UpdateFlare. For another ID it
// returns false and leaves out untouched.
bool ResolveFlare(int32_t assetID, FlareAssetData& out)
{
    if (assetID != 7)
        return false;
    out.elements = g_Elements;
    out.elementCount = 2;
    out.texture = g_FlareTexture;
    out.textureLayout = 0;
    return true;
}

// The effects' place on screen: a grid of 8 x 8 in front of the camera, 20 units ahead.
Vector3f MultiplyPoint(const Matrix4x4f& m, const Vector3f& p)
{
    // Reads the upper three rows only and does no divide by w, so it suits an affine matrix such
    // as the camera's view, not a projection.
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
        m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3), m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// Rows fill along x first. Index 0 gives (-7, -7, 20), index 10 gives (-3, -5, 20) and index 63
// gives (7, 7, 20), so the 64 effects fill the grid exactly.
Vector3f GridPoint(int i)
{
    return Vector3f(-7.0f + 2.0f * static_cast<float>(i % 8), -7.0f + 2.0f * static_cast<float>(i / 8), 20.0f);
}

struct EffectsWorld
{
    // Declared first, so the device is constructed before the halo and flare managers below and
    // before the constructor's body runs.
    GLESDrawBenchmark::Device mesa{kTargetSize};
    ShaderPassContext* context = nullptr;
    Camera* camera = nullptr;
    Material* haloMaterial = nullptr;
    Material* flareMaterial = nullptr;
    Texture2D* flareTexture = nullptr;
    Texture2D* guiTexture = nullptr;
    HaloManager halos;
    FlareManager flares;
    std::vector<ScreenSpaceVertex> haloVertices;
    std::vector<ScreenSpaceVertex> flareVertices;
    std::vector<uint16_t> flareIndices;
    // Set by the constructor's last statement only. An early return leaves it false, and the
    // benchmarks then skip instead of using half-built members.
    bool ready = false;

    EffectsWorld()
    {
        if (mesa.device == nullptr)
            return;
        InitializeRendererWorld();
        Camera::InitializeClass();
        // The registry and the pass context are created only when absent, so ones already set up
        // in this process are kept.
        if (GetPropertyNameRegistry() == nullptr)
            InitializePropertyNames(nullptr);
        if (GetSharedPassContext() == nullptr)
            InitSharedPassContext();
        context = GetSharedPassContext();
        StaticVertexFormat::InitializeAll();

        Shader* halo = LoadBakedShader("Internal-Halo.shader");
        Shader* flare = LoadBakedShader("Internal-Flare.shader");
        Shader* gui = LoadBakedShader("Internal-GUITexture.shader");
        if (halo == nullptr || flare == nullptr || gui == nullptr)
            return;
        GraphicsSettings* settings = static_cast<GraphicsSettings*>(
            Object::Produce(&ClassType::GraphicsSettings, &ClassType::GraphicsSettings, 0, kMemManager, kCreateObjectDefault));
        settings->m_BuiltinShaders[GraphicsSettings::kLightHalo].m_Shader.instanceID = halo->GetInstanceID();
        settings->m_BuiltinShaders[GraphicsSettings::kLensFlare].m_Shader.instanceID = flare->GetInstanceID();
        SetGameManager(6, settings);
        ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault));
        // The entry goes straight into the table's map, so the name index has to be rebuilt
        // afterwards to include it.
        mapper->GetShaderTable().m_ObjectToName.emplace(PPtr<Shader>(gui), core::string(gui->GetName()));
        mapper->GetShaderTable().RebuildNameIndex();
        SetGameManager(4, mapper);

        // The baselines draw with the same shaders' passes.
        haloMaterial = Material::CreateMaterial(*halo, 0);
        flareMaterial = Material::CreateMaterial(*flare, 0);
        flareTexture = MakeTexture(4, ColorRGBA32(255, 255, 255, 255));
        guiTexture = MakeTexture(16, ColorRGBA32(200, 150, 100, 255));

        GameObject* go = CreateGameObjectWithComponentsAndFlags("Camera", 0, true, "Transform", "Camera", static_cast<const char*>(nullptr));
        camera = static_cast<Camera*>(go->QueryComponentByType(ClassType::Camera));
        camera->SetTargetTexture(nullptr);
        GetRenderManager().SetCurrentCamera(camera);
        // The baseline vertices are baked through this matrix once, while the engine benchmarks
        // ask the camera for its matrix in each frame. Moving the camera after construction would
        // make the two sides draw different images.
        const Matrix4x4f& view = camera->GetWorldToCameraMatrix();

        // Halos at the grid, kept in view space for the baseline's fans.
        haloVertices.resize(static_cast<size_t>(kEffects * kHaloVertexCount));
        for (int i = 0; i < kEffects; ++i)
        {
            HaloRecord& record = *halos.FindHalo(halos.AddHalo(1));
            record.position = GridPoint(i);
            record.size = 0.8f;
            record.color = ColorRGBA32(200, 120, 40, 255);
            const Vector3f v = MultiplyPoint(view, record.position);
            // Each fan is written through a raw pointer into its own run of kHaloVertexCount
            // vertices, so halo 3 starts at 3 * kHaloVertexCount. The resize above must therefore
            // cover all the halos beforehand.
            BuildHaloScreenFan(v, record.size, HaloColorAtDepth(record.color, v.z, record.size, false), &haloVertices[static_cast<size_t>(i * kHaloVertexCount)]);
        }

        // Flares of two elements (at the light and half way to the centre) at the grid, at full
        // brightness; the baseline's quads sit where the flare's do.
        g_FlareTexture = flareTexture->GetInstanceID();
        g_Elements[0] = FlareElement();
        g_Elements[0].size = 3.0f;
        // The copy is taken after the size is set, so both elements have size 3 and differ only in
        // position.
        g_Elements[1] = g_Elements[0];
        g_Elements[1].position = 0.5f;
        // Installed once the elements and the texture ID are in place, so a lookup from here on
        // finds complete data.
        SetFlareAssetResolver(&ResolveFlare);
        flares.AddCamera(*camera);
        const ColorRGBAf light(1.0f, 0.5f, 0.25f, 1.0f);
        for (int i = 0; i < kEffects; ++i)
        {
            const int handle = flares.AddFlare(1);
            flares.UpdateFlare(handle, 7, nullptr, false, light, 0xFFFFFFFFu, 1.0f, 3.0f);
            // The update above carries no position value, so it is written straight into the
            // record. The handle doubles as the index into the records.
            const_cast<FlareRecord&>(flares.GetRecords()[static_cast<size_t>(handle)]).position = GridPoint(i);
            flares.SetBrightness(*camera, handle, 1.0f);
            const Vector3f c = MultiplyPoint(view, GridPoint(i));
            for (const FlareElement& e : g_Elements)
            {
                // Half the quad's edge, growing with depth so that the size on screen stays
                // constant. With size 3 and a depth of magnitude 20 it has magnitude 0.6, a quad
                // 1.2 units wide. It carries the sign of c.z, which also decides which corner ends
                // up on which side.
                const float h = c.z * e.size * 0.01f;
                // Position 0 stays on the light and 1 would land on the view axis. At 0.5 a light
                // at x = 6, y = 4 puts the element at x = 3, y = 2, with its depth unchanged.
                const Vector3f p((1.0f - e.position) * c.x, (1.0f - e.position) * c.y, c.z);
                const ColorRGBA32 color(light);
                // Must be read before the four corners are pushed. The 64 flares of two quads make
                // 512 vertices, well within 16-bit indices.
                const uint16_t first = static_cast<uint16_t>(flareVertices.size());
                flareVertices.push_back({p.x - h, p.y - h, p.z, color, 1.0f, 0.0f});
                flareVertices.push_back({p.x + h, p.y - h, p.z, color, 0.0f, 0.0f});
                flareVertices.push_back({p.x + h, p.y + h, p.z, color, 0.0f, 1.0f});
                flareVertices.push_back({p.x - h, p.y + h, p.z, color, 1.0f, 1.0f});
                // Two triangles share the diagonal from corner 0 to corner 2. The second quad,
                // with first = 4, yields 4, 5, 6, 4, 6, 7.
                for (uint16_t k : {0, 1, 2, 0, 2, 3})
                    flareIndices.push_back(static_cast<uint16_t>(first + k));
            }
        }
        ready = haloMaterial != nullptr && flareMaterial != nullptr && GetGUITextureMaterial() != nullptr;
    }

    // Resets viewport, clear and projection for each frame, but not the view or world matrix. The
    // GUI benchmarks replace the projection, so they must do that after this call.
    void BeginFrame()
    {
        mesa.device->BeginFrame();
        mesa.device->SetViewport(RectInt{0, 0, kTargetSize, kTargetSize});
        mesa.device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        mesa.device->SetProjectionMatrix(camera->GetProjectionMatrix());
    }
    void EndFrame()
    {
        mesa.device->EndFrame();
        mesa.device->PresentFrame();
    }

    // The plain path: copy prepared vertices into one chunk and draw it with the material's pass.
    void DrawPrepared(Material& material, const ScreenSpaceVertex* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount,
        int mode)
    {
        GfxDevice& device = *mesa.device;
        DynamicVBO& vbo = device.GetDynamicVBO();
        DynamicVBOChunkHandle chunk;
        // When no chunk is granted, the function leaves before it has changed any device matrix.
        if (!vbo.GetChunkDefaultMode(sizeof(ScreenSpaceVertex), static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount), mode, chunk))
            return;
        std::memcpy(chunk.vertexPointer, vertices, vertexCount * sizeof(ScreenSpaceVertex));
        // The halo baseline passes a null index pointer with a count of zero, so the index copy is
        // skipped for it.
        if (indexCount > 0)
            std::memcpy(chunk.indexPointer, indices, indexCount * sizeof(uint16_t));
        // Ends the writing: the chunk's pointers must not be written after this, while the handle
        // still names the data for DrawChunk.
        vbo.ReleaseChunk(chunk, static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount));
        // Copied by value, so the saved matrix survives the SetViewMatrix calls. The vertices are
        // already in view space, hence identity for view and world; a second view transform would
        // misplace them.
        const Matrix4x4f savedView = device.GetViewMatrix();
        device.SetViewMatrix(MathConstants::Identity4x4());
        device.SetWorldMatrix(MathConstants::Identity4x4());
        // The result serves twice: a negative value means the pass cannot be drawn, otherwise it
        // is the mask of vertex channels the shader wants. The view is restored in both cases.
        const int channels = material.SetPass(0, *context, 0);
        if (channels >= 0)
        {
            MeshVertexFormat* format = GetScreenSpaceVertexFormat();
            const uint32_t requested = static_cast<uint32_t>(channels);
            vbo.DrawChunk(chunk, requested, format->GetAvailableChannels(), format->GetVertexDeclaration(requested, nullptr, false), nullptr, 0);
        }
        device.SetViewMatrix(savedView);
    }
};

EffectsWorld& GetWorld()
{
    // Held by a pointer that is never deleted, so no destructor touches the device or managers
    // while the program exits.
    static EffectsWorld* world = new EffectsWorld;
    return *world;
}

// The first call also builds the world, which keeps that cost outside the timed loops.
bool Ready(benchmark::State& state)
{
    if (!GetWorld().ready)
    {
        state.SkipWithError("no OpenGL ES context or built-in shaders");
        return false;
    }
    return true;
}

// The GUI's pixel rectangle of the i-th texture: 40 x 40 on a grid over the target.
Rectf GUIRect(int i)
{
    // Both offsets stay within 0 to 87, so the far edge is at most 127 and each rectangle fits the
    // 128-pixel target. Index 20 gives (52, 84). The pattern repeats after 88 indices, so the
    // 1,000 textures overlap heavily.
    return Rectf{static_cast<float>((i * 7) % 88), static_cast<float>((i * 13) % 88), 40.0f, 40.0f};
}
} // namespace

static void BM_Halos64_Engine(benchmark::State& state)
{
    if (!Ready(state))
        return;
    EffectsWorld& world = GetWorld();
    CullResults results;
    for (auto _ : state)
    {
        world.BeginFrame();
        world.halos.RenderHalos(results, *world.context, world.camera->GetWorldToCameraMatrix());
        world.EndFrame();
        // The baseline makes a single draw, so a different count here would no longer compare like
        // with like. The run ends with an error at the first such frame.
        if (world.halos.GetLastDrawCount() != 1)
        {
            state.SkipWithError("the halos took other than one draw");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_Halos64_Engine);

static void BM_Halos64_Baseline(benchmark::State& state)
{
    if (!Ready(state))
        return;
    EffectsWorld& world = GetWorld();
    for (auto _ : state)
    {
        world.BeginFrame();
        world.DrawPrepared(*world.haloMaterial, world.haloVertices.data(), world.haloVertices.size(), nullptr, 0, kPrimitiveTriangleStrip);
        world.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_Halos64_Baseline);

static void BM_Flares64_Engine(benchmark::State& state)
{
    if (!Ready(state))
        return;
    EffectsWorld& world = GetWorld();
    for (auto _ : state)
    {
        world.BeginFrame();
        // Held at full brightness: with no raycaster every flare stays visible.
        world.flares.RenderFlares(world.camera->GetWorldToCameraMatrix());
        world.EndFrame();
        if (world.flares.GetLastDrawCount() != 1)
        {
            state.SkipWithError("the flares took other than one draw");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_Flares64_Engine);

static void BM_Flares64_Baseline(benchmark::State& state)
{
    if (!Ready(state))
        return;
    EffectsWorld& world = GetWorld();
    const FastPropertyName flareTexture(GetPropertyNameId("_FlareTexture"));
    for (auto _ : state)
    {
        world.BeginFrame();
        // The texture is supplied through the shared pass context, not the material, so it must be
        // set before DrawPrepared calls SetPass with that context.
        world.context->properties.SetTexture(FastTexturePropertyName(flareTexture), world.flareTexture);
        world.DrawPrepared(*world.flareMaterial, world.flareVertices.data(), world.flareVertices.size(), world.flareIndices.data(),
            world.flareIndices.size(), kPrimitiveTriangles);
        world.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_Flares64_Baseline);

static void BM_GUITexture1000_Engine(benchmark::State& state)
{
    if (!Ready(state))
        return;
    EffectsWorld& world = GetWorld();
    GfxDevice& device = *world.mesa.device;
    const ColorRGBA32 white(255, 255, 255, 255);
    for (auto _ : state)
    {
        world.BeginFrame();
        // The rectangle starts at y = 128 and has height -128, which flips the vertical axis. It
        // replaces the camera projection that BeginFrame set.
        LoadRectOrthoMatrix(Rectf{0.0f, static_cast<float>(kTargetSize), static_cast<float>(kTargetSize), -static_cast<float>(kTargetSize)}, device, true);
        device.SetWorldMatrix(MathConstants::Identity4x4());
        for (int i = 0; i < kGUITextures; ++i)
            DrawGUITexture(GUIRect(i), world.guiTexture, 4, 4, 4, 4, 1.0f, white, nullptr);
        world.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * kGUITextures);
}
BENCHMARK(BM_GUITexture1000_Engine);

static void BM_GUITexture1000_Baseline(benchmark::State& state)
{
    if (!Ready(state))
        return;
    EffectsWorld& world = GetWorld();
    GfxDevice& device = *world.mesa.device;
    Material& material = *GetGUITextureMaterial();
    const ColorRGBA32 white(255, 255, 255, 255);
    // Tied to guiTexture, which is made 16 x 16: one texel is 1/16 of the UV range. Changing that
    // texture's size means changing both values.
    const Vector2f texel(1.0f / 16.0f, 1.0f / 16.0f), content(16.0f, 16.0f);
    const FastPropertyName mainTex(GetPropertyNameId("_MainTex"));
    for (auto _ : state)
    {
        world.BeginFrame();
        LoadRectOrthoMatrix(Rectf{0.0f, static_cast<float>(kTargetSize), static_cast<float>(kTargetSize), -static_cast<float>(kTargetSize)}, device, true);
        device.SetWorldMatrix(MathConstants::Identity4x4());
        for (int i = 0; i < kGUITextures; ++i)
        {
            GUITextureGeometry geometry;
            // Built anew for each texture inside the timed loop, so the baseline pays for the
            // slicing too.
            BuildGUITextureGeometry(GUIRect(i), texel, content, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, 4, 4, 4, 4, white, 1.0f, geometry);
            material.SetTexture(mainTex, world.guiTexture);
            if (material.SetPass(0, *world.context, 0) < 0)
                continue;
            device.ImmediateBegin(kPrimitiveTriangles, kScreenSpaceVertexChannels);
            // Immediate mode takes no indices, so corners shared by triangles are sent again for
            // each use. Texture coordinate and colour go before the position, because
            // ImmediateVertex completes the vertex with the current values.
            for (int k = 0; k < geometry.indexCount; ++k)
            {
                const ScreenSpaceVertex& v = geometry.vertices[geometry.indices[k]];
                device.ImmediateTexCoordAll(v.u, v.v, 0.0f);
                device.ImmediateColor(v.color.r / 255.0f, v.color.g / 255.0f, v.color.b / 255.0f, v.color.a / 255.0f);
                device.ImmediateVertex(v.x, v.y, v.z);
            }
            device.ImmediateEnd();
        }
        world.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * kGUITextures);
}
BENCHMARK(BM_GUITexture1000_Baseline);
