// The texture-id map beside plain baselines: a hit lookup against the dense hash map's own find
// over the same 4,096 ids; lookups beside a thread doing 1,000 registrations and removals per
// millisecond against the same lookups alone; and the device's cached world-view matrix against
// the product it recomputes after SetWorldMatrix.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// The environment registers the same ids and values in the engine's map and in a dense hash map,
// and the lookup benchmarks sum the values found so that no lookup can be dropped. PacedWriter
// changes the engine's map from a second thread while the calling thread reads it, using ids that
// the readers never ask for. The matrix pair at the end uses a separate recording device, created
// after the environment has initialized memory. Both environment and device are made on first use
// and kept for the later benchmarks.
constexpr uint32_t kIdCount = 4096;
// The writer uses 900,000 to 900,007. The ids looked up end at 11 + 4,095 * 3 = 12,296, so a
// removal never takes away an id that a reader expects to find.
constexpr uint32_t kWriterFirstId = 900000;
constexpr uint32_t kWriterIdCount = 8;

struct IdMapEnvironment
{
    IdMapEnvironment()
    {
        InitializeMemory();
        map = new TextureIdMap(&frames);
        // dense_hash_map needs its empty key before the first insertion and its deleted key before
        // the first erase. Neither value may be used as an id.
        dense.set_empty_key(TextureIdMap::kEmptyKey);
        dense.set_deleted_key(TextureIdMap::kDeletedKey);
        for (uint32_t i = 0; i < kIdCount; ++i)
        {
            const uint32_t id = 11 + i * 3;
            ids.push_back(id);
            // The value is derived from the id, 11 giving 88 for instance, and the dense map gets
            // the same one, so both lookups add up to the same sum.
            map->Update(id, uint64_t(id) * 8);
            dense[id] = uint64_t(id) * 8;
        }
        // The writer's ids once, so that every case reads the table at the size the writer
        // leaves it (the first of them grows it).
        for (uint32_t id = kWriterFirstId; id < kWriterFirstId + kWriterIdCount; ++id)
        {
            map->Update(id, 1);
            map->Erase(id);
            dense[id] = 1;
            dense.erase(id);
        }
        frames.Run();
        frames.Run();
    }
    EndOfFrameCallbackQueue frames;
    TextureIdMap* map;
    google::dense_hash_map<uint32_t, uint64_t, GfxGenericHash<uint32_t>> dense;
    std::vector<uint32_t> ids;
};

IdMapEnvironment& IdMapEnv()
{
    static IdMapEnvironment s_Environment;
    return s_Environment;
}

const uint64_t kFallback = 0;

// Dereferences whatever Find returns, with kFallback passed for an id that is not there. The ids
// given to it were all registered by the environment, so the timed lookups are hits.
uint64_t FindAll(const TextureIdMap& map, const std::vector<uint32_t>& ids)
{
    uint64_t sum = 0;
    for (uint32_t id : ids)
        sum += *map.Find(id, &kFallback);
    return sum;
}

void BM_TextureIdFind_Engine(benchmark::State& state)
{
    IdMapEnvironment& env = IdMapEnv();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAll(*env.map, env.ids));
    // Counts single lookups, 4,096 per iteration, so the reported rate is per id and not per pass
    // over the list.
    state.SetItemsProcessed(int64_t(state.iterations()) * kIdCount);
}
BENCHMARK(BM_TextureIdFind_Engine);

void BM_TextureIdFind_Baseline(benchmark::State& state)
{
    IdMapEnvironment& env = IdMapEnv();
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (uint32_t id : env.ids)
        {
            auto it = env.dense.find(id);
            sum += it != env.dense.end() ? it->second : kFallback;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kIdCount);
}
BENCHMARK(BM_TextureIdFind_Baseline);

// A writer registering and removing eight other ids, 1,000 operations per millisecond.
class PacedWriter
{
public:
    explicit PacedWriter(TextureIdMap& map) : m_Thread([this, &map] { Run(map); }) {}
    // Sets the flag before joining, or the join would never return. The writer may first finish
    // its current burst and sleep, as it tests the flag once per round.
    ~PacedWriter()
    {
        m_Stop.store(true);
        m_Thread.join();
    }

private:
    void Run(TextureIdMap& map)
    {
        auto next = std::chrono::steady_clock::now();
        uint32_t step = 0;
        while (!m_Stop.load(std::memory_order_relaxed))
        {
            // 500 pairs of Update and Erase make the 1,000 operations of one millisecond. Each id
            // is erased right after it is added, so no writer id remains when the thread stops.
            for (int i = 0; i < 500; ++i, ++step)
            {
                const uint32_t id = kWriterFirstId + (step % kWriterIdCount);
                map.Update(id, 1);
                map.Erase(id);
            }
            // The deadline advances from the last deadline, not from the current time, so a late
            // wake-up does not lower the average rate. If the writer is behind, sleep_until
            // returns at once and it catches up.
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
        }
    }
    // Declared before m_Thread because members are initialized in this order: the thread starts in
    // the constructor's initializer and reads the flag immediately.
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

void BM_TextureIdFindBesideWriter_Engine(benchmark::State& state)
{
    IdMapEnvironment& env = IdMapEnv();
    PacedWriter writer(*env.map);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAll(*env.map, env.ids));
    state.SetItemsProcessed(int64_t(state.iterations()) * kIdCount);
}
// Wall-clock time also counts the moments when the reading thread is held up or not running, which
// its CPU time would leave out. The case without a writer is measured in the same way.
BENCHMARK(BM_TextureIdFindBesideWriter_Engine)->UseRealTime();

void BM_TextureIdFindBesideWriter_Baseline(benchmark::State& state)
{
    IdMapEnvironment& env = IdMapEnv();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAll(*env.map, env.ids));
    state.SetItemsProcessed(int64_t(state.iterations()) * kIdCount);
}
BENCHMARK(BM_TextureIdFindBesideWriter_Baseline)->UseRealTime();

RecordingGfxDevice& Device()
{
    // Called for its side effect: the environment's constructor initializes memory, which has to
    // happen before the device is created.
    IdMapEnv();
    static RecordingGfxDevice* s_Device = new RecordingGfxDevice();
    return *s_Device;
}

void BM_WorldViewMatrix_Engine(benchmark::State& state)
{
    RecordingGfxDevice& device = Device();
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    // Set once, outside the loop, so that iterations after the first read a product that is
    // already cached. The baseline sets the same matrix inside its loop and so pays for the
    // product each time.
    device.SetWorldMatrix(world);
    for (auto _ : state)
        benchmark::DoNotOptimize(device.GetWorldViewMatrix().GetPtr()[12]);
}
BENCHMARK(BM_WorldViewMatrix_Engine);

void BM_WorldViewMatrix_Baseline(benchmark::State& state)
{
    RecordingGfxDevice& device = Device();
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    for (auto _ : state)
    {
        device.SetWorldMatrix(world);
        benchmark::DoNotOptimize(device.GetWorldViewMatrix().GetPtr()[12]);
    }
}
BENCHMARK(BM_WorldViewMatrix_Baseline);
} // namespace
