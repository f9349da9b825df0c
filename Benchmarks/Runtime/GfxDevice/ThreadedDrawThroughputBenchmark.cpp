// Draw-call throughput of the threaded device on the OpenGL ES device on Mesa: a frame of 10,000
// small draws (SetWorldMatrix + DrawBuffers of one 3-vertex mesh, one program, unchanged state),
// from BeginFrame to a Finish after PresentFrame, through the device client with its render
// thread (engine) beside the same frame on the device itself (baseline). Real time gives the
// throughput ratio; CPU time is the main thread's (the rasteriser runs on the thread that drives
// the device, so in the threaded mode it leaves the main thread).
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Console/Console.h"
#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Benchmarks/Support/GLESDrawBenchmark.h"
#include "Tests/Support/GLBackBuffer.h"

namespace
{
constexpr int kTargetSize = 256;
constexpr int kDraws = 10000;

struct ThroughputEnvironment
{
    ThroughputEnvironment() : mesa(kTargetSize), device(mesa.device)
    {
        if (device == nullptr)
            return;
        program = mesa.MakeProgram(GLESDrawBenchmark::DrawText(), parameters);
        worlds = GLESDrawBenchmark::MovingWorlds(kDraws, 100, 0.019f);
    }

    GLESDrawBenchmark::Device mesa;
    GfxDeviceGLES* device = nullptr;
    GpuProgram* program = nullptr;
    GpuProgramParameters* parameters = nullptr;
    std::vector<Matrix4x4f> worlds;
};

ThroughputEnvironment& Environment()
{
    static ThroughputEnvironment environment;
    return environment;
}

// Frames on `d` (the device, or a client in front of it) until the state says stop.
void RunThroughputFrames(benchmark::State& state, GfxDevice& d, GfxDeviceClient* client)
{
    ThroughputEnvironment& e = Environment();
    GfxBufferDesc desc;
    desc.size = sizeof(GLESDrawBenchmark::kTriangle);
    desc.target = kGfxBufferTargetVertex;
    desc.stride = sizeof(GLESDrawBenchmark::Vertex);
    GfxBuffer* vertices = d.CreateBuffer(desc, GLESDrawBenchmark::kTriangle, 0);
    void* declaration = d.GetVertexDeclaration(GLESDrawBenchmark::Layout());
    const VertexStreamSource stream{vertices, sizeof(GLESDrawBenchmark::Vertex)};
    DrawBuffersRange range;
    range.vertexCount = 3;
    Matrix4x4f identity;
    identity.SetIdentity();
    GpuProgram* programs[kGfxShaderStageCount] = {};
    const GpuProgramParameters* blocks[kGfxShaderStageCount] = {};
    programs[kGlslStageVertex] = e.program;
    blocks[kGlslStageVertex] = e.parameters;
    for (auto _ : state)
    {
        d.BeginFrame();
        d.SetViewport(RectInt{0, 0, kTargetSize, kTargetSize});
        d.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        d.SetViewMatrix(identity);
        d.SetProjectionMatrix(identity);
        if (client != nullptr)
            client->SetShadersMainThread(programs, blocks);
        else
        {
            const uint8_t* values[kGfxShaderStageCount] = {};
            e.device->SetShadersThreadable(programs, blocks, values);
        }
        for (int i = 0; i < kDraws; ++i)
        {
            d.SetWorldMatrix(e.worlds[i]);
            d.DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, GLESDrawBenchmark::kChannels);
        }
        d.EndFrame();
        d.PresentFrame();
        d.Finish();
    }
    d.DeleteBuffer(vertices);
    d.Finish();
    state.counters["draws_per_frame"] = kDraws;
}

bool ThroughputReady(benchmark::State& state)
{
    if (Environment().device != nullptr && Environment().program != nullptr)
        return true;
    state.SkipWithError("no OpenGL ES context or program");
    return false;
}

void BM_DrawThroughput_Engine(benchmark::State& state)
{
    if (!ThroughputReady(state))
        return;
    GfxDeviceGLES* device = Environment().device;
    GfxDevice* previousReal = GetUncheckedBackendGfxDevice();
    GfxDeviceClient* client = ONDREL_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, kMemGfxDevice, GfxDeviceClient::kCommandBufferSize);
    client->AttachRealDevice(device);
    SetRealGfxDevice(device);
    client->GetWorker()->StartThread(); // the render thread takes the context
    RunThroughputFrames(state, *client, client);
    client->AcquireThreadOwnership(); // the context comes back before the render thread ends
    SetRealGfxDevice(previousReal);
    ONDREL_DELETE(client, kMemGfxDevice);
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    device->AcquireThreadOwnership();
    device->InvalidateState();
}
BENCHMARK(BM_DrawThroughput_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawThroughput_Baseline(benchmark::State& state)
{
    if (!ThroughputReady(state))
        return;
    RunThroughputFrames(state, *Environment().device, nullptr);
}
BENCHMARK(BM_DrawThroughput_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
