// The threaded client's draw encoding and display lists, each beside the plainest way to do the
// same work: a world matrix and a one-stream, one-range draw written into the ring through the
// client beside the same bytes written with raw stream writes; and calling a recorded list of
// 200 commands with 20 patches beside making the same 200 calls on the client again. Both run
// with the render thread draining the ring; times are the main thread's.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
constexpr int kDrawsPerIteration = 10000;
constexpr int kListPatches = 20;
constexpr int kListMatrices = 180;

// Takes the calls these benchmarks send and keeps nothing, so that the render thread drains the
// ring at least as fast as the baseline's bare reader (a recorded call per matrix would make the
// main thread wait for ring space, and its time would no longer be the encoding's).
class DisplayListDrainDevice final : public RecordingGfxDevice
{
public:
    DisplayListDrainDevice() : RecordingGfxDevice(kGfxRendererMetal) {}
    void SetWorldMatrix(const Matrix4x4f& matrix) override { benchmark::DoNotOptimize(matrix.m_Data[12]); }
    void DrawBuffers(GfxBuffer*, int, const VertexStreamSource*, int, const DrawBuffersRange*, int, void*, uint32_t) override {}
    void SetShadersThreadable(GpuProgram* const[kGfxShaderStageCount], const GpuProgramParameters* const[kGfxShaderStageCount],
        const uint8_t* const values[kGfxShaderStageCount]) override
    {
        benchmark::DoNotOptimize(values[0]);
    }
    void Finish() override {}
};

GfxDevice* CreateDisplayListDrainDevice(int)
{
    return ONDREL_NEW(DisplayListDrainDevice, kMemGfxDevice)();
}

struct DisplayListEnvironment
{
    DisplayListEnvironment()
    {
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        ScopedRealGfxDeviceFactory factory(&CreateDisplayListDrainDevice);
        SetActiveGfxThreadingMode(kGfxThreadingModeThreadedClient);
        client = static_cast<GfxDeviceClient*>(CreateGfxDevice(kGfxRendererMetal, 0));
        GfxBufferDesc desc;
        desc.size = 3 * 16;
        desc.target = kGfxBufferTargetVertex;
        vertices = client->CreateBuffer(desc, nullptr, 0);
        parameters.AddVectorParam("_BenchListColor", 0, 1, 0, 4, -1, -1, nullptr);
        parameters.MakeReady();
        FastPropertyName color;
        color.Init("_BenchListColor");
        sheet.SetVector(color, Vector4f(1, 0, 0, 1), 0);
    }
    ~DisplayListEnvironment()
    {
        client->DeleteBuffer(vertices);
        ONDREL_DELETE(client, kMemGfxDevice);
        SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    }
    // The 200 calls: 20 shader bindings of one patched vector each, 180 world matrices.
    void MakeListCalls()
    {
        GpuProgram* const programs[kGfxShaderStageCount] = {reinterpret_cast<GpuProgram*>(uintptr_t(0x1000))};
        const GpuProgramParameters* const stageParameters[kGfxShaderStageCount] = {&parameters};
        Matrix4x4f m;
        m.SetIdentity();
        for (int i = 0; i < kListPatches; ++i)
        {
            client->SetShadersMainThread(programs, stageParameters);
            for (int j = 0; j < kListMatrices / kListPatches; ++j)
            {
                m[12] = float(j);
                client->SetWorldMatrix(m);
            }
        }
    }

    GfxDeviceClient* client = nullptr;
    GfxBuffer* vertices = nullptr;
    GpuProgramParameters parameters;
    ShaderPropertySheet sheet{kMemDefault};
};

DisplayListEnvironment& ListEnvironment()
{
    static DisplayListEnvironment environment;
    return environment;
}

void BM_EncodeDraw_Engine(benchmark::State& state)
{
    DisplayListEnvironment& env = ListEnvironment();
    VertexStreamSource stream{env.vertices, 16};
    DrawBuffersRange range;
    range.vertexCount = 3;
    Matrix4x4f m;
    m.SetIdentity();
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawsPerIteration; ++i)
        {
            m[12] = float(i);
            env.client->SetWorldMatrix(m);
            env.client->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, nullptr, 1);
        }
    }
    env.client->Finish();
    state.SetItemsProcessed(int64_t(state.iterations()) * kDrawsPerIteration);
}
BENCHMARK(BM_EncodeDraw_Engine);

// The same bytes per draw: {id, matrix}, {id, 40-byte record, one 16-byte stream, one 32-byte
// range}, submitted after each draw, drained by a bare reader thread.
void BM_EncodeDraw_Baseline(benchmark::State& state)
{
    struct Bytes64
    {
        float m[16];
    };
    struct alignas(8) Bytes40
    {
        uint64_t words[5];
    };
    struct alignas(8) Bytes16
    {
        uint64_t words[2];
    };
    struct Bytes32
    {
        uint32_t words[8];
    };
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, GfxDeviceClient::kCommandBufferSize, kMemTempAlloc);
    std::thread reader([&] {
        for (;;)
        {
            const uint32_t id = *static_cast<const uint32_t*>(ring.ReserveRead(4, 4));
            if (id == 0)
                break;
            if (id == 1)
                benchmark::DoNotOptimize(ring.ReserveRead(sizeof(Bytes64), 4));
            else
            {
                benchmark::DoNotOptimize(ring.ReserveRead(sizeof(Bytes40), 8));
                benchmark::DoNotOptimize(ring.ReserveRead(sizeof(Bytes16), 8));
                benchmark::DoNotOptimize(ring.ReserveRead(sizeof(Bytes32), 4));
            }
            ring.ReleaseRead();
        }
    });
    Bytes64 m = {};
    const Bytes40 record = {};
    const Bytes16 streamEntry = {};
    const Bytes32 range = {};
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawsPerIteration; ++i)
        {
            m.m[12] = float(i);
            ring.WriteValueType<uint32_t>(1);
            ring.WriteValueType(m);
            ring.WriteValueType<uint32_t>(2);
            ring.WriteValueType(record);
            ring.WriteValueType(streamEntry);
            ring.WriteValueType(range);
            ring.SubmitWrite();
        }
    }
    ring.WriteValueType<uint32_t>(0);
    ring.SubmitWrite();
    reader.join();
    state.SetItemsProcessed(int64_t(state.iterations()) * kDrawsPerIteration);
}
BENCHMARK(BM_EncodeDraw_Baseline);

void BM_DisplayListCall_Engine(benchmark::State& state)
{
    DisplayListEnvironment& env = ListEnvironment();
    env.client->BeginRecording();
    env.MakeListCalls();
    ThreadedDisplayList* list = nullptr;
    env.client->EndRecording(&list, &env.sheet);
    for (auto _ : state)
        list->Call(&env.sheet);
    env.client->Finish();
    if (list != nullptr)
        list->Release();
}
BENCHMARK(BM_DisplayListCall_Engine);

void BM_DisplayListCall_Baseline(benchmark::State& state)
{
    DisplayListEnvironment& env = ListEnvironment();
    for (auto _ : state)
        env.MakeListCalls();
    env.client->Finish();
}
BENCHMARK(BM_DisplayListCall_Baseline);
} // namespace
