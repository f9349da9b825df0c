// Lighting a scene on the OpenGL ES 3 device (Mesa llvmpipe, 128 x 128): 50 spheres on a grid
// lit by 32 point lights in front of them, each light reaching the dozen or so spheres around it.
// - Engine: the deferred shading loop's lights pass (RenderDeferredLights) over the G-buffer a
//   full deferred render of the scene left at start: every light marked in the stencil as a
//   volume and drawn once with the deferred light pass.
// - Baseline: the forward loop (RenderForwardShaderLoop) over the same nodes' opaque list with
//   the same lights, clearing first as the dispatch's opaque loop does: each sphere's base pass
//   and one FORWARDADD pass per light whose reach meets it (the lights are marked important, so
//   no per-pixel budget turns one into a vertex light).
// Each frame of both sides sets the camera up on the device as its render does (SetupRender),
// runs its pass over culled results made once (the node queue and the visible lights), ends the
// device's frame and waits in glFinish. The counters say what each side drew: its draws, the
// lights drawn and marked, and for the forward loop the passes per sphere. The whole paths, a
// camera render on each, are measured as well. Process CPU time (MeasureProcessCPUTime): llvmpipe
// rasterises on the calling thread (LP_NUM_THREADS=0), and the jobs the loops schedule are
// counted too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/Support/RendererWorld.h"
#include "Platform/Console/Console.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderLoops/DeferredLightsPass.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/LoopPropertyNames.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/BakerFolderShader.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/BuiltinMeshes.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"
#include "Tools/OndrelAssetBaker/ShaderDescription.h"

namespace DeferredLightsBenchmarkDetail
{
constexpr int kSize = 128;
constexpr int kObjects = 50;
constexpr int kColumns = 10; // spheres per row of the grid
constexpr int kLights = 32;
constexpr int kLightColumns = 8;
constexpr int kDeferredPath = 3; // the camera's deferred shading path
constexpr int kForwardPath = 1;

class BenchScreen final : public ScreenManager
{
public:
    int GetWidth() override { return kSize; }
    int GetHeight() override { return kSize; }
};

int QuietConsole(int, const char*, va_list)
{
    return 0;
}

::Shader* Bake(const char* file, int32_t instanceID = 0)
{
    BakedShader baked;
    std::string error;
    if (!TestShaders::BakeBakerFolderFile(file, baked, error))
    {
        std::fprintf(stderr, "%s does not bake: %s\n", file, error.c_str());
        return nullptr;
    }
    return TestShaders::ShaderFromBaked(baked, instanceID);
}

// The default lit shader with an additive pass for one point light per draw (the test data's
// OpenGL ES 3 program; blended one-one over the base pass, depth test LessEqual, no depth write).
::Shader* BakeLitWithForwardAdd()
{
    ShaderDescription description;
    std::vector<std::string> errors;
    if (!ParseShaderDescriptionFile(TestSupport::SourcePath("Tools/OndrelAssetBaker/Shaders/Standard.shader"), description, errors) ||
        description.subShaders.empty())
        return nullptr;
    DescribedPass pass;
    pass.name = "FORWARD";
    pass.tags.emplace_back("LightMode", "ForwardAdd");
    pass.zWrite = DescribedStateValue(0.0f);
    pass.blend[0] = DescribedStateValue(1.0f);
    pass.blend[1] = DescribedStateValue(1.0f);
    // The OpenGL ES 3 program is the test data's; the other platforms, which never draw here,
    // take the base pass's programs so that the pass bakes.
    const struct
    {
        DescribedPlatform platform;
        const char* path;
    } programs[] = {{kDescribedGLES2, "Tools/OndrelAssetBaker/Shaders/Standard100.glsl"},
        {kDescribedGLES3, "Tests/Data/Shaders/GLES/ForwardAddPoint300.glsl"}, {kDescribedMetal, "Tools/OndrelAssetBaker/Shaders/Standard.metal"}};
    for (const auto& p : programs)
    {
        DescribedProgram program = TestShaders::DescribedProgramFromFile(p.platform, p.path);
        if (program.text.empty())
            return nullptr;
        pass.programs.push_back(program);
    }
    description.subShaders[0].passes.insert(description.subShaders[0].passes.begin() + 1, pass);
    description.name = "Bench/LitWithForwardAdd";
    BakedShader baked;
    ShaderBakeOptions options;
    options.validate = false;
    if (!BakeShader(description, options, baked, errors))
    {
        std::fprintf(stderr, "the forward-add shader does not bake: %s\n", errors.empty() ? "" : errors[0].c_str());
        return nullptr;
    }
    return TestShaders::ShaderFromBaked(baked);
}

struct LightsWorld;
LightsWorld* g_World = nullptr;

struct LightsWorld
{
    BenchScreen screen;
    GfxDeviceGLES* device = nullptr;
    std::unique_ptr<GLBackBuffer> backBuffer;
    std::unique_ptr<PathNamePersistentManager> persistent;
    Mesh* sphere = nullptr;
    ::Shader* lit = nullptr;
    Material* deferredMaterial = nullptr;
    std::vector<SharedMaterialData*> materialData;
    std::vector<RenderNodeMaterial> nodeMaterials;
    SharedRendererData* shared = nullptr;
    std::vector<SharedLightData*> lightRecords;
    std::vector<ActiveLight> lightEntries;
    Camera* deferredCamera = nullptr;
    Camera* forwardCamera = nullptr;
    RenderTexture* deferredTarget = nullptr;
    RenderTexture* forwardTarget = nullptr;
    CameraStackState deferredStack;
    CameraStackState forwardStack;
    LayerStencilTable layerTable;
    bool ready = false;

