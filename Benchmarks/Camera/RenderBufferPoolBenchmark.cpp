// The temporary render-texture pool under a frame's load: 200 get/release pairs over 10
// descriptions (ten rounds that each take two textures of every description and give all twenty
// back), then the frame's aging step. The baseline keeps the free textures in a
// std::multimap keyed by the fields the pool matches on, oldest first within a key, with the
// same aging. After warm-up neither side creates textures. Every C++ allocation of the program
// goes through the engine's memory manager; one counted frame after the timed ones reads its
// live allocation count after every get and every release and counts the calls that moved it
// ("allocating_calls_per_frame"), and the live count and peak over the timed frames are
// reported as deltas.
#include <benchmark/benchmark.h>

#include <map>
#include <tuple>
#include <vector>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
constexpr int kPoolDescriptions = 10;
constexpr int kPoolRounds = 10;
constexpr int kPoolTakenPerDescription = 2;

RenderTextureDescriptor PoolDescription(int i)
{
    RenderTextureDescriptor desc;
    desc.width = 64 << (i % 5);
    desc.height = 64 << (i % 4);
    desc.colorFormat = i < 5 ? 0 : 2;
    desc.depthFormat = i % 3 == 0 ? 2 : 0;
    desc.dimension = 2;
    desc.flags = kRTDescRenderedUpsideDown;
    return desc;
}

// Counts the calls after which the engine's live allocation count moved (when counting).
struct AllocatingCallCounter
{
    AllocatingCallCounter(bool counting, int64_t& calls) : counting(counting), calls(calls), live(counting ? EngineAllocations() : 0) {}
    void operator()()
    {
        if (!counting)
            return;
        const int64_t now = EngineAllocations();
        calls += now != live ? 1 : 0;
        live = now;
    }
    bool counting;
    int64_t& calls;
    int64_t live;
};

void EnsurePoolDevice()
{
    static GfxDevice* device = [] {
        // Pooled textures are engine objects: the classes and their messages exist first.
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        GetMessageHandler().Initialize(&ClassType::Object, GetMessageIdentifierRegistry());
        GfxDevice* made = CreateGfxDeviceNull();
        SetGfxDevice(made);
        return made;
    }();
    (void)device;
}

void BM_TempBufferPool_Engine(benchmark::State& state)
{
    EnsurePoolDevice();
    RenderBufferManager pool;
    RenderTextureDescriptor descriptions[kPoolDescriptions];
    for (int i = 0; i < kPoolDescriptions; ++i)
        descriptions[i] = PoolDescription(i);
    RenderTexture* taken[kPoolDescriptions * kPoolTakenPerDescription];
    int64_t allocatingCalls = 0;
    auto frame = [&](bool counted) {
        AllocatingCallCounter count(counted, allocatingCalls);
        for (int round = 0; round < kPoolRounds; ++round)
        {
            int n = 0;
            for (int copy = 0; copy < kPoolTakenPerDescription; ++copy)
                for (int i = 0; i < kPoolDescriptions; ++i)
                {
                    RenderTextureDescriptor desc = descriptions[i];
                    taken[n++] = pool.GetTempBuffer(desc);
                    count();
                }
            for (int k = 0; k < n; ++k)
            {
                pool.ReleaseTempBuffer(taken[k]);
                count();
            }
        }
        pool.GarbageCollect(15);
        count();
    };
    frame(false); // warm-up: the textures are made and the arrays grow to the frame's peak
    const int32_t created = pool.GetCreatedCount();
    const AllocationCounters engineBefore = ReadAllocationCounters();
    for (auto _ : state)
    {
        frame(false);
        benchmark::ClobberMemory();
    }
    const AllocationCounters engineAfter = ReadAllocationCounters();
    frame(true);
    state.counters["allocating_calls_per_frame"] = static_cast<double>(allocatingCalls);
    state.counters["engine_live_delta"] = static_cast<double>(engineAfter.live - engineBefore.live);
    state.counters["engine_peak_delta"] = static_cast<double>(engineAfter.peakBytes - engineBefore.peakBytes);
    state.counters["created_after_warmup"] = pool.GetCreatedCount() - created;
    state.SetItemsProcessed(state.iterations() * kPoolRounds * kPoolDescriptions * kPoolTakenPerDescription);
}
BENCHMARK(BM_TempBufferPool_Engine);

// The fields the pool matches on, with the flags under its match mask.
using PoolKey = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t>;
PoolKey MakePoolKey(const RenderTextureDescriptor& d)
{
    return PoolKey(d.width, d.height, d.antiAliasing, d.volumeDepth, d.bindMS, d.colorFormat, d.depthFormat, d.dimension, d.vrUsage,
        d.memoryless, d.flags & kTempBufferMatchFlagsMask);
}

void BM_TempBufferPool_Baseline(benchmark::State& state)
{
    EnsurePoolDevice();
    struct FreeEntry
    {
        int32_t releaseFrame;
        RenderTexture* texture;
    };
    std::multimap<PoolKey, FreeEntry> free;
    std::vector<std::pair<PoolKey, RenderTexture*>> taken;
    taken.reserve(kPoolDescriptions * kPoolTakenPerDescription);
    std::vector<RenderTexture*> made;
    PoolKey keys[kPoolDescriptions];
    RenderTextureDescriptor descriptions[kPoolDescriptions];
    for (int i = 0; i < kPoolDescriptions; ++i)
    {
        descriptions[i] = PoolDescription(i);
        keys[i] = MakePoolKey(descriptions[i]);
    }
    int32_t frameCounter = 0;
    int64_t allocatingCalls = 0;
    auto frame = [&](bool counted) {
        AllocatingCallCounter count(counted, allocatingCalls);
        for (int round = 0; round < kPoolRounds; ++round)
        {
            taken.clear();
            for (int copy = 0; copy < kPoolTakenPerDescription; ++copy)
                for (int i = 0; i < kPoolDescriptions; ++i)
                {
                    // The oldest free texture of the key: equal keys keep their insertion order.
                    auto it = free.lower_bound(keys[i]);
                    RenderTexture* texture;
                    if (it != free.end() && it->first == keys[i])
                    {
                        texture = it->second.texture;
                        free.erase(it);
                        if (!texture->IsCreated())
                            texture->Create();
                    }
                    else
                    {
                        texture = RenderTexture::CreateFromCode(61);
                        texture->SetRenderTextureDesc(descriptions[i]);
                        texture->Create();
                        made.push_back(texture);
                    }
                    taken.emplace_back(keys[i], texture);
                    count();
                }
            for (const auto& entry : taken)
            {
                free.emplace(entry.first, FreeEntry{frameCounter, entry.second});
                count();
            }
        }
        ++frameCounter;
        for (auto it = free.begin(); it != free.end();)
            it = frameCounter - it->second.releaseFrame > 15 ? free.erase(it) : std::next(it);
        count();
    };
    frame(false);
    for (auto _ : state)
    {
        frame(false);
        benchmark::ClobberMemory();
    }
    frame(true);
    state.counters["allocating_calls_per_frame"] = static_cast<double>(allocatingCalls);
    state.SetItemsProcessed(state.iterations() * kPoolRounds * kPoolDescriptions * kPoolTakenPerDescription);
    for (RenderTexture* texture : made)
        DestroyObjectHighLevel(texture, true);
}
BENCHMARK(BM_TempBufferPool_Baseline);
} // namespace
