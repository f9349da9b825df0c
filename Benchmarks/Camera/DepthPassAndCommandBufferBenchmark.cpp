// Per-camera costs on a recording device whose per-draw slots do nothing. GlobalVectors: executing a command buffer of 1,000
// SetGlobalVector commands (1,000 names) into the pass context's sheet, against 1,000 direct
// ShaderPropertySheet::SetVector calls with the same names and values. DepthPass: the depth pass
// over 10,000 opaque nodes (one material with a shadow-caster pass, preparation, job sort and the
// batched draws), against the forward opaque loop over the same nodes (its items, passes, sort and
// draws). MotionVectorObjects: the motion-vector loop over 1,000 moving opaque nodes (the camera
// pass, the draw list, its sort and one object draw each), against the forward opaque loop over
// the same nodes. The loops apply passes through a pass function that does nothing; the nodes'
// draw callbacks only count.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/Support/RendererWorld.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferRecorder.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/MotionVectorsLoop.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
constexpr int kVectorCount = 1000;
constexpr int kNodeCount = 10000;
constexpr int kMovingNodeCount = 1000;
uint64_t g_Draws = 0;

class BenchScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 1280; }
    int GetHeight() override { return 720; }
};

void CountDraw(const RenderNodeQueue&, uint32_t, const void*, int)
{
    ++g_Draws;
}
void CountBatch(const RenderNodeQueue&, const RenderNodeBatch& batch, const void*)
{
    g_Draws += batch.count;
}
int ApplyNothing(SharedMaterialData*, ShaderPassContext&, Shader*, ShaderPass*, int, void*, DrawPassInfo&)
{
    return 1;
}

// The device of every case: the recording device with the slots that draws reach (the per-draw
// sheet, the mirrored-transform state, pass state) doing nothing, so that both sides of a pair
// measure the loops and not the test device's call log, which allocates the arguments of every
// call it keeps. The loops still make every call; the slots' calls are counted.
class QuietSlotsDevice final : public RecordingGfxDevice
{
public:
    void ApplyShaderProperties(const ShaderPropertySheet&) override { ++quietCalls; }
    void SetOddNegativeScale(bool) override { ++quietCalls; }
    void RecordSetPassCall() override {}
    void SetShadersThreadable(GpuProgram* const[kGfxShaderStageCount], const GpuProgramParameters* const[kGfxShaderStageCount],
        const uint8_t* const[kGfxShaderStageCount]) override
    {
        ++quietCalls;
    }
    void SetBlendState(const DeviceBlendState*) override { ++quietCalls; }
    void SetDepthState(const DeviceDepthState*) override { ++quietCalls; }
    void SetRasterState(const DeviceRasterState*) override { ++quietCalls; }
    void SetStencilState(const DeviceStencilState*, int) override { ++quietCalls; }
    uint64_t quietCalls = 0;
};

// The calls the device still records are dropped between iterations, out of the timing, so that
// neither side pays for a log grown over the whole run.
uint64_t g_DeviceCalls = 0;
void DropRecordedCalls(benchmark::State& state, QuietSlotsDevice& device)
{
    state.PauseTiming();
    g_DeviceCalls += device.GetCalls().size() + device.quietCalls;
    device.quietCalls = 0;
    device.ClearCalls();
    state.ResumeTiming();
}