    LightsWorld()
    {
        g_World = this;
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("LP_NUM_THREADS", "0", 0);
        InitializeRendererWorld();
        Camera::InitializeClass();
        SetScreenManager(&screen);
        if (GetPropertyNameRegistry() == nullptr)
            InitializePropertyNames(nullptr);
        if (GetShaderTagRegistry() == nullptr)
            InitShaderTags();
        if (GetSharedPassContext() == nullptr)
            InitSharedPassContext();
        const ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&QuietConsole);
        if (GetTextureIdMap() == nullptr)
            CreateTextureIdMap();
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        SetConsolePrintHook(previous);
        if (device == nullptr)
        {
            std::fprintf(stderr, "no OpenGL ES 3 context: the deferred lights benchmarks are skipped\n");
            return;
        }
        SetGfxDevice(device);
        backBuffer = std::make_unique<GLBackBuffer>(*device, kSize, kSize);
        UpdateGraphicsCapsDeferredFlags(GetGraphicsCaps(), kGfxRendererOpenGLES3x, 0);
        if (!GetGraphicsCaps().hasDeferred)
        {
            std::fprintf(stderr, "the device does not draw deferred: the deferred lights benchmarks are skipped\n");
            return;
        }
        // The resource table's ids need a persistent manager; the light volumes are made under
        // them, as loading the built-in resources would.
        CreateFileSystem();
        persistent = std::make_unique<PathNamePersistentManager>(kMemManager);
        CreateBuiltinResourceManager();
        GetBuiltinResourceManager()->InitializeResources();
        StaticVertexFormat::InitializeAll();
        if (!AreBuiltinTexturesCreated())
            CreateBuiltinTextures();
        for (const char* name : {"icosphere.fbx", "icosahedron.fbx", "pyramid.fbx"})
            if (MakeMesh(name, GetBuiltinResourceManager()->GetResourceInstanceID(&ClassType::Mesh, name)) == nullptr)
                return;
        sphere = MakeMesh("New-Sphere.fbx", 0);
        if (sphere == nullptr)
            return;

        ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(4, mapper);
        Bake("Internal-ErrorShader.shader", GetBuiltinResourceManager()->GetResourceInstanceID(&ClassType::Shader, "Internal-ErrorShader.shader"));
        for (const char* file : {"Internal-StencilWrite.shader", "Internal-CombineDepthNormals.shader", "BlitCopy.shader", "BlitCopyDepth.shader"})
        {
            ::Shader* shader = Bake(file);
            if (shader == nullptr)
                return;
            mapper->GetShaderTable().m_ObjectToName.emplace(PPtr<::Shader>(shader), core::string(shader->GetName()));
        }
        mapper->GetShaderTable().RebuildNameIndex();
        ::Shader* deferredShading = Bake("Internal-DeferredShading.shader");
        lit = BakeLitWithForwardAdd();
        if (deferredShading == nullptr || lit == nullptr || !lit->IsSupported())
            return;
        GraphicsSettings* settings = static_cast<GraphicsSettings*>(
            Object::Produce(&ClassType::GraphicsSettings, &ClassType::GraphicsSettings, 0, kMemManager, kCreateObjectDefault));
        settings->m_BuiltinShaders[GraphicsSettings::kDeferred].m_Shader.instanceID = deferredShading->GetInstanceID();
        settings->m_BuiltinShaders[GraphicsSettings::kDeferredReflections].m_Mode = 0;
        SetGameManager(6, settings);
        // The lights pass draws with the deferred shading material, as the loop's own.
        deferredMaterial = Material::CreateMaterial(*deferredShading, 0);

