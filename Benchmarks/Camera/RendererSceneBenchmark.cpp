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
#include "Runtime/BaseClasses/LoadedObjectCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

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

    // The basic flatten as plain stores from the renderer's own fields: the fixed values, the
    // transform information, the block from the static batch information through the flags, the
    // property sheet (none here), the LOD mask, the instance id, the layer the culling entry holds.
    void FlattenPlain(RenderNode& node, int layer) const
    {
        node.drawCallback = nullptr;
        node.drawMultipleCallback = nullptr;
        node.batchingKey = 1;
        node.batchingKey2 = 0;
        node.customDrawCallback = nullptr;
        node.worldMatrix = m_TransformInfo.worldMatrix;
        node.prevWorldMatrix = m_TransformInfo.prevWorldMatrix;
        node.worldBounds = m_TransformInfo.worldBounds;
        node.localBounds = m_TransformInfo.localBounds;
        node.transformType = m_TransformInfo.transformType;
        node.staticBatchInfo = m_StaticBatchInfo;
        node.sortingKey = m_SortingKey;
        node.sortingGroup = m_SortingGroup;
        node.customProperties = m_CustomProperties;
        node.lightmapScaleOffset = m_LightmapScaleOffset;
        node.realtimeLightmapScaleOffset = m_RealtimeLightmapScaleOffset;
        node.lightmapIndex = m_LightmapIndex;
        node.realtimeLightmapIndex = m_RealtimeLightmapIndex;
        node.lightProbeHint = m_LightProbeHint;
        node.rendererFlags = m_RendererFlags;
        node.nodeKind = 0;
        node.layer = layer;
        node.geometryID = 0;
        node.lodFade = 0.0f;
        node.lodMask = m_LODGroup != nullptr ? m_LODMask : 0;
        node.sortingFudge = 0.0f;
        node.customPropertiesHash = 0;
        node.customPropertiesLayoutHash = 0;
        node.probeVolumeIndex = -1;
        node.subSortOrder = 0;
        node.probeAnchorIndices[0] = -1;
        node.customData = nullptr;
        node.cleanupCallback = nullptr;
        node.rendererInstanceID = GetInstanceID();
        node.renderer = const_cast<BenchMeshRenderer*>(this);
    }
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
            r->SetMaterialCount(1);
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

// What preparation must do for each visible renderer, in a plain loop with no jobs, runs, deferral
// or pages: the basic flatten (the node's fixed fields, its transform information and the block
// from the static batch information through the renderer flags, the LOD mask and the component's
// instance id, the layer as the culling entry holds it) and the material list (the material found
// among loaded objects by its id, its shared data taken with a reference counted locally and
// added in one step, its custom queue), into
// a std::vector<RenderNode> reserved in advance. Beside the engine case this is the floor of its
// cost; the references are given back untimed.
template <bool WithMaterials>
void FlattenSteps(benchmark::State& state)
{
    World& w = GetWorld();
    const RendererSceneEntry* entries = w.scene.GetDynamicRenderers().entries;
    std::vector<RenderNode> nodes;
    nodes.reserve(kRendererCount);
    std::vector<RenderNodeMaterial> materials(kRendererCount);
    for (auto _ : state)
    {
        nodes.clear();
        // The references on the one shared record are counted here and added in one step.
        ThreadSharedReferenceBatch<SharedMaterialData> references;
        for (int i = 0; i < kRendererCount; ++i)
        {
            // The renderers are scattered over the heap: each is asked for well ahead.
            if (i + 32 < kRendererCount)
            {
                const char* far = reinterpret_cast<const char*>(w.renderers[size_t(w.visible[size_t(i + 32)])]);
                for (size_t offset = 0; offset < sizeof(BenchMeshRenderer); offset += 64)
                    __builtin_prefetch(far + offset);
            }
            const int32_t index = w.visible[size_t(i)];
            const BaseRenderer& r = *entries[index].renderer;
            RenderNode& node = nodes.emplace_back();
            r.FlattenBasicData(node, 0.0f, entries[index].layer);
            node.batchingKey = 1;
            if (!WithMaterials)
                continue;
            const Material* material = static_cast<const Material*>(Object::IDToPointerThreadSafe(r.GetMaterial(0), true));
            SharedMaterialData* data = material->GetReadySharedMaterialDataThreaded();
            references.Take(data);
            materials[size_t(i)] = RenderNodeMaterial{data, material->GetCustomRenderQueue()};
            node.materials = &materials[size_t(i)];
            node.materialCount = 1;
        }
        references.Flush();
        benchmark::DoNotOptimize(nodes.data());
        benchmark::DoNotOptimize(materials.data());
        state.PauseTiming();
        for (RenderNodeMaterial& m : materials)
            if (WithMaterials)
                m.sharedMaterial->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount);
}
void BM_PrepareRenderNodes10000_FlattenOnly(benchmark::State& state)
{
    FlattenSteps<true>(state);
}
BENCHMARK(BM_PrepareRenderNodes10000_FlattenOnly)->Unit(benchmark::kMicrosecond);