template <class T>
T* Make(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

struct World
{
    BenchScreen screen;
    QuietSlotsDevice device;
    ShaderPassContext context{kMemDefault};
    std::vector<int32_t> names;
    RenderingCommandBuffer* buffer = nullptr;
    Camera* camera = nullptr;
    Shader* shader = nullptr;
    SharedMaterialData* material = nullptr;
    std::vector<RenderNodeMaterial> nodeMaterials;

    World()
    {
        InitializeRendererWorld();
        Camera::InitializeClass();
        InitializePropertyNames(nullptr);
        InitShaderTags();
        SetScreenManager(&screen);
        SetGfxDevice(&device);
        buffer = ONDREL_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
        CommandBufferRecorder recorder(*buffer);
        for (int i = 0; i < kVectorCount; ++i)
        {
            names.push_back(GetPropertyNameId(("_BenchVector" + std::to_string(i)).c_str()));
            recorder.SetGlobalVector(names.back(), Vector4f(float(i), 1.0f, 2.0f, 3.0f));
        }

        GameObject* go = Make<GameObject>(ClassType::GameObject);
        go->AddComponentInternal(Make<Transform>(ClassType::Transform));
        go->QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
        camera = Make<Camera>(ClassType::Camera);
        camera->Reset();
        go->AddComponentInternal(camera);
        GetRenderManager().SetCurrentCamera(camera);

        // One subshader: an untagged forward pass and a shadow caster.
        shader = Make<Shader>(ClassType::Shader);
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* sub = ONDREL_NEW(SubShader, kMemShader)();
        sub->AddPass(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal));
        ShaderPass* caster = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
        caster->GetTags()[GetShaderTagID("LightMode")] = GetShaderTagID("ShadowCaster");
        caster->ClassifyLightMode();
        sub->AddPass(caster);
        form->AddSubShader(sub);
        shader->SetRuntimeShader(form);
        form->Resolve(shader);
        material = ONDREL_NEW(SharedMaterialData, kMemShader)(kMemShader);
        material->shaderInstanceID = shader->GetInstanceID();
        material->materialInstanceID = 2;
        nodeMaterials.assign(kNodeCount, RenderNodeMaterial{material, -1});
        SetDepthAndReplacementPassApplyFunction(&ApplyNothing);
        SetForwardLoopPassApplyFunction(&ApplyNothing);
    }

    // The nodes of one render: a grid of quads in front of the camera.
    SharedRendererData* MakeNodes(int count = kNodeCount, bool moving = false)
    {
        SharedRendererData* shared = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
        shared->renderNodes.Reserve(count);
        for (int i = 0; i < count; ++i)
        {
            RenderNode& node = *shared->renderNodes.AddNode();
            const Vector3f centre(float(i % 100) - 50.0f, float(i / 100) - 50.0f, float(i % 37));
            node.worldMatrix.SetTranslate(centre);
            node.worldBounds = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
            node.nodeKind = kRenderNodeRenderer;
            node.lightmapIndex = 0xFFFF;
            node.realtimeLightmapIndex = 0xFFFF;
            node.probeVolumeIndex = -1;
            node.sortingGroup = 0xFFFFFu << 12;
            node.materialCount = 1;
            node.materials = &nodeMaterials[size_t(i)];
            node.geometryID = 1 + i % 8;
            node.batchingKey = DrawBatcher::kKeyMayBatch;
            node.drawCallback = &CountDraw;
            node.drawMultipleCallback = &CountBatch;
            node.prevWorldMatrix = node.worldMatrix;
            if (moving)
            {
                node.prevWorldMatrix.SetTranslate(centre - Vector3f(0.1f, 0.0f, 0.0f));
                node.rendererFlags = 1u << RendererFlags::kMotionVectorsShift;
            }
            material->AddRef();
        }
        shared->renderNodes.SetJobNodeCount(count);
        return shared;
    }
};

World& GetWorld()
{
    static World* world = new World;
    return *world;
}

void BM_GlobalVectors_Engine(benchmark::State& state)
{
    World& world = GetWorld();
    RenderNodeQueue queue(kMemTempAlloc);
    for (auto _ : state)
    {
        world.buffer->Execute(world.context, queue, false, nullptr, kCommandBufferGraphicsQueue, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVectorCount);
}
BENCHMARK(BM_GlobalVectors_Engine);

void BM_GlobalVectors_Baseline(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        for (int i = 0; i < kVectorCount; ++i)
            world.context.properties.SetVector(FastPropertyName(world.names[size_t(i)]), Vector4f(float(i), 1.0f, 2.0f, 3.0f), 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVectorCount);
}
BENCHMARK(BM_GlobalVectors_Baseline);

void BM_DepthPass_Engine(benchmark::State& state)
{
    World& world = GetWorld();
    SharedRendererData* shared = world.MakeNodes();
    g_Draws = 0;
    for (auto _ : state)
        RenderDepthPass(shared, ReplacementSelector{}, false, world.context);
    state.counters["draws"] = double(g_Draws) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kNodeCount);
    shared->Release();
}
BENCHMARK(BM_DepthPass_Engine)->Unit(benchmark::kMicrosecond);

