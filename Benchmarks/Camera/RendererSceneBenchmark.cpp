// The renderer scene's per-camera work on one thread: render-node preparation of 10,000 visible
// mesh-like renderers (one material each) against a plain loop that copies the same transform
// information and material pointers into a std::vector<RenderNode> reserved in advance (the
// queue is made and destroyed untimed, and the case reports what the preparation leaves
// allocated per node); and the changes of 10,000 renderers toggled off within one busy phase,
// applied afterwards, against a std::vector that takes the same handles and erases them (swap
// with the last, highest first).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Benchmarks/Support/RendererWorld.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kRendererCount = 10000;

// A mesh renderer as far as the scene and preparation see one.
class BenchMeshRenderer : public Renderer
{
public:
    BenchMeshRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, kRendererMesh, mode) {}
    const TypeRecord* GetType() const override { return &ClassType::MeshRenderer; }
    static Object* Produce(MemLabelId label, ObjectCreationMode mode) { return ONDREL_NEW(BenchMeshRenderer, label)(label, mode); }
};

// What a mesh renderer's flatten does before its draw data: the shared steps, then the node's
// callbacks and keys.
void FlattenBenchMeshes(RenderNodePrepareContext& context)
{
    for (; context.position < static_cast<int32_t>(context.end); ++context.position)
    {
        BaseRenderer* renderer = context.Renderer();
        if (renderer == nullptr || renderer->GetRendererType() != kRendererMesh)
            break;
        if (context.IsRemoved())
            continue;
        RenderNode& node = context.nodes[context.writeIndex];
        std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
        if (!context.FlattenRendererData(*renderer, node, true))
            continue;
        node.batchingKey = 1;
        ++context.writeIndex;
    }
}

template <class T>
T* Make(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

struct World
{
    RendererScene scene;
    std::vector<BenchMeshRenderer*> renderers;
    Material* material = nullptr;
    // The preparation's input: the scene's dynamic list, every renderer visible.
    std::vector<int32_t> visible;
    RendererCullData cull[kRendererListCount];
    IndexList indices[kRendererListCount];

    World()
    {
        ClassImplementation mesh = GetClassImplementation(ClassType::MeshRenderer);
        mesh.factory = &BenchMeshRenderer::Produce;
        AttachClassImplementation(ClassType::MeshRenderer, mesh);
        InitializeRendererWorld();
        SetRendererScene(&scene);
        GetMessageHandler().ResolveCallbacks();
        RegisterRenderNodeCallbacks(kRendererMesh, &FlattenBenchMeshes, &FlattenBenchMeshes);
        material = Make<Material>(ClassType::Material);
        material->BuildProperties();
        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject* go = Make<GameObject>(ClassType::GameObject);
            go->AddComponentInternal(Make<Transform>(ClassType::Transform));
            go->QueryTransform()->SetLocalPosition(Vector3f(float(i % 100), float(i / 100), 0.0f));
            BenchMeshRenderer* r = Make<BenchMeshRenderer>(ClassType::MeshRenderer);
            r->SetMaterial(material->GetInstanceID(), 0);
            go->AddComponentInternal(r);
            go->Activate();
            r->UpdateTransformInfo();
            renderers.push_back(r);
        }
        for (int i = 0; i < kRendererCount; ++i)
            visible.push_back(i);
        GetDefaultMaterial();
    }
    void RefreshLists()
    {
        for (int list = 0; list < kRendererListCount; ++list)
        {
            cull[list] = RendererCullData();
            indices[list] = IndexList();
        }
        cull[kDynamicRendererList] = scene.GetDynamicRenderers();
        indices[kDynamicRendererList] = IndexList{visible.data(), int32_t(visible.size()), int32_t(visible.size())};
    }
};

World& GetWorld()
{
    static World* world = new World;
    return *world;
}

