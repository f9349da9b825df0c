// Declaration lookups of an interned vertex format, on a device installed for the whole process:
//  - DeclarationHit: MeshVertexFormat::GetVertexDeclaration of a cached request (16 cached) against
//    google::dense_hash_map::find of the same 64-bit key in a table of the same entries, no lock;
//    beside them a floor case with the key built from the request and the cache's own hash.
//  - DeclarationHitFourReaders: four threads looking up cached requests while a fifth thread
//    keeps inserting new requests (growing the table and retiring the old ones at frame ends),
//    against the same four readers with no writer. Readers report the frame they have seen every
//    256 lookups; the writer ends a frame only after every reader saw the previous one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/EndOfFrameCallbacks.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Answers every declaration request with a new token; any thread.
class TokenDevice final : public RecordingGfxDevice
{
public:
    void* GetVertexDeclaration(const VertexChannelsLayout&) override
    {
        return reinterpret_cast<void*>(uintptr_t(0x10000) + 16 * m_Next.fetch_add(1, std::memory_order_relaxed));
    }

private:
    std::atomic<uintptr_t> m_Next{0};
};

ChannelInfoArray FullLayout()
{
    ChannelInfoArray layout;
    layout[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout[kShaderChannelNormal] = ChannelInfo{0, 12, kVertexFormatFloat, 3};
    layout[kShaderChannelColor] = ChannelInfo{0, 24, kVertexFormatColor, 4};
    layout[kShaderChannelTexCoord0] = ChannelInfo{0, 28, kVertexFormatFloat, 2};
    layout[kShaderChannelTangent] = ChannelInfo{0, 36, kVertexFormatFloat, 4};
    return layout;
}

constexpr ShaderChannelMask kCachedRequests = 16; // 0x80 | 0..15

struct Environment
{
    Environment()
    {
        InitializeMemory();
        previous = SetGfxDevice(&device);
        format = std::make_unique<MeshVertexFormat>(1, FullLayout(), &frames);
        plain.set_empty_key(MeshVertexFormat::kEmptyKey);
        plain.set_deleted_key(MeshVertexFormat::kDeletedKey);
        for (ShaderChannelMask m = 0; m < kCachedRequests; ++m)
        {
            void* declaration = format->GetVertexDeclaration(0x80 | m, nullptr, false);
            plain[format->MakeDeclarationKey(0x80 | m, nullptr, false)] = declaration;
        }
    }
    TokenDevice device;
    GfxDevice* previous = nullptr;
    EndOfFrameCallbackQueue frames;
    std::unique_ptr<MeshVertexFormat> format;
    google::dense_hash_map<VertexDeclarationKey, void*> plain;
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

void BM_DeclarationHit_Engine(benchmark::State& state)
{
    Environment& env = Env();
    ShaderChannelMask request = 0x85;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(request);
        benchmark::DoNotOptimize(env.format->GetVertexDeclaration(request, nullptr, false));
    }
}
BENCHMARK(BM_DeclarationHit_Engine);

void BM_DeclarationHit_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    VertexDeclarationKey key = env.format->MakeDeclarationKey(0x85, nullptr, false);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(env.plain.find(key)->second);
    }
}
BENCHMARK(BM_DeclarationHit_Baseline);

// The least a cached declaration lookup does besides the baseline's find: the request's key built
// from the channel mask (the channels the format can serve, kept from its set-up), and the cache's
// own hash, xxHash32 of the key's 8 bytes with the graphics caches' seed (computed inline), in
// the same dense hash map as the baseline. Its ratio bounds the engine case's from below.
void BM_DeclarationHit_Floor(benchmark::State& state)
{
    Environment& env = Env();
    google::dense_hash_map<VertexDeclarationKey, void*, GfxGenericHash<VertexDeclarationKey>> hashed;
    hashed.set_empty_key(MeshVertexFormat::kEmptyKey);
    hashed.set_deleted_key(MeshVertexFormat::kDeletedKey);
    for (const auto& entry : env.plain)
        hashed[entry.first] = entry.second;
    const ShaderChannelMask requestable = static_cast<ShaderChannelMask>(env.format->MakeDeclarationKey(~ShaderChannelMask(0), nullptr, false) & 0xFFFFFFu);
    ShaderChannelMask request = 0x85;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(request);
        const VertexDeclarationKey key = VertexDeclarationKey(request & requestable) & 0xFFFFFFu;
        benchmark::DoNotOptimize(hashed.find(key)->second);
    }
}
BENCHMARK(BM_DeclarationHit_Floor);

