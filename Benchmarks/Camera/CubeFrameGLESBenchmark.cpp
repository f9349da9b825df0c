// One frame of 1,000 cubes on the OpenGL ES device (Mesa llvmpipe, level 1, 128 x 128): a camera
// rendered by script (its cull, the render-loop dispatch, the forward loop and its job, the mesh
// renderers' draws) over 1,000 mesh renderers sharing one cube mesh and one opaque material on the
// built-in "Hidden/Internal-Colored" shader, against the same 1,000 draws issued with raw GL ES
// calls: the shader's own GLSL ES 1.00 text as one program, the cube's vertices and indices in
// one vertex and one index buffer, the same view-projection matrix and each cube's world matrix.
// "Batching off" draws through a shader copy tagged to draw every node alone; "dynamic batching"
// lets the batcher join the cubes, and its counters give the draws it issued. The clock stops for
// glFinish, where llvmpipe rasterises: the time is the CPU time of the calling thread spent
// issuing the frame, both sides ending their frame the same way.
#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GpuProgram.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Benchmarks/Support/BakerShaderPrograms.h"
#include "Benchmarks/Support/GLESDrawBenchmark.h"
#include "Benchmarks/Support/RendererWorld.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/BakerFolderShader.h"
#include "Tests/Support/ShaderBatchingTag.h"

namespace CubeFrameGLESBenchmarkDetail
{
constexpr int kSize = 128;
constexpr int kSide = 10; // cubes per edge of the 10 x 10 x 10 block
constexpr int kCubes = kSide * kSide * kSide;

class BenchScreen final : public ScreenManager
{
public:
    int GetWidth() override { return kSize; }
    int GetHeight() override { return kSize; }
};

struct CubeVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
};

// A unit cube of 24 vertices (four per face, each face its own shade) and 36 indices.
void CubeData(std::vector<CubeVertex>& vertices, std::vector<uint16_t>& indices)
{
    const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
    for (int face = 0; face < 6; ++face)
    {
        const float side = face % 2 == 0 ? 0.5f : -0.5f;
        const uint8_t shade = static_cast<uint8_t>(90 + face * 30);
        const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        const uint16_t base = static_cast<uint16_t>(vertices.size());
        for (const auto& c : corners)
        {
            float p[3];
            p[axes[face][0]] = c[0];
            p[axes[face][1]] = c[1];
            p[axes[face][2]] = side;
            vertices.push_back(CubeVertex{p[0], p[1], p[2], shade, static_cast<uint8_t>(255 - shade), 128, 255});
        }
        // Both windings: culling is off, so each face shows from either side.
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(base + i));
    }
}

::Shader* Bake(const char* file)
{
    return BakerShaderPrograms::Bake(file);
}

struct CubeWorld
{
    BenchScreen screen;
    GLESDrawBenchmark::Device gles{kSize};
    RendererScene scene;
    RendererTransformHandlers handlers;
    ::Shader* shader = nullptr;
    Camera* camera = nullptr;
    std::vector<Matrix4x4f> worlds;
    GLuint rawProgram = 0, rawVertices = 0, rawIndices = 0;
    GLint rawObjectToWorld = -1, rawMatrixVP = -1, rawColor = -1;
    const ColorRGBAf background{0.1f, 0.1f, 0.2f, 1.0f};
    const float tint[4] = {1.0f, 0.9f, 0.8f, 1.0f};
    bool ready = false;

