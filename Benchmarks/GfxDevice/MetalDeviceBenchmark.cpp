// The Metal device beside the same work done directly: a frame of SetRenderTargets, Clear and
// PresentFrame against acquiring a drawable, clearing it in a pass, presenting and committing on
// the stand-in itself (both keep at most four frames in flight); the frame semaphore's wait and
// signal against an atomic fetch_sub and fetch_add; and a scratch allocation against a pointer bump
// under an uncontended std::mutex (both start a new page every 4,096 allocations).
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "Benchmarks/Support/MetalBenchmarkDevice.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/MetalDisplayDouble.h"

namespace
{
using Environment = MetalBenchmarkDevice;

Environment& Env()
{
    static Environment s_Environment;
    return s_Environment;
}

void BM_Frame_Engine(benchmark::State& state)
{
    GfxDeviceMetal& device = *Env().device;
    RenderTargetSetup setup;
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    setup.colorCount = 1;
    for (auto _ : state)
    {
        device.SetRenderTargets(setup);
        device.Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
        device.PresentFrame();
    }
    MTLStandInWaitIdle();
}
BENCHMARK(BM_Frame_Engine)->UseRealTime();

void BM_Frame_Baseline(benchmark::State& state)
{
    MetalDisplayDouble& display = *Env().display;
    // A queue of its own: the device keeps its next frame's command buffer open on the display's
    // queue, and a queue completes in its enqueue order.
    NSRef<MTLCommandQueue> ownQueue = display.device->NewCommandQueue();
    MTLCommandQueue* queue = ownQueue.Get();
    std::deque<NSRef<MTLCommandBuffer>> inFlight;
    for (auto _ : state)
    {
        NSRef<MTLCommandBuffer> commands = queue->CommandBuffer();
        commands->Enqueue();
        NSRef<MTLDrawable> drawable = display.layer->NextDrawable();
        auto pass = MakeNSRef<MTLRenderPassDescriptor>();
        auto color = MakeNSRef<MTLRenderPassColorAttachmentDescriptor>();
        color->texture = NSRef<MTLTexture>(drawable ? drawable->Texture() : display.color.texture.Get());
        color->loadAction = MTLLoadActionClear;
        color->storeAction = MTLStoreActionStore;
        color->clearColor[0] = 0.25, color->clearColor[1] = 0.5, color->clearColor[2] = 0.75;
        pass->colorAttachments[0] = color;
        auto depth = MakeNSRef<MTLRenderPassDepthAttachmentDescriptor>();
        depth->texture = display.depth.texture;
        depth->loadAction = MTLLoadActionClear;
        depth->storeAction = MTLStoreActionStore;
        depth->clearDepth = 0.0;
        pass->depthAttachment = depth;
        auto stencil = MakeNSRef<MTLRenderPassStencilAttachmentDescriptor>();
        stencil->texture = display.depth.stencilTexture;
        stencil->loadAction = MTLLoadActionClear;
        stencil->storeAction = MTLStoreActionStore;
        pass->stencilAttachment = stencil;
        NSRef<MTLRenderCommandEncoder> encoder = commands->RenderCommandEncoderWithDescriptor(pass.Get());
        encoder->SetViewport(0, 0, 64, 64, 0, 1);
        encoder->EndEncoding();
        if (drawable)
            commands->PresentDrawable(drawable.Get());
        commands->AddCompletedHandler([](MTLCommandBuffer*) {});
        commands->Commit();
        inFlight.push_back(commands);
        if (inFlight.size() > 4)
        {
            inFlight.front()->WaitUntilCompleted();
            inFlight.pop_front();
        }
    }
    MTLStandInWaitIdle();
}
BENCHMARK(BM_Frame_Baseline)->UseRealTime();

void BM_Semaphore_Engine(benchmark::State& state)
{
    MetalSemaphore semaphore;
    semaphore.maximum = 4;
    semaphore.count.store(4);
    for (auto _ : state)
    {
        SemaphoreWait(semaphore);
        SemaphoreSignal(semaphore, 1);
    }
    benchmark::DoNotOptimize(semaphore.count.load());
}
BENCHMARK(BM_Semaphore_Engine);

void BM_Semaphore_Baseline(benchmark::State& state)
{
    std::atomic<int32_t> count{4};
    for (auto _ : state)
    {
        count.fetch_sub(1, std::memory_order_acq_rel);
        count.fetch_add(1, std::memory_order_acq_rel);
    }
    benchmark::DoNotOptimize(count.load());
}
BENCHMARK(BM_Semaphore_Baseline);

constexpr int kAllocationsPerPage = 4096;

void BM_ScratchAllocate_Engine(benchmark::State& state)
{
    MetalScratchBuffer& scratch = Env().device->GetScratchBuffer();
    int n = 0;
    for (auto _ : state)
    {
        if (++n == kAllocationsPerPage)
        {
            // A new frame whose previous pages the GPU has completed.
            n = 0;
            gMetalCompletedFrameIndex.store(gMetalFrameIndex.fetch_add(1) + 1);
        }
        benchmark::DoNotOptimize(scratch.Allocate(64, nullptr, 16));
    }
}
BENCHMARK(BM_ScratchAllocate_Engine);

void BM_ScratchAllocate_Baseline(benchmark::State& state)
{
    std::mutex mutex;
    std::vector<uint8_t> page(0x400000);
    size_t used = 0;
    int n = 0;
    for (auto _ : state)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (++n == kAllocationsPerPage)
            n = 0, used = 0;
        const size_t start = (used + 15) / 16 * 16;
        used = start + 64;
        benchmark::DoNotOptimize(page.data() + start);
    }
}
BENCHMARK(BM_ScratchAllocate_Baseline);
} // namespace