        MakeScene();
        MakeLights();
        BuildLayerStencilTable(0, layerTable);
        deferredCamera = MakeCamera(kDeferredPath, deferredTarget, deferredStack);
        forwardCamera = MakeCamera(kForwardPath, forwardTarget, forwardStack);
        if (deferredTarget == nullptr || forwardTarget == nullptr)
            return;
        // One full deferred render leaves the G-buffer (its targets kept by the camera stack) and
        // the stencil marks in the target's depth that the lights pass reads.
        Use(*deferredCamera, deferredStack);
        Render(*deferredCamera, kDeferredPath);
        device->EndFrame();
        ready = deferredStack.builtinTextures[12] != nullptr && deferredStack.builtinTextures[13] != nullptr;
        if (!ready)
            std::fprintf(stderr, "the deferred render left no G-buffer: the deferred lights benchmarks are skipped\n");
    }

    Mesh* MakeMesh(const char* name, int32_t instanceID)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, instanceID, kMemBaseObject, kCreateObjectDefault));
        if (!BuildBuiltinMesh(name, *mesh))
        {
            std::fprintf(stderr, "the built-in mesh %s cannot be made\n", name);
            return nullptr;
        }
        mesh->SetName(name);
        mesh->CreateMesh();
        return mesh;
    }

    static Vector3f ObjectPosition(int i)
    {
        return Vector3f(-5.4f + 1.2f * static_cast<float>(i % kColumns), -2.4f + 1.2f * static_cast<float>(i / kColumns), 0.0f);
    }
    static Vector3f LightPosition(int i)
    {
        return Vector3f(-5.25f + 1.5f * static_cast<float>(i % kLightColumns), -2.25f + 1.5f * static_cast<float>(i / kLightColumns), -0.8f);
    }

    // The spheres' render nodes, each with its own material of the lit shader; the queue is kept
    // for every render (each render's results hold one more reference on it).
    void MakeScene()
    {
        shared = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
        nodeMaterials.assign(kObjects, RenderNodeMaterial{});
        const AABB local = sphere->GetLocalAABB();
        for (int i = 0; i < kObjects; ++i)
        {
            Material* material = Material::CreateMaterial(*lit, 0);
            material->SetColor(FastPropertyName(GetPropertyNameId("_Color")),
                ColorRGBAf(0.5f + 0.05f * static_cast<float>(i % 10), 0.8f, 0.6f, 1.0f));
            SharedMaterialData* data = material->AcquireSharedMaterialData();
            materialData.push_back(data);
            data->AddRef(); // the node's, dropped by the queue
            nodeMaterials[static_cast<size_t>(i)] = RenderNodeMaterial{data, -1};
            RenderNode& node = *shared->renderNodes.AddNode();
            const Vector3f position = ObjectPosition(i);
            node.worldMatrix.SetTRS(position, Quaternionf::Identity(), Vector3f(1.0f, 1.0f, 1.0f));
            node.prevWorldMatrix = node.worldMatrix;
            node.rendererFlags = 0;
            node.localBounds = local;
            node.worldBounds = AABB(position + local.m_Center, local.m_Extent);
            node.nodeKind = kRenderNodeRenderer;
            node.layer = 0;
            node.lightmapIndex = 0xFFFF;
            node.realtimeLightmapIndex = 0xFFFF;
            node.probeVolumeIndex = -1;
            node.sortingGroup = 0xFFFFFu << 12;
            node.materialCount = 1;
            node.materials = &nodeMaterials[static_cast<size_t>(i)];
            node.drawCallback = &DrawSphere;
        }
        shared->renderNodes.SetJobNodeCount(kObjects);
    }

    static void DrawSphere(const RenderNodeQueue& queue, uint32_t nodeIndex, const void*, int subMeshIndex)
    {
        DrawUtil::DrawMeshRaw(*g_World->sphere, subMeshIndex, queue.GetNode(nodeIndex).worldMatrix);
    }

    // The point lights as light culling records them: on screen, inside the view (no plane
    // crossed), important, their screen rectangles from their spheres.
    void MakeLights()
    {
        const float range = 2.0f;
        // The camera sits 10 units before the grid with a 60 degree view: the viewport height at
        // depth d is 2 d tan 30.
        const float camZ = -10.0f;
        for (int i = 0; i < kLights; ++i)
        {
            const Vector3f p = LightPosition(i);
            SharedLightData* d = SharedLightData::Create(kMemTempAlloc);
            d->m_Type = kLightPoint;
            d->m_Range = range;
            const ColorRGBAf colour(0.3f + 0.02f * static_cast<float>(i), 0.6f, 0.9f - 0.02f * static_cast<float>(i), 1.0f);
            d->m_Color = colour;
            d->m_FinalColor = colour;
            d->m_LocalToWorld.SetTranslate(p);
            d->m_WorldToLocal.SetTranslate(-p);
            lightRecords.push_back(d);
            ActiveLight entry;
            entry.light = d;
            entry.type = kLightPoint;
            entry.range = range;
            entry.cullingMask = 0xFFFFFFFFu;
            entry.position = p;
            entry.sphere = Vector4f(p.x, p.y, p.z, range);
            entry.bounds = AABB(p, Vector3f(range, range, range));
            entry.renderMode = kLightRenderModeImportant;
            entry.importance = 1.0f;
            entry.onScreen = true;
            const float depth = p.z - camZ;
            const float height = 2.0f * depth * std::tan(30.0f * 3.14159265f / 180.0f);
            const float half = range / height;
            const float cx = 0.5f + p.x / height, cy = 0.5f + p.y / height;
            entry.screenRects[0] = Rectf{cx - half, cy - half, 2.0f * half, 2.0f * half};
            lightEntries.push_back(entry);
        }
    }

    // Every render's lights: the entries with a reference of their own on each record.
    void FillLights(ActiveLights& lights) const
    {
        for (const ActiveLight& entry : lightEntries)
        {
            const_cast<SharedLightData*>(entry.light)->AddRef(); // dropped when the lights are cleared
            lights.m_Lights.push_back(entry);
        }
        lights.m_OnScreenPointCount = kLights;
    }

    Camera* MakeCamera(int path, RenderTexture*& target, CameraStackState& stack)
    {
        GameObject* go = CreateGameObjectWithComponentsAndFlags("Camera", 0, true, "Transform", "Camera", static_cast<const char*>(nullptr));
        go->QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
        Camera* camera = static_cast<Camera*>(go->QueryComponentByType(ClassType::Camera));
        target = GetRenderBufferManager().GetTempBuffer(kSize, kSize, 2, 0, 0, 1, 1);
        camera->SetTargetTexture(target);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        camera->SetRenderingPath(path);
        camera->ResetAspect();
        // The stack the render manager makes for a camera with a target texture: it draws into
        // that texture.
        stack.Reset();
        stack.key = MakeCameraStackKey(*camera);
        stack.deferred = path == 2 || path == 3;
        stack.targetType = ComputeStackTargetType(stack);
        stack.currentCamera = stack.firstCamera = stack.lastCamera = camera;
        return camera;
    }

    void Use(Camera& camera, CameraStackState& stack) { GetRenderManager().SetCurrentCamera(&camera, &stack); }

    // A whole render of the scene through the camera and the render-loop dispatch.
    void Render(Camera& camera, int path)
    {
        CullResults results;
        results.camera = &camera;
        results.culled = true;
        results.renderingPath = path;
        shared->AddReference(); // the results' own, dropped with them
        results.sharedRendererData = shared;
        FillLights(results.visibleLights);
        camera.Render(results, GetSharedPassContext(), kCameraRenderSetupViewport, nullptr, nullptr);
    }
};