void BM_DepthPass_Baseline(benchmark::State& state)
{
    World& world = GetWorld();
    SharedRendererData* shared = world.MakeNodes();
    CullResults results;
    results.camera = world.camera;
    results.culled = true;
    // The items are the dispatch's, made once: the loop alone is timed.
    CameraRenderLoop holder;
    CreateRenderLoopContext(*world.camera, shared, &holder.context);
    PrepareSortParameters(holder, false, false);
    BuildRenderQueueItems(*holder.context, nullptr, 0);
    g_Draws = 0;
    for (auto _ : state)
        RenderForwardShaderLoop(*holder.context, holder.context->opaqueItems, results, true, false, false, 0);
    ReleaseRenderLoopContext(holder);
    state.counters["draws"] = double(g_Draws) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kNodeCount);
    shared->Release();
}
BENCHMARK(BM_DepthPass_Baseline)->Unit(benchmark::kMicrosecond);

// The forward loop over the moving nodes, as the baseline of the motion-vector loop.
void BM_MotionVectorObjects_Baseline(benchmark::State& state)
{
    World& world = GetWorld();
    SharedRendererData* shared = world.MakeNodes(kMovingNodeCount, true);
    CullResults results;
    results.camera = world.camera;
    results.culled = true;
    CameraRenderLoop holder;
    CreateRenderLoopContext(*world.camera, shared, &holder.context);
    PrepareSortParameters(holder, false, false);
    BuildRenderQueueItems(*holder.context, nullptr, 0);
    g_Draws = 0;
    g_DeviceCalls = 0;
    world.device.quietCalls = 0;
    world.device.ClearCalls();
    for (auto _ : state)
    {
        RenderForwardShaderLoop(*holder.context, holder.context->opaqueItems, results, true, false, false, 0);
        DropRecordedCalls(state, world.device);
    }
    ReleaseRenderLoopContext(holder);
    state.counters["draws"] = double(g_Draws) / double(state.iterations());
    state.counters["device calls"] = double(g_DeviceCalls) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kMovingNodeCount);
    shared->Release();
}
BENCHMARK(BM_MotionVectorObjects_Baseline)->Unit(benchmark::kMicrosecond);

void BM_MotionVectorObjects_Engine(benchmark::State& state)
{
    World& world = GetWorld();
    SharedRendererData* shared = world.MakeNodes(kMovingNodeCount, true);
    // The built-in motion-vector shader: two passes, then the objects' MOTIONVECTORS pass.
    Shader* motion = Make<Shader>(ClassType::Shader);
    RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
    SubShader* sub = ONDREL_NEW(SubShader, kMemShader)();
    for (int p = 0; p < 3; ++p)
    {
        ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
        if (p == 2)
        {
            pass->GetTags()[GetShaderTagID("LightMode")] = GetShaderTagID("MOTIONVECTORS");
            pass->ClassifyLightMode();
        }
        sub->AddPass(pass);
    }
    form->AddSubShader(sub);
    motion->SetRuntimeShader(form);
    form->Resolve(motion);
    GraphicsSettings* settings = Make<GraphicsSettings>(ClassType::GraphicsSettings);
    settings->m_BuiltinShaders[GraphicsSettings::kMotionVectors].m_Shader.instanceID = motion->GetInstanceID();
    SetGameManager(6, settings);
    GetGraphicsCaps().supportsRenderTextureFormat[13] = true;
    world.camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
    CameraStackState stack;
    stack.currentCamera = stack.firstCamera = stack.lastCamera = world.camera;
    GetRenderManager().SetCurrentCamera(world.camera, &stack);
    SetMotionVectorPassApplyFunction(&ApplyNothing);
    CameraRenderLoop holder;
    CreateRenderLoopContext(*world.camera, shared, &holder.context);
    PrepareSortParameters(holder, false, false);
    BuildRenderQueueItems(*holder.context, nullptr, 0);
    g_Draws = 0;
    g_DeviceCalls = 0;
    world.device.quietCalls = 0;
    world.device.ClearCalls();
    for (auto _ : state)
    {
        RenderMotionVectors(*holder.context);
        DropRecordedCalls(state, world.device);
    }
    ReleaseRenderLoopContext(holder);
    state.counters["draws"] = double(g_Draws) / double(state.iterations());
    state.counters["device calls"] = double(g_DeviceCalls) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kMovingNodeCount);
    SetMotionVectorPassApplyFunction(nullptr);
    ReleaseStackTextures(stack);
    GetRenderManager().SetCurrentCamera(world.camera);
    world.camera->SetDepthTextureMode(0);
    SetGameManager(6, nullptr);
    shared->Release();
}
BENCHMARK(BM_MotionVectorObjects_Engine)->Unit(benchmark::kMicrosecond);
} // namespace