// The basic flatten alone, without the material list.
void BM_PrepareRenderNodes10000_BasicFlattenOnly(benchmark::State& state)
{
    FlattenSteps<false>(state);
}
BENCHMARK(BM_PrepareRenderNodes10000_BasicFlattenOnly)->Unit(benchmark::kMicrosecond);

// The floor in plain code: per visible renderer, only the stores the basic flatten requires
// (FlattenPlain, no clearing of the whole node) and the material list's required steps (the id
// read from the renderer's list, the material resolved among loaded objects through a one-entry
// memo, its ready record referenced through a batch, its custom queue) into a std::vector<RenderNode>
// reserved in advance; no jobs, runs, deferral or pages. The references are given back untimed.
void BM_PrepareRenderNodes10000_PlainFloor(benchmark::State& state)
{
    World& w = GetWorld();
    const RendererSceneEntry* entries = w.scene.GetDynamicRenderers().entries;
    std::vector<RenderNode> nodes;
    nodes.reserve(kRendererCount);
    std::vector<RenderNodeMaterial> materials(kRendererCount);
    for (auto _ : state)
    {
        nodes.clear();
        LoadedObjectCache lookup;
        ThreadSharedReferenceBatch<SharedMaterialData> references;
        for (int i = 0; i < kRendererCount; ++i)
        {
            if (i + 12 < kRendererCount)
            {
                const char* far = reinterpret_cast<const char*>(w.renderers[size_t(w.visible[size_t(i + 12)])]);
                for (size_t offset = 0; offset < sizeof(BenchMeshRenderer); offset += 64)
                    __builtin_prefetch(far + offset);
            }
            const int32_t index = w.visible[size_t(i)];
            const BenchMeshRenderer& r = *static_cast<const BenchMeshRenderer*>(static_cast<const Renderer*>(entries[index].renderer));
            RenderNode& node = nodes.emplace_back();
            r.FlattenPlain(node, entries[index].layer);
            const dynamic_array<int32_t>& ids = r.GetMaterialIDs();
            const Material* material = static_cast<const Material*>(lookup.FindThreadSafe(ids[0]));
            SharedMaterialData* data = material->GetReadySharedMaterialDataThreaded();
            references.Take(data);
            materials[size_t(i)] = RenderNodeMaterial{data, material->GetCustomRenderQueue()};
            node.materials = &materials[size_t(i)];
            node.materialCount = static_cast<int32_t>(ids.size());
        }
        references.Flush();
        benchmark::DoNotOptimize(nodes.data());
        benchmark::DoNotOptimize(materials.data());
        state.PauseTiming();
        for (RenderNodeMaterial& m : materials)
            m.sharedMaterial->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount);
}
BENCHMARK(BM_PrepareRenderNodes10000_PlainFloor)->Unit(benchmark::kMicrosecond);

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

