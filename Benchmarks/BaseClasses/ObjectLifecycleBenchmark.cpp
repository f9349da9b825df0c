// The object lifecycle's costs: (a) one unused-asset collection over 100,000 live objects, half
// of them unreferenced assets, beside one walk over the instance-id map that reads every object's
// type, and a collection through a 100,000-deep reference chain; (b) the main thread's part of
// batched deletion beside removing the same ids from the instance-id map alone; (c) the deletion
// thread fed 100,000 small objects per second (it must keep up without the writer ever waiting for
// stream space) and its burst rate beside destroying the objects in a plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <thread>
#include <vector>

#include "Platform/Console/Console.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kLiveObjects = 100000;
constexpr int kSceneObjects = 12500; // game object, transform and renderer each
constexpr int kReferencedAssets = kLiveObjects / 2 - 3 * kSceneObjects;
constexpr int kUnusedAssets = kLiveObjects / 2;
constexpr int kChainLength = 100000;
constexpr int kCommitObjects = 256 * 100;
constexpr int kObjectsPerSecond = 100000;

// An asset referencing other objects by id (a material, say).
class BenchAsset : public NamedObject
{
public:
    explicit BenchAsset(MemLabelId label) : NamedObject(label) {}
    const TypeRecord* GetType() const override { return &ClassType::Material; }
    void TransferRemapPPtr(ReferenceRemapTransfer& transfer) override { transfer.TransferPPtr(reference); }
    int32_t reference = 0;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(BenchAsset, label)(label); }
};

// A scene component referencing one asset (a renderer, say).
class BenchRenderer : public Component
{
public:
    explicit BenchRenderer(MemLabelId label) : Component(label) {}
    const TypeRecord* GetType() const override { return &ClassType::MeshFilter; }
    void TransferRemapPPtr(ReferenceRemapTransfer& transfer) override
    {
        Component::TransferRemapPPtr(transfer);
        transfer.TransferPPtr(asset);
    }
    int32_t asset = 0;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(BenchRenderer, label)(label); }
};

// The smallest deletable object.
class SmallObject : public Object
{
public:
    explicit SmallObject(MemLabelId label) : Object(label) {}
    uint64_t payload[2] = {};
};

int SilentConsole(int, const char*, va_list)
{
    return 0;
}

// A fresh object model with the classes above in place of two registered ones, the deletion
// thread running and the console silenced.
class LifecycleWorld
{
public:
    LifecycleWorld()
    {
        m_Saved[0] = GetClassImplementation(ClassType::Material);
        m_Saved[1] = GetClassImplementation(ClassType::MeshFilter);
        ClassImplementation asset = m_Saved[0], renderer = m_Saved[1];
        asset.factory = &BenchAsset::Produce;
        renderer.factory = &BenchRenderer::Produce;
        AttachClassImplementation(ClassType::Material, asset);
        AttachClassImplementation(ClassType::MeshFilter, renderer);
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        GameObject::InitializeClass();
        BatchDelete::Initialize();
        m_SavedHook = GetConsolePrintHook();
        SetConsolePrintHook(&SilentConsole);
    }
    ~LifecycleWorld()
    {
        BatchDelete::Cleanup();
        std::vector<Object*> left;
        GetInstanceIDMap()->ForEach([&left](int32_t, Object* object) { left.push_back(object); });
        for (Object* object : left)
            DeleteObjectInternal(object);
        SetConsolePrintHook(m_SavedHook);
        GameObject::CleanupClass();
        ClearGameManagerTable();
        CleanupObjectClass();
        AttachClassImplementation(ClassType::Material, m_Saved[0]);
        AttachClassImplementation(ClassType::MeshFilter, m_Saved[1]);
    }