    CubeWorld()
    {
        if (gles.device == nullptr)
            return;
        InitializeRendererWorld();
        if (GetPropertyNameRegistry() == nullptr)
            InitializePropertyNames(nullptr);
        if (GetSharedPassContext() == nullptr)
            InitSharedPassContext();
        SetRendererScene(&scene);
        SetRendererTransformHandlers(&handlers);
        StaticVertexFormat::InitializeAll();
        MeshRenderer::RegisterRenderCallbacks();
        GetMessageHandler().ResolveCallbacks();
        Camera::InitializeClass();
        SetScreenManager(&screen);
        // The build allows dynamic batching (the case with batching off tags the shader instead).
        SetGameManager(10, static_cast<BuildSettings*>(
                               Object::Produce(&ClassType::BuildSettings, &ClassType::BuildSettings, 0, kMemManager, kCreateObjectDefault)));
        shader = Bake("Internal-Colored.shader");
        if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
            return;

        std::vector<CubeVertex> vertices;
        std::vector<uint16_t> indices;
        CubeData(vertices, indices);
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault));
        std::vector<Vector3f> positions;
        std::vector<ColorRGBA32> colours;
        for (const CubeVertex& v : vertices)
        {
            positions.emplace_back(v.x, v.y, v.z);
            colours.emplace_back(v.r, v.g, v.b, v.a);
        }
        mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
        mesh->SetColors32(colours.data(), static_cast<uint32_t>(colours.size()));
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), true, 0, kPrimitiveTriangles, 0);
        mesh->RecalculateBounds();

        // One opaque material: no blending, depth written and tested, both sides drawn.
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetColor(MakePropertyNameNow("_Color"), ColorRGBAf(tint[0], tint[1], tint[2], tint[3]));
        material->SetFloat(MakePropertyNameNow("_SrcBlend"), 1.0f);
        material->SetFloat(MakePropertyNameNow("_DstBlend"), 0.0f);
        material->SetFloat(MakePropertyNameNow("_ZWrite"), 1.0f);
        material->SetFloat(MakePropertyNameNow("_ZTest"), 4.0f);
        material->SetFloat(MakePropertyNameNow("_Cull"), 0.0f);
        material->SetCustomRenderQueue(2000);

        // The block of cubes in front of the camera, 0.6 units apart, each 0.35 across.
        for (int i = 0; i < kCubes; ++i)
        {
            GameObject* go = CreateGameObjectWithComponentsAndFlags("cube", 0, true, "Transform", "MeshFilter", "MeshRenderer", static_cast<const char*>(nullptr));
            static_cast<MeshFilter*>(go->QueryComponentByType(ClassType::MeshFilter))->SetMesh(mesh);
            MeshRenderer* renderer = static_cast<MeshRenderer*>(go->QueryComponentByType(ClassType::MeshRenderer));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material->GetInstanceID(), 0);
            Transform* transform = go->QueryTransform();
            transform->SetLocalPosition(Vector3f(0.6f * static_cast<float>(i % kSide - kSide / 2) + 0.3f,
                0.6f * static_cast<float>((i / kSide) % kSide - kSide / 2) + 0.3f, 8.0f + 0.6f * static_cast<float>(i / (kSide * kSide))));
            transform->SetLocalRotation(Quaternionf(0.0f, std::sin(0.2f), 0.0f, std::cos(0.2f)));
            transform->SetLocalScale(Vector3f(0.35f, 0.35f, 0.35f));
            worlds.push_back(transform->GetLocalToWorldMatrix());
        }

        GameObject* eye = CreateGameObjectWithComponentsAndFlags("eye", 0, true, "Transform", "Camera", static_cast<const char*>(nullptr));
        camera = static_cast<Camera*>(eye->QueryComponentByType(ClassType::Camera));
        camera->SetFov(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(background);
        camera->ResetAspect();
        ready = MakeRaw(vertices, indices) && PicturesAgree();
        if (!ready)
            std::fprintf(stderr, "the cube frame cannot run on this device\n");
    }

    GLEntryPointsGLES& gl() { return gles.device->GetWrapper().gl; }

    // The shader's own program text, its two stages selected as the baker selects them, and the
    // cube in two buffers of the same layout as the mesh's.
    bool MakeRaw(const std::vector<CubeVertex>& vertices, const std::vector<uint16_t>& indices)
    {
        rawProgram = BakerShaderPrograms::RawProgram(gl(), "Colored100.glsl", {{0, "in_POSITION0"}, {1, "in_COLOR0"}});
        if (rawProgram == 0)
            return false;
        rawObjectToWorld = gl().glGetUniformLocation(rawProgram, "hlslcc_mtx4x4ondrel_ObjectToWorld");
        rawMatrixVP = gl().glGetUniformLocation(rawProgram, "hlslcc_mtx4x4ondrel_MatrixVP");
        rawColor = gl().glGetUniformLocation(rawProgram, "_Color");
        gl().glGenBuffers(1, &rawVertices);
        gl().glBindBuffer(GL_ARRAY_BUFFER, rawVertices);
        gl().glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(CubeVertex)), vertices.data(), GL_STATIC_DRAW);
        gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl().glGenBuffers(1, &rawIndices);
        gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rawIndices);
        gl().glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(), GL_STATIC_DRAW);
        gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gles.device->InvalidateState();
        return rawObjectToWorld >= 0 && rawMatrixVP >= 0;
    }

    // The engine's frame: the camera's cull and render inside the device's frame.
    void EngineFrame()
    {
        gles.device->BeginFrame();
        camera->StandaloneRender(kCameraRenderSetupViewport, nullptr, "", nullptr);
    }
    // The plainest frame with the same program and buffers: state once, the clear, then per cube
    // its world matrix and one indexed draw.
    void RawFrame()
    {
        gles.device->BeginFrame();
        gl().glBindFramebuffer(GL_FRAMEBUFFER, gles.backBuffer->Framebuffer());
        gl().glViewport(0, 0, kSize, kSize);
        gl().glDisable(GL_SCISSOR_TEST);
        gl().glDisable(GL_BLEND);
        gl().glDisable(GL_CULL_FACE);
        gl().glEnable(GL_DEPTH_TEST);
        gl().glDepthFunc(GL_LEQUAL);
        gl().glDepthMask(GL_TRUE);
        gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl().glClearColor(background.r, background.g, background.b, background.a);
        gl().glClearDepthf(1.0f);
        gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl().glUseProgram(rawProgram);
        gl().glUniform4fv(rawMatrixVP, 4, viewProjection.GetPtr());
        gl().glUniform4fv(rawColor, 1, tint);
        gl().glBindBuffer(GL_ARRAY_BUFFER, rawVertices);
        gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rawIndices);
        gl().glEnableVertexAttribArray(0);
        gl().glEnableVertexAttribArray(1);
        gl().glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(CubeVertex), nullptr);
        gl().glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(CubeVertex), reinterpret_cast<const void*>(12));
        for (const Matrix4x4f& world : worlds)
        {
            gl().glUniform4fv(rawObjectToWorld, 4, world.GetPtr());
            gl().glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
    }
    // Both sides leave the device's shadowed state unknown to the other.
    void EndRawFrame()
    {
        gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gles.device->InvalidateState();
    }
    void EndFrame()
    {
        gles.device->EndFrame();
        gles.device->PresentFrame();
    }

    // The raw frame must draw what the engine's does: every channel within 2, at most 0.5 % of the
    // pixels beyond.
    bool PicturesAgree()
    {
        TestShaders::SetDrawEveryNodeAlone(*shader, true);
        EngineFrame();
        const std::vector<uint8_t> engine = gles.backBuffer->ReadPixels();
        EndFrame();
        viewProjection = camera->GetWorldToClipMatrix();
        RawFrame();
        const std::vector<uint8_t> raw = gles.backBuffer->ReadPixels();
        EndRawFrame();
        EndFrame();
        size_t beyond = 0, covered = 0;
        for (size_t p = 0; p < engine.size(); p += 4)
        {
            bool differs = false;
            for (size_t c = 0; c < 3; ++c)
                differs = differs || std::abs(static_cast<int>(engine[p + c]) - static_cast<int>(raw[p + c])) > 2;
            beyond += differs ? 1 : 0;
            covered += engine[p + 2] != raw[0 + 2] || engine[p] != raw[0] ? 1 : 0;
        }
        std::fprintf(stderr, "cube frame: %zu of %zu pixels differ between the engine's and the raw frame, %zu differ from the corner\n", beyond,
            engine.size() / 4, covered);
        return beyond * 200 <= engine.size() / 4 && covered > engine.size() / 16;
    }

    Matrix4x4f viewProjection;
};