// What each toggle must do besides the scene's own queue and removal (the baseline's work): a
// renderer leaving the scene makes its transform uninteresting to its type's transform system,
// and its game object's renderer count (a hash map from game-object id) drops to 0, which takes
// the object out of the map and out of the parent-hierarchy system's interest. Here those steps
// run on the same kind of hash map and the same two transform dispatches, each toggle followed by the
// baseline's push, then the baseline's sort and erase: beside the engine case, how much of its
// cost those steps take. The steps are undone untimed.
template <bool WithCounts>
void LeaveSceneSteps(benchmark::State& state)
{
    World& w = GetWorld();
    struct Leaving
    {
        TransformHierarchy* hierarchy;
        uint32_t index;
        int32_t gameObject;
    };
    std::vector<Leaving> leaving;
    for (BenchMeshRenderer* r : w.renderers)
    {
        const TransformAccess access = r->GetGameObject()->QueryTransform()->GetTransformAccess();
        leaving.push_back(Leaving{access.hierarchy, access.index, r->GetGameObject()->GetInstanceID()});
    }
    RendererTransformHandlers* table = GetRendererTransformHandlers();
    TransformChangeDispatch* dispatch = table != nullptr ? table->GetDispatch() : nullptr;
    const int system = table != nullptr ? table->GetTransformSystem(kRendererMesh) : -1;
    TransformHierarchyChangeDispatch* hierarchyDispatch = GetTransformHierarchyChangeDispatch();
    const int hierarchySystem = Renderer::GetParentHierarchySystem();
    // A step whose system is not registered in this process is skipped, as the renderer skips it.
    const bool typeInterest = dispatch != nullptr && system != -1;
    const bool hierarchyInterest = hierarchyDispatch != nullptr && hierarchySystem != -1;
    state.counters["transform systems"] = double(typeInterest) + double(hierarchyInterest);
    HashMap<int32_t, int32_t, IntegerKeyHasher> counts(kMemRenderer);
    for (const Leaving& l : leaving)
        counts.FindOrInsert(l.gameObject) = 1;
    std::vector<RendererSceneEntry> entries(kRendererCount);
    std::vector<int32_t> handles(kRendererCount);
    for (int i = 0; i < kRendererCount; ++i)
        handles[i] = (i * 7919) % kRendererCount;
    std::vector<int32_t> pending;
    for (auto _ : state)
    {
        for (int i = 0; i < kRendererCount; ++i)
        {
            const Leaving& l = leaving[size_t(i)];
            if (typeInterest)
                dispatch->SetSystemInterested(*l.hierarchy, l.index, system, false);
            int32_t* count = WithCounts ? counts.Find(l.gameObject) : nullptr;
            if (!WithCounts || (count != nullptr && --*count <= 0))
            {
                if (WithCounts)
                    counts.Erase(l.gameObject);
                if (hierarchyInterest)
                    hierarchyDispatch->SetSystemInterested(*l.hierarchy, l.index, hierarchySystem, false);
            }
            pending.push_back(handles[size_t(i)]);
        }
        std::sort(pending.begin(), pending.end());
        for (size_t i = pending.size(); i-- > 0;)
        {
            entries[pending[i]] = entries.back();
            entries.pop_back();
        }
        pending.clear();
        benchmark::DoNotOptimize(entries.data());
        benchmark::DoNotOptimize(counts.Find(leaving[0].gameObject));
        state.PauseTiming();
        entries.resize(kRendererCount);
        for (const Leaving& l : leaving)
        {
            if (typeInterest)
                dispatch->SetSystemInterested(*l.hierarchy, l.index, system, true);
            if (hierarchyInterest)
                hierarchyDispatch->SetSystemInterested(*l.hierarchy, l.index, hierarchySystem, true);
            counts.FindOrInsert(l.gameObject) = 1;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount);
}
void BM_ApplyPendingChanges10000_LeaveSceneOnly(benchmark::State& state)
{
    LeaveSceneSteps<true>(state);
}
BENCHMARK(BM_ApplyPendingChanges10000_LeaveSceneOnly)->Unit(benchmark::kMicrosecond);

// The same without the count map: only the transform-interest changes beside the baseline's work.
void BM_ApplyPendingChanges10000_InterestOnly(benchmark::State& state)
{
    LeaveSceneSteps<false>(state);
}
BENCHMARK(BM_ApplyPendingChanges10000_InterestOnly)->Unit(benchmark::kMicrosecond);
} // namespace
