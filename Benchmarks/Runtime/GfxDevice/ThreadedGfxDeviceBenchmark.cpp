// The threaded device on its hot paths, each beside the plainest way to do the same work:
// recording 10,000 world-matrix and stencil-state commands with the render thread draining them
// beside writing the same byte counts into an equal ring drained by a bare reader thread; a
// Finish round trip beside a two-semaphore ping-pong between two threads; and a 32 MiB texture
// upload streamed through the ring, end to end, beside one memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
constexpr int kCommandPairs = 10000;
constexpr size_t kUploadBytes = 32u << 20;

// A device that only takes the calls the benchmarks send.
class DrainGfxDevice final : public RecordingGfxDevice
{
public:
    DrainGfxDevice() : RecordingGfxDevice(kGfxRendererMetal) {}
    void SetStencilState(const DeviceStencilState*, int stencilRef) override { m_Last = stencilRef; }
    void UploadTexture2D(TextureID, int, const uint8_t* data, size_t dataSize, int, int, int, int, uint32_t) override
    {
        m_Last = dataSize > 0 && data != nullptr ? data[dataSize - 1] : 0;
    }
    void Finish() override {}

private:
    int m_Last = 0;
};

GfxDevice* CreateDrainDevice(int)
{
    return ONDREL_NEW(DrainGfxDevice, kMemGfxDevice)();
}

// A threaded client for the whole program (its render thread stops when the program ends).
struct ThreadedClientEnvironment
{
    ThreadedClientEnvironment()
    {
        ScopedRealGfxDeviceFactory factory(&CreateDrainDevice);
        SetActiveGfxThreadingMode(kGfxThreadingModeThreadedClient);
        client = static_cast<GfxDeviceClient*>(CreateGfxDevice(kGfxRendererMetal, 0));
        stencil = client->CreateStencilState(GfxStencilState());
    }
    ~ThreadedClientEnvironment()
    {
        ONDREL_DELETE(client, kMemGfxDevice);
        SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    }
    GfxDeviceClient* client = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

ThreadedClientEnvironment& Environment()
{
    static ThreadedClientEnvironment environment;
    return environment;
}

void BM_RecordStateCommands_Engine(benchmark::State& state)
{
    GfxDeviceClient& client = *Environment().client;
    const DeviceStencilState* stencil = Environment().stencil;
    Matrix4x4f m;
    m.SetIdentity();
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandPairs; ++i)
        {
            m[12] = float(i);
            client.SetWorldMatrix(m);
            client.SetStencilState(stencil, i);
        }
        client.Flush();
    }
    client.Finish();
}
BENCHMARK(BM_RecordStateCommands_Engine)->UseRealTime();

// The same bytes: {id, 64-byte matrix} and {id, 4 bytes, pointer, reference} per pair.
void BM_RecordStateCommands_Baseline(benchmark::State& state)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, GfxDeviceClient::kCommandBufferSize, kMemTempAlloc);
    struct Matrix64
    {
        float m[16];
    };
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        for (;;)
        {
            const uint32_t id = *static_cast<const uint32_t*>(ring.ReserveRead(4, 4));
            if (id == 0)
                break;
            if (id == 1)
                benchmark::DoNotOptimize(ring.ReserveRead(sizeof(Matrix64), 4));
            else
            {
                benchmark::DoNotOptimize(ring.ReserveRead(8, 8));
                benchmark::DoNotOptimize(ring.ReserveRead(4, 4));
            }
            ring.ReleaseRead();
        }
    });
    Matrix64 m = {};
    const void* stencil = &m;
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandPairs; ++i)
        {
            m.m[12] = float(i);
            ring.WriteValueType<uint32_t>(1);
            ring.WriteValueType(m);
            ring.WriteValueType<uint32_t>(2);
            ring.WriteValueType(stencil);
            ring.WriteValueType<int32_t>(i);
        }
        ring.SubmitWrite();
    }
    ring.WriteValueType<uint32_t>(0);
    ring.SubmitWrite();
    reader.join();
    stop = true;
}
BENCHMARK(BM_RecordStateCommands_Baseline)->UseRealTime();

void BM_FinishRoundTrip_Engine(benchmark::State& state)
{
    GfxDeviceClient& client = *Environment().client;
    for (auto _ : state)
        client.Finish();
}
BENCHMARK(BM_FinishRoundTrip_Engine)->UseRealTime();

void BM_FinishRoundTrip_Baseline(benchmark::State& state)
{
    PlatformSemaphore ping, pong;
    std::atomic<bool> stop{false};
    std::thread other([&] {
        for (;;)
        {
            ping.WaitForSignal();
            if (stop.load(std::memory_order_acquire))
                break;
            pong.Signal();
        }
    });
    for (auto _ : state)
    {
        ping.Signal();
        pong.WaitForSignal();
    }
    stop.store(true, std::memory_order_release);
    ping.Signal();
    other.join();
}
BENCHMARK(BM_FinishRoundTrip_Baseline)->UseRealTime();

std::vector<uint8_t>& UploadSource()
{
    static std::vector<uint8_t> source(kUploadBytes, 0x5C);
    return source;
}

void BM_StreamedUpload_Engine(benchmark::State& state)
{
    GfxDeviceClient& client = *Environment().client;
    const std::vector<uint8_t>& source = UploadSource();
    for (auto _ : state)
    {
        client.UploadTexture2D(TextureID(50), 2, source.data(), source.size(), 4096, 2048, 4, 1, 0);
        client.Finish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUploadBytes));
}
BENCHMARK(BM_StreamedUpload_Engine)->UseRealTime();

void BM_StreamedUpload_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t>& source = UploadSource();
    std::vector<uint8_t> destination(kUploadBytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), kUploadBytes);
        // The copy's destination must escape, or the copy into a buffer nobody reads is removed.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUploadBytes));
}
BENCHMARK(BM_StreamedUpload_Baseline)->UseRealTime();
} // namespace