// ---- four readers, with and without a writer ----

constexpr int kReaders = 4;

struct Contention
{
    // Made for each run: a format with the cached requests, and the queue its retired tables go to.
    std::unique_ptr<EndOfFrameCallbackQueue> frames;
    std::unique_ptr<MeshVertexFormat> format;
    std::atomic<uint32_t> frame{1};
    std::atomic<uint32_t> readerFrame[kReaders];
    std::atomic<bool> stop{false};
    std::thread writer;
    // The formats whose ids make the writer's keys new (256 masks x 2 per format).
    std::vector<std::unique_ptr<MeshVertexFormat>> extras;
};
Contention g_Contention;

void WriterLoop(Contention& c)
{
    uint64_t inserted = 0;
    int32_t nextId = 1000;
    while (!c.stop.load(std::memory_order_acquire))
    {
        c.extras.push_back(std::make_unique<MeshVertexFormat>(nextId++, FullLayout(), c.frames.get()));
        const MeshVertexFormat* extra = c.extras.back().get();
        for (int flag = 0; flag < 2 && !c.stop.load(std::memory_order_relaxed); ++flag)
            for (ShaderChannelMask m = 0; m < 256; ++m)
            {
                c.format->GetVertexDeclaration(m, extra, flag != 0);
                if (++inserted % 4096 != 0)
                    continue;
                // A frame end once every reader saw the current frame.
                const uint32_t current = c.frame.load();
                for (std::atomic<uint32_t>& f : c.readerFrame)
                    while (f.load(std::memory_order_acquire) < current && !c.stop.load(std::memory_order_relaxed))
                        std::this_thread::yield();
                c.frames->Run();
                c.frame.store(current + 1, std::memory_order_release);
            }
    }
}

void ReadLoop(benchmark::State& state, bool withWriter)
{
    Env(); // the device
    Contention& c = g_Contention;
    const int reader = state.thread_index();
    if (reader == 0)
    {
        // Every thread waits for this set-up at the loop's start.
        c.frames = std::make_unique<EndOfFrameCallbackQueue>();
        c.format = std::make_unique<MeshVertexFormat>(2, FullLayout(), c.frames.get());
        for (ShaderChannelMask m = 0; m < kCachedRequests; ++m)
            c.format->GetVertexDeclaration(0x80 | m, nullptr, false);
        for (std::atomic<uint32_t>& f : c.readerFrame)
            f.store(0);
        c.frame.store(1);
        c.stop.store(false);
        if (withWriter)
            c.writer = std::thread([&] { WriterLoop(c); });
    }
    ShaderChannelMask m = ShaderChannelMask(reader);
    for (auto _ : state)
    {
        c.readerFrame[reader].store(c.frame.load(std::memory_order_acquire), std::memory_order_release);
        for (int i = 0; i < 256; ++i)
        {
            benchmark::DoNotOptimize(c.format->GetVertexDeclaration(0x80 | m, nullptr, false));
            m = (m + 1) % kCachedRequests;
        }
    }
    c.readerFrame[reader].store(UINT32_MAX, std::memory_order_release);
    state.SetItemsProcessed(int64_t(state.iterations()) * 256);
    if (reader == 0)
    {
        // Every reader has left its loop (the loop's end waits for all).
        c.stop.store(true, std::memory_order_release);
        if (c.writer.joinable())
            c.writer.join();
        c.frames->Run();
        c.frames->Run();
        c.format.reset();
        c.extras.clear();
        c.frames.reset();
    }
}

void BM_DeclarationHitFourReaders_Engine(benchmark::State& state)
{
    ReadLoop(state, true);
}
BENCHMARK(BM_DeclarationHitFourReaders_Engine)->Threads(kReaders)->UseRealTime();

void BM_DeclarationHitFourReaders_Baseline(benchmark::State& state)
{
    ReadLoop(state, false);
}
BENCHMARK(BM_DeclarationHitFourReaders_Baseline)->Threads(kReaders)->UseRealTime();
} // namespace
