// Object references: dereferencing live objects against a std::unordered_map lookup of the same
// ids, and a binary write + read round trip of 10k references against memcpy of 12-byte records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

namespace
{
constexpr int kObjects = 10000;
constexpr int kLookups = 100000;

// Reports Material as its type, so the type system treats these objects as materials. Produce has
// the factory signature and ignores the creation mode.
class BenchObject : public EditorExtension
{
public:
    explicit BenchObject(MemLabelId label) : EditorExtension(label) {}
    const TypeRecord* GetType() const override { return &ClassType::Material; }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(BenchObject, label)(label); }
};

struct World
{
    // Raw pointers that nothing here deletes: the objects stay live after the world is built, so
    // the ids in queries still name them while the benchmarks run.
    std::vector<Object*> objects;
    std::vector<int32_t> queries;
};

// Builds the world on the first call and returns the same one afterwards, so both dereference
// benchmarks run the same queries over the same objects.
const World& GetWorld()
{
    static const World world = [] {
        World w;
        // Only the factory is replaced; the rest of Material's implementation is kept. This has to
        // happen before the loop below, whose Produce calls are meant to create BenchObject
        // instances.
        ClassImplementation implementation = GetClassImplementation(ClassType::Material);
        implementation.factory = &BenchObject::Produce;
        AttachClassImplementation(ClassType::Material, implementation);
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        for (int i = 0; i < kObjects; ++i)
            w.objects.push_back(Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault));
        // The fixed seed gives the same query order on each run. With 100000 draws over 10000
        // objects, an id comes up about ten times on average, in scattered order.
        std::mt19937 random(99);
        for (int i = 0; i < kLookups; ++i)
            w.queries.push_back(w.objects[random() % kObjects]->GetInstanceID());
        return w;
    }();
    return world;
}

void BM_PPtrDereference_Engine(benchmark::State& state)
{
    const World& world = GetWorld();
    // Each reference is built from an instance id before timing starts, so the loop measures
    // dereferencing alone.
    std::vector<PPtr<Object>> references(world.queries.begin(), world.queries.end());
    for (auto _ : state)
    {
        // Adding up the addresses makes every result count; the unsigned sum may wrap harmlessly,
        // as its value is never checked.
        uintptr_t sum = 0;
        for (const PPtr<Object>& reference : references)
            sum += reinterpret_cast<uintptr_t>(reference.Dereference());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_PPtrDereference_Engine)->Unit(benchmark::kMicrosecond);

void BM_PPtrDereference_Baseline(benchmark::State& state)
{
    const World& world = GetWorld();
    // Filled outside the timed loop, so only the lookups are measured.
    std::unordered_map<int32_t, Object*> map;
    for (Object* object : world.objects)
        map.emplace(object->GetInstanceID(), object);
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int32_t id : world.queries)
        {
            auto it = map.find(id);
            sum += reinterpret_cast<uintptr_t>(it == map.end() ? nullptr : it->second);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_PPtrDereference_Baseline)->Unit(benchmark::kMicrosecond);

struct References
{
    dynamic_array<PPtr<Object>> refs;
    static const char* GetTypeString() { return "References"; }
    // One template serves both directions: the write transfer reads refs, and the read transfer
    // fills it.
    template<class T>
    void Transfer(T& t) { t.Transfer(refs, "m_Refs"); }
};

void BM_PPtrRoundTrip_Engine(benchmark::State& state)
{
    References source, target;
    // Ids run -12, -14, down to -20010 for i = 9999. They are only stored and reloaded, never
    // dereferenced.
    for (int i = 0; i < kObjects; ++i)
        source.refs.push_back(PPtr<Object>(-12 - 2 * i));
    for (auto _ : state)
    {
        BlockMemoryCacheWriter memory(kMemTempAlloc);
        BinaryWriteTransfer write;
        write.SetupWrite(memory, 0);
        source.Transfer(write);
        // Writing must be completed before the blocks and file length are handed to the reader
        // below.
        write.CompleteWriting();
        // Reads from the writer's own blocks, so memory must outlive cacher and the block size
        // must be the writer's.
        MemoryCacherReadBlocks cacher(memory.GetCacheBlocks(), memory.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
        BinaryReadTransfer read;
        read.SetupRead(0).InitRead(cacher, 0, memory.GetFileLength());
        target.Transfer(read);
        read.GetCache().End();
        benchmark::DoNotOptimize(target.refs.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PPtrRoundTrip_Engine)->Unit(benchmark::kMicrosecond);

void BM_PPtrRoundTrip_Baseline(benchmark::State& state)
{
    // Usually padded to 16 bytes in memory, which is why the loops copy the two fields separately
    // to get packed 12-byte records.
    struct Record
    {
        int32_t fileID;
        int64_t pathID;
    };
    std::vector<Record> source(kObjects), target(kObjects);
    for (int i = 0; i < kObjects; ++i)
        source[i] = Record{-12 - 2 * i, 0};
    for (auto _ : state)
    {
        // A 4-byte count plus 10000 records makes 120004 bytes, allocated anew in each iteration.
        std::vector<uint8_t> bytes(4 + kObjects * 12);
        const int32_t count = kObjects;
        std::memcpy(bytes.data(), &count, 4);
        for (int i = 0; i < kObjects; ++i)
        {
            // Record i starts at 4 + 12 * i: for i = 1, fileID is at byte 16 and pathID at byte
            // 20, ending at 28 where record 2 begins.
            std::memcpy(bytes.data() + 4 + i * 12, &source[i].fileID, 4);
            std::memcpy(bytes.data() + 8 + i * 12, &source[i].pathID, 8);
        }
        for (int i = 0; i < kObjects; ++i)
        {
            std::memcpy(&target[i].fileID, bytes.data() + 4 + i * 12, 4);
            std::memcpy(&target[i].pathID, bytes.data() + 8 + i * 12, 8);
        }
        benchmark::DoNotOptimize(target.data());
    }
    // One item is a reference both written and read back, as in the engine's case.
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PPtrRoundTrip_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