void BM_PrepareRenderNodes10000_Engine(benchmark::State& state)
{
    World& w = GetWorld();
    w.RefreshLists();
    int64_t allocations = 0;
    for (auto _ : state)
    {
        // The queue is made and destroyed untimed, as the baseline's vector is reserved untimed.
        state.PauseTiming();
        RenderNodeQueue* queue = ONDREL_NEW(RenderNodeQueue, kMemRenderer)(kMemRenderer);
        const int64_t before = EngineAllocations();
        state.ResumeTiming();
        EndPrepareRenderNodeQueue(BeginPrepareRenderNodeQueue(*queue, w.cull, w.indices, nullptr, 0, 0));
        benchmark::DoNotOptimize(queue->GetNodes());
        state.PauseTiming();
        allocations = EngineAllocations() - before;
        if (queue->size() != static_cast<size_t>(kRendererCount))
            state.SkipWithError("a renderer gave no node");
        ONDREL_DELETE(queue, kMemRenderer);
        state.ResumeTiming();
    }
    // What the preparation leaves allocated for the queue (node array and pages), per node.
    state.counters["allocations/node"] = double(allocations) / kRendererCount;
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount);
}
BENCHMARK(BM_PrepareRenderNodes10000_Engine)->Unit(benchmark::kMicrosecond);

void BM_PrepareRenderNodes10000_Baseline(benchmark::State& state)
{
    World& w = GetWorld();
    SharedMaterialData* record = w.material->AcquireSharedMaterialData();
    std::vector<RenderNode> nodes;
    nodes.reserve(kRendererCount);
    std::vector<RenderNodeMaterial> materials(kRendererCount);
    for (auto _ : state)
    {
        nodes.clear();
        for (int i = 0; i < kRendererCount; ++i)
        {
            BenchMeshRenderer* r = w.renderers[w.visible[i]];
            const RendererTransformInfo& info = r->GetTransformInfoInternal();
            RenderNode& node = nodes.emplace_back();
            node.worldMatrix = info.worldMatrix;
            node.prevWorldMatrix = info.prevWorldMatrix;
            node.worldBounds = info.worldBounds;
            node.localBounds = info.localBounds;
            node.transformType = info.transformType;
            materials[i] = RenderNodeMaterial{record, w.material->GetCustomRenderQueue()};
            node.materials = &materials[i];
            node.materialCount = 1;
            node.renderer = r;
            node.batchingKey = 1;
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    record->Release();
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount);
}
BENCHMARK(BM_PrepareRenderNodes10000_Baseline)->Unit(benchmark::kMicrosecond);

void BM_ApplyPendingChanges10000_Engine(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
    {
        w.scene.SetBusy(true);
        for (BenchMeshRenderer* r : w.renderers)
            r->SetEnabled(false);
        w.scene.SetBusy(false);
        w.scene.ApplyPendingChanges();
        state.PauseTiming();
        if (w.scene.GetRendererCount() != 0)
            state.SkipWithError("renderers left in the scene");
        for (BenchMeshRenderer* r : w.renderers)
            r->SetEnabled(true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount);
}
BENCHMARK(BM_ApplyPendingChanges10000_Engine)->Unit(benchmark::kMicrosecond);

void BM_ApplyPendingChanges10000_Baseline(benchmark::State& state)
{
    std::vector<RendererSceneEntry> entries(kRendererCount);
    std::vector<int32_t> handles(kRendererCount);
    for (int i = 0; i < kRendererCount; ++i)
        handles[i] = (i * 7919) % kRendererCount; // the renderers' handles in toggle order
    std::vector<int32_t> pending;
    for (auto _ : state)
    {
        for (int32_t handle : handles)
            pending.push_back(handle);
        std::sort(pending.begin(), pending.end());
        for (size_t i = pending.size(); i-- > 0;)
        {
            entries[pending[i]] = entries.back();
            entries.pop_back();
        }
        pending.clear();
        benchmark::DoNotOptimize(entries.data());
        state.PauseTiming();
        entries.resize(kRendererCount);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount);
}
BENCHMARK(BM_ApplyPendingChanges10000_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