CubeWorld& World()
{
    static CubeWorld* world = new CubeWorld(); // kept to the end: the device outlives every case
    return *world;
}

void RunEngine(benchmark::State& state, bool alone)
{
    CubeWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("the cube frame cannot run on this device");
        return;
    }
    TestShaders::SetDrawEveryNodeAlone(*world.shader, alone);
    GfxDevice& device = *world.gles.device;
    device.InvalidateState();
    for (int i = 0; i < 3; ++i) // warm-up: the pass's program and state objects made
    {
        world.EngineFrame();
        world.gl().glFinish();
        world.EndFrame();
    }
    GfxDeviceDrawStats counted;
    for (auto _ : state)
    {
        device.GetFrameStats().ResetFrame();
        world.EngineFrame();
        counted = device.GetFrameStats().GetDrawStats();
        state.PauseTiming();
        world.gl().glFinish();
        state.ResumeTiming();
        world.EndFrame();
    }
    state.counters["draws"] = static_cast<double>(counted.batches);
    state.counters["dynamicBatches"] = static_cast<double>(counted.dynamicBatches);
    state.counters["batchedMeshes"] = static_cast<double>(counted.dynamicBatchedMeshes);
    state.SetItemsProcessed(state.iterations() * kCubes);
}

void RunBaseline(benchmark::State& state)
{
    CubeWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("the cube frame cannot run on this device");
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        world.RawFrame();
        world.gl().glFinish();
        world.EndRawFrame();
        world.EndFrame();
    }
    for (auto _ : state)
    {
        world.RawFrame();
        state.PauseTiming();
        world.gl().glFinish();
        state.ResumeTiming();
        world.EndRawFrame();
        world.EndFrame();
    }
    state.counters["draws"] = kCubes;
    state.SetItemsProcessed(state.iterations() * kCubes);
}
} // namespace CubeFrameGLESBenchmarkDetail

using namespace CubeFrameGLESBenchmarkDetail;

// Every cube its own draw.
static void BM_CubeFrame1000_Engine(benchmark::State& state)
{
    RunEngine(state, true);
}
BENCHMARK(BM_CubeFrame1000_Engine)->Unit(benchmark::kMicrosecond);

static void BM_CubeFrame1000_Baseline(benchmark::State& state)
{
    RunBaseline(state);
}
BENCHMARK(BM_CubeFrame1000_Baseline)->Unit(benchmark::kMicrosecond);

// The batcher joins the cubes: its draws are counted; the baseline stays the 1,000 raw draws.
static void BM_CubeFrame1000DynamicBatching_Engine(benchmark::State& state)
{
    RunEngine(state, false);
}
BENCHMARK(BM_CubeFrame1000DynamicBatching_Engine)->Unit(benchmark::kMicrosecond);

static void BM_CubeFrame1000DynamicBatching_Baseline(benchmark::State& state)
{
    RunBaseline(state);
}
BENCHMARK(BM_CubeFrame1000DynamicBatching_Baseline)->Unit(benchmark::kMicrosecond);