    template <class T>
    static T* Make(const TypeRecord& type)
    {
        return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
    }
    static BenchAsset* MakeAsset(int32_t reference)
    {
        BenchAsset* asset = Make<BenchAsset>(ClassType::Material);
        asset->SetIsPersistent(true);
        asset->reference = reference;
        return asset;
    }
    // A game object with a transform and a renderer that references `asset`.
    static void MakeSceneObject(int32_t asset)
    {
        GameObject* go = Make<GameObject>(ClassType::GameObject);
        go->AddComponentInternal(Make<Transform>(ClassType::Transform));
        BenchRenderer* renderer = Make<BenchRenderer>(ClassType::MeshFilter);
        renderer->asset = asset;
        go->AddComponentInternal(renderer);
    }
    static void WaitUntilDeleted(uint64_t deleted)
    {
        while (BatchDelete::GetStatistics().deleted < deleted)
            std::this_thread::yield();
    }

private:
    ClassImplementation m_Saved[2];
    ConsolePrintHook m_SavedHook;
};

// Half the objects are scene objects and the assets they reach (pairs of referenced assets), the
// other half unreferenced assets that each collection unloads and the setup makes again.
void BuildCollectionWorld()
{
    for (int i = 0; i < kReferencedAssets / 2; ++i)
    {
        const int32_t leaf = LifecycleWorld::MakeAsset(0)->GetInstanceID();
        LifecycleWorld::MakeSceneObject(LifecycleWorld::MakeAsset(leaf)->GetInstanceID());
    }
    for (int i = kReferencedAssets / 2; i < kSceneObjects; ++i)
        LifecycleWorld::MakeSceneObject(0);
}

void BM_UnloadUnusedAssets_Engine(benchmark::State& state)
{
    LifecycleWorld world;
    BuildCollectionWorld();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kUnusedAssets; ++i)
            LifecycleWorld::MakeAsset(0);
        state.ResumeTiming();
        UnloadUnusedAssetsImmediate(false);
    }
    state.counters["live"] = static_cast<double>(GetInstanceIDMap()->Size() + kUnusedAssets);
    state.SetItemsProcessed(state.iterations() * kLiveObjects);
}
BENCHMARK(BM_UnloadUnusedAssets_Engine)->Unit(benchmark::kMillisecond);

// One walk over the same 100,000 objects reading each one's type.
void BM_UnloadUnusedAssets_Baseline(benchmark::State& state)
{
    LifecycleWorld world;
    BuildCollectionWorld();
    for (int i = 0; i < kUnusedAssets; ++i)
        LifecycleWorld::MakeAsset(0);
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        GetInstanceIDMap()->ForEach([&sum](int32_t, Object* object) { sum += reinterpret_cast<uintptr_t>(object->GetType()); });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLiveObjects);
}
BENCHMARK(BM_UnloadUnusedAssets_Baseline)->Unit(benchmark::kMillisecond);

// Every asset of the chain is reached only through the one before it: the work stack, not the
// call stack, carries the walk.
void BM_UnloadUnusedAssetsDeepChain(benchmark::State& state)
{
    LifecycleWorld world;
    int32_t next = 0;
    for (int i = 0; i < kChainLength; ++i)
        next = LifecycleWorld::MakeAsset(next)->GetInstanceID();
    LifecycleWorld::MakeSceneObject(next);
    const uint32_t live = GetInstanceIDMap()->Size();
    for (auto _ : state)
        UnloadUnusedAssetsImmediate(false);
    if (GetInstanceIDMap()->Size() != live)
        state.SkipWithError("the collection unloaded part of a reachable chain");
    state.SetItemsProcessed(state.iterations() * kChainLength);
}
BENCHMARK(BM_UnloadUnusedAssetsDeepChain)->Unit(benchmark::kMillisecond);

std::vector<Object*> MakeSmallObjects(int count)
{
    std::vector<Object*> objects;
    objects.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        SmallObject* object = ONDREL_NEW(SmallObject, kMemBaseObject)(kMemBaseObject);
        Object::AllocateAndAssignInstanceID(object);
        objects.push_back(object);
    }
    return objects;
}

void CommitInBatches(const std::vector<Object*>& objects, size_t first, size_t count)
{
    for (size_t done = 0; done < count;)
    {
        BatchDelete::Batch batch = BatchDelete::CreateBatch(static_cast<uint32_t>(count - done));
        for (uint32_t i = 0; i < batch.capacity; ++i)
            batch.objects[i] = objects[first + done + i];
        batch.filled = batch.capacity;
        done += batch.capacity;
        BatchDelete::CommitBatch(batch);
    }
}

