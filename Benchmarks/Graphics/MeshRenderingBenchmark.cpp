// Two steps of every camera render, on the null device with the registered classes:
// - binding render targets: RenderTexture::SetActive alternating between two created 256 x 256
//   textures, against building the same RenderTargetSetup by hand (surfaces, pending actions
//   taken and reset) and calling SetRenderTargets and SetViewport on the device;
// - flattening 10,000 visible mesh renderers (one mesh, one material) into render nodes with
//   the type's main-thread callback, against a loop that copies each renderer's two geometry
//   references (taking them, as a node must hold them), matrices and bounds into the nodes.
//   Setting up and releasing the queue and the references is not timed on either side.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Benchmarks/Support/RendererWorld.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderData.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"

namespace
{
constexpr int kFlattenedRenderers = 10000;

template <class T>
T* MakeObject(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

struct MeshRenderingWorld
{
    RenderTexture* targets[2] = {};
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    std::vector<MeshRenderer*> renderers;
    std::vector<RendererSceneEntry> entries;
    std::vector<int32_t> visible;

    MeshRenderingWorld()
    {
        InitializeRendererWorld();
        GetMessageHandler().ResolveCallbacks();
        SetGfxDevice(CreateGfxDeviceNull());
        MeshRenderer::RegisterRenderCallbacks();
        for (RenderTexture*& target : targets)
        {
            target = RenderTexture::CreateFromCode(61);
            target->SetWidth(256);
            target->SetHeight(256);
            target->Create();
        }

        mesh = MakeObject<Mesh>(ClassType::Mesh);
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 3);
        const uint16_t indices[3] = {0, 1, 2};
        mesh->SetIndices(indices, 3, true, 0, kPrimitiveTriangles, 0);
        mesh->RecalculateBounds();
        mesh->CreateMesh();
        material = Material::ProduceInitialized();
        GetDefaultMaterial();
        for (int i = 0; i < kFlattenedRenderers; ++i)
        {
            GameObject* go = MakeObject<GameObject>(ClassType::GameObject);
            go->AddComponentInternal(MakeObject<Transform>(ClassType::Transform));
            MeshRenderer* renderer = MakeObject<MeshRenderer>(ClassType::MeshRenderer);
            renderer->Reset();
            go->AddComponentInternal(renderer);
            go->Activate();
            go->QueryTransform()->SetLocalPosition(Vector3f(float(i % 100), float(i / 100), 0));
            renderer->SetMeshInstanceID(mesh->GetInstanceID());
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material->GetInstanceID(), 0);
            renderer->UpdateTransformInfo();
            renderers.push_back(renderer);
            RendererSceneEntry entry;
            entry.renderer = renderer;
            entries.push_back(entry);
            visible.push_back(i);
        }
    }
};

MeshRenderingWorld& GetMeshRenderingWorld()
{
    static MeshRenderingWorld* world = new MeshRenderingWorld;
    return *world;
}

// What SetActive gives the device for one texture, built directly.
void BindByHand(GfxDevice& device, RenderTexture& texture)
{
    RenderTargetSetup setup;
    setup.colorCount = 1;
    setup.color[0] = texture.m_ColorSurface;
    setup.colorLoadAction[0] = texture.m_ColorSurface->loadAction;
    setup.colorStoreAction[0] = texture.m_ColorSurface->storeAction;
    texture.m_ColorSurface->loadAction = texture.m_ColorSurface->storeAction = 0;
    setup.depth = texture.m_DepthSurface;
    setup.depthLoadAction = texture.m_DepthSurface->loadAction;
    setup.depthStoreAction = texture.m_DepthSurface->storeAction;
    texture.m_DepthSurface->loadAction = texture.m_DepthSurface->storeAction = 0;
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt{0, 0, texture.m_ColorSurface->width, texture.m_ColorSurface->height});
}

void BM_RenderTextureSetActive_Engine(benchmark::State& state)
{
    MeshRenderingWorld& world = GetMeshRenderingWorld();
    int which = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(RenderTexture::SetActive(world.targets[which]));
        which ^= 1;
    }
    RenderTexture::SetActive(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderTextureSetActive_Engine);

void BM_RenderTextureSetActive_Baseline(benchmark::State& state)
{
    MeshRenderingWorld& world = GetMeshRenderingWorld();
    GfxDevice& device = *GetGfxDevice();
    int which = 0;
    for (auto _ : state)
    {
        BindByHand(device, *world.targets[which]);
        which ^= 1;
        benchmark::ClobberMemory();
    }
    RenderTexture::SetActive(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderTextureSetActive_Baseline);

// A queue of room for every renderer and a context over the whole visible run.
struct FlattenTarget
{
    explicit FlattenTarget(MeshRenderingWorld& world) : queue(kMemTempAlloc)
    {
        queue.Reserve(world.renderers.size());
        queue.SetSize(world.renderers.size());
        context.nodes = queue.GetNodes();
        context.pageBuffer = &queue.GetLinearBuffer();
        context.sceneList = RendererCullData{world.entries.data(), nullptr, static_cast<uint32_t>(world.entries.size())};
        context.visibleIndices = world.visible.data();
        context.end = static_cast<uint32_t>(world.visible.size());
    }
    RenderNodeQueue queue;
    RenderNodePrepareContext context;
};

void BM_FlattenMeshRenderers10000_Engine(benchmark::State& state)
{
    MeshRenderingWorld& world = GetMeshRenderingWorld();
    const RenderNodeFlattenFunction flatten = GetRenderNodeCallbacks(kRendererMesh).mainThread;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto target = std::make_unique<FlattenTarget>(world);
        state.ResumeTiming();
        flatten(target->context);
        benchmark::DoNotOptimize(target->context.writeIndex);
        state.PauseTiming();
        target->queue.SetSize(target->context.writeIndex);
        target.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFlattenedRenderers);
}
BENCHMARK(BM_FlattenMeshRenderers10000_Engine)->Unit(benchmark::kMicrosecond);

void BM_FlattenMeshRenderers10000_Baseline(benchmark::State& state)
{
    MeshRenderingWorld& world = GetMeshRenderingWorld();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto target = std::make_unique<FlattenTarget>(world);
        std::vector<MeshRenderData> records(world.renderers.size());
        state.ResumeTiming();
        RenderNode* nodes = target->queue.GetNodes();
        for (size_t i = 0; i < world.visible.size(); ++i)
        {
            const MeshRenderer& renderer = *static_cast<const MeshRenderer*>(
                static_cast<const Renderer*>(world.entries[static_cast<size_t>(world.visible[i])].renderer));
            const RendererTransformInfo& info = renderer.GetTransformInfoInternal();
            RenderNode& node = nodes[i];
            node.worldMatrix = info.worldMatrix;
            node.prevWorldMatrix = info.prevWorldMatrix;
            node.worldBounds = info.worldBounds;
            node.localBounds = info.localBounds;
            const Mesh& mesh = *renderer.GetCachedMesh();
            records[i].meshData = mesh.AcquireSharedMeshData();
            records[i].meshBuffers = mesh.AcquireMeshBuffers();
            node.customData = &records[i];
        }
        benchmark::ClobberMemory();
        state.PauseTiming();
        for (size_t i = 0; i < world.visible.size(); ++i)
            ReleaseMeshRenderData(records[i]);
        target->queue.SetSize(0);
        target.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFlattenedRenderers);
}
BENCHMARK(BM_FlattenMeshRenderers10000_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