// The deferred loop's lights pass over the G-buffer the set-up render left, with the set-up the
// loop gives it.
void RenderLightsPass(LightsWorld& world, Camera& camera, CullResults& results)
{
    ShaderPassContext& passContext = *GetSharedPassContext();
    RenderTexture* normals = world.deferredStack.builtinTextures[12];
    RenderTexture* emission = world.deferredStack.builtinTextures[13];
    const LoopPropertyNames& names = GetLoopPropertyNames();
    for (int t = 0; t < 4; ++t)
        if (RenderTexture* gbuffer = world.deferredStack.builtinTextures[10 + t])
            passContext.properties.SetTexture(FastTexturePropertyName(names.cameraGBufferTexture[t]), gbuffer);
    DeferredLightList list;
    BuildDeferredLightList(list, results.visibleLights, nullptr);
    DeferredLightsSetup setup;
    setup.camera = &camera;
    setup.material = world.deferredMaterial;
    setup.emission = emission;
    setup.emissionColor = emission->m_ColorSurface;
    setup.depth = world.deferredTarget->m_DepthSurface;
    setup.normals = normals;
    setup.layerTable = &world.layerTable;
    setup.lightmapFade = Vector4f(0.0f, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
    setup.results = &results;
    passContext.applyStencilState = 0;
    RenderDeferredLights(setup, list, passContext);
    passContext.applyStencilState = 1;
    ReleaseDeferredLightList(list);
}

LightsWorld& World()
{
    static LightsWorld* world = new LightsWorld(); // kept to the end: the device outlives every case
    return *world;
}

// What the lights pass said it drew in the last frame: lights, and those marked in the stencil.
int g_LightsDrawn = 0;
int g_LightsMarked = 0;
void CountLight(const ActiveLight&, const DeferredLightVolume& volume, const DeferredLightStencil&)
{
    ++g_LightsDrawn;
    g_LightsMarked += volume.marked ? 1 : 0;
}

// What a frame of either case starts from: culled results made once (the node queue and the
// visible lights), the camera's set-up on the device as its render makes it.
struct CaseFrame
{
    CaseFrame(LightsWorld& world, Camera& camera, CameraStackState& stack, int path) : camera(camera)
    {
        world.Use(camera, stack);
        results.camera = &camera;
        results.culled = true;
        results.renderingPath = path;
        world.shared->AddReference(); // the results' own, dropped with them
        results.sharedRendererData = world.shared;
        world.FillLights(results.visibleLights);
    }
    void SetupCamera(GfxDevice& device)
    {
        if (!device.IsInsideFrame())
            device.BeginFrame();
        camera.SetupRender(GetSharedPassContext(), camera.GetRenderParams(), kCameraRenderSetupViewport);
    }
    Camera& camera;
    CullResults results;
};

double ProcessCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Times `frame` to the end of the device's frame and glFinish, where llvmpipe rasterises.
template <typename Frame>
void Run(benchmark::State& state, Frame&& frame)
{
    LightsWorld& world = *g_World;
    GfxDevice& device = *world.device;
    for (int i = 0; i < 3; ++i) // warm-up: the passes' programs and state objects made
    {
        frame();
        device.EndFrame();
        world.device->GetWrapper().gl.glFinish();
    }
    GfxDeviceDrawStats counted;
    double issueSeconds = 0.0;
    for (auto _ : state)
    {
        device.GetFrameStats().ResetFrame();
        g_LightsDrawn = g_LightsMarked = 0;
        const double start = ProcessCPUSeconds();
        frame();
        issueSeconds += ProcessCPUSeconds() - start;
        counted = device.GetFrameStats().GetDrawStats();
        device.EndFrame();
        world.device->GetWrapper().gl.glFinish();
    }
    state.counters["draws"] = static_cast<double>(counted.batches);
    // The part of the time spent before the frame's end: the pass itself, with what llvmpipe
    // rasterised on the way (at target changes), without the final glFinish.
    state.counters["issueCpuUs"] = benchmark::Counter(issueSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["lights"] = kLights;
    state.counters["objects"] = kObjects;
}
} // namespace DeferredLightsBenchmarkDetail

using namespace DeferredLightsBenchmarkDetail;

// The deferred lights pass: each light's stencil mark and its light draw.
static void BM_DeferredLights32Lights50Objects_Engine(benchmark::State& state)
{
    LightsWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("the deferred lights scene cannot run on this device");
        return;
    }
    const DeferredLightDrawHook previous = SetDeferredLightDrawHook(&CountLight);
    CaseFrame frame(world, *world.deferredCamera, world.deferredStack, kDeferredPath);
    Run(state, [&] {
        frame.SetupCamera(*world.device);
        RenderLightsPass(world, frame.camera, frame.results);
    });
    SetDeferredLightDrawHook(previous);
    state.counters["drawsPerLight"] = state.counters["draws"] / kLights;
    state.counters["lightsDrawn"] = g_LightsDrawn;
    state.counters["lightsMarked"] = g_LightsMarked;
}
BENCHMARK(BM_DeferredLights32Lights50Objects_Engine)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The forward loop over the opaque list (the dispatch's, made once), clearing the target first as
// the dispatch's opaque loop does: base passes and the additive passes of the lights reaching
// each sphere.
static void BM_DeferredLights32Lights50Objects_Baseline(benchmark::State& state)
{
    LightsWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("the deferred lights scene cannot run on this device");
        return;
    }
    CaseFrame frame(world, *world.forwardCamera, world.forwardStack, kForwardPath);
    CameraRenderLoop holder;
    CreateRenderLoopContext(frame.camera, world.shared, &holder.context);
    PrepareSortParameters(holder, false, false);
    BuildRenderQueueItems(*holder.context, nullptr, 0);
    Run(state, [&] {
        frame.SetupCamera(*world.device);
        RenderForwardShaderLoop(*holder.context, holder.context->opaqueItems, frame.results, true, false, true, 0);
    });
    ReleaseRenderLoopContext(holder);
    state.counters["passesPerObject"] = state.counters["draws"] / kObjects;
    state.counters["additiveDraws"] = state.counters["draws"] - kObjects;
}
BENCHMARK(BM_DeferredLights32Lights50Objects_Baseline)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The whole paths, as a measure beside the pair above (whose deferred side leaves out the G-buffer
// its forward side's base passes stand for): a Camera::Render of the scene through the dispatch on
// the deferred shading path (the depth texture this device's deferred path renders, the G-buffer,
// the lights pass and the final pass) against the same render on the forward path.
static void BM_DeferredPath32Lights50Objects_Engine(benchmark::State& state)
{
    LightsWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("the deferred lights scene cannot run on this device");
        return;
    }
    Run(state, [&] {
        world.Use(*world.deferredCamera, world.deferredStack);
        world.Render(*world.deferredCamera, kDeferredPath);
    });
}
BENCHMARK(BM_DeferredPath32Lights50Objects_Engine)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

static void BM_DeferredPath32Lights50Objects_Baseline(benchmark::State& state)
{
    LightsWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("the deferred lights scene cannot run on this device");
        return;
    }
    Run(state, [&] {
        world.Use(*world.forwardCamera, world.forwardStack);
        world.Render(*world.forwardCamera, kForwardPath);
    });
    state.counters["passesPerObject"] = state.counters["draws"] / kObjects;
}
BENCHMARK(BM_DeferredPath32Lights50Objects_Baseline)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