// The main thread's part of deleting objects it holds: batches, registry removal, publication.
void BM_CommitBatch_Engine(benchmark::State& state)
{
    LifecycleWorld world;
    uint64_t deleted = BatchDelete::GetStatistics().deleted;
    for (auto _ : state)
    {
        state.PauseTiming();
        LifecycleWorld::WaitUntilDeleted(deleted);
        std::vector<Object*> objects = MakeSmallObjects(kCommitObjects);
        state.ResumeTiming();
        CommitInBatches(objects, 0, objects.size());
        deleted += objects.size();
    }
    state.SetItemsProcessed(state.iterations() * kCommitObjects);
}
BENCHMARK(BM_CommitBatch_Engine)->Unit(benchmark::kMicrosecond);

// Removing the same ids from the instance-id map alone, under its lock.
void BM_CommitBatch_Baseline(benchmark::State& state)
{
    LifecycleWorld world;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects = MakeSmallObjects(kCommitObjects);
        std::vector<int32_t> ids;
        ids.reserve(objects.size());
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        state.ResumeTiming();
        LockObjectCreation();
        InstanceIDMap& map = *GetInstanceIDMap();
        for (int32_t id : ids)
            map.Erase(id);
        UnlockObjectCreation();
        state.PauseTiming();
        for (Object* object : objects)
            DeleteObjectInternal(object);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCommitObjects);
}
BENCHMARK(BM_CommitBatch_Baseline)->Unit(benchmark::kMicrosecond);

// One second's worth at 100,000 objects a second, in slices of a millisecond: at the end the
// writer must never have waited for space, and what is still queued tells how far behind the
// deletion thread fell.
void BM_DeletionThreadAtHundredThousandPerSecond(benchmark::State& state)
{
    LifecycleWorld world;
    constexpr int kSlices = 1000;
    constexpr int kPerSlice = kObjectsPerSecond / kSlices;
    uint64_t deleted = BatchDelete::GetStatistics().deleted;
    double worstBacklog = 0;
    const uint64_t waitsBefore = BatchDelete::GetWriterWaitCount();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects = MakeSmallObjects(kObjectsPerSecond);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int slice = 0; slice < kSlices; ++slice)
        {
            CommitInBatches(objects, static_cast<size_t>(slice) * kPerSlice, kPerSlice);
            const uint64_t backlog = deleted + static_cast<uint64_t>(slice + 1) * kPerSlice - BatchDelete::GetStatistics().deleted;
            worstBacklog = std::max(worstBacklog, static_cast<double>(backlog));
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * (slice + 1)));
        }
        deleted += objects.size();
        LifecycleWorld::WaitUntilDeleted(deleted);
    }
    state.counters["writerWaits"] = static_cast<double>(BatchDelete::GetWriterWaitCount() - waitsBefore);
    state.counters["worstBacklog"] = worstBacklog;
    state.SetItemsProcessed(state.iterations() * kObjectsPerSecond);
}
BENCHMARK(BM_DeletionThreadAtHundredThousandPerSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

// As fast as the main thread can hand them over, until the deletion thread freed the last one.
void BM_DeleteSmallObjects_Engine(benchmark::State& state)
{
    LifecycleWorld world;
    uint64_t deleted = BatchDelete::GetStatistics().deleted;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects = MakeSmallObjects(kObjectsPerSecond);
        state.ResumeTiming();
        CommitInBatches(objects, 0, objects.size());
        deleted += objects.size();
        LifecycleWorld::WaitUntilDeleted(deleted);
    }
    state.SetItemsProcessed(state.iterations() * kObjectsPerSecond);
}
BENCHMARK(BM_DeleteSmallObjects_Engine)->Unit(benchmark::kMillisecond);

// The plain way: each object's registry removal, destructor and free in one loop on this thread.
void BM_DeleteSmallObjects_Baseline(benchmark::State& state)
{
    LifecycleWorld world;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects = MakeSmallObjects(kObjectsPerSecond);
        state.ResumeTiming();
        for (Object* object : objects)
            DeleteObjectInternal(object);
    }
    state.SetItemsProcessed(state.iterations() * kObjectsPerSecond);
}
BENCHMARK(BM_DeleteSmallObjects_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
