// Batching 100 meshes of 300 vertices (position, normal) into one chunk of the recording device,
// from BeginDynamicBatching to EndDynamicBatching, against TransformBatchVertices over the same data.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// One batch is 100 * 300 = 30,000 vertices and 100 * 900 = 90,000 indices.
constexpr int kMeshes = 100;
constexpr int kVertices = 300;
constexpr int kIndices = 900;

struct BatchEnvironment
{
    BatchEnvironment()
    {
        // Memory is initialised before the device is created.
        InitializeMemory();
        device = new RecordingGfxDevice();
        // Six floats per vertex, three of position and three of normal, which make the 24-byte
        // stride set below.
        vertices.resize(size_t(kVertices) * 6);
        for (size_t i = 0; i < vertices.size(); ++i)
            vertices[i] = static_cast<float>(i % 97) * 0.25f;
        indices.resize(kIndices);
        // The 900 indices run through the 300 vertices three times, so each one is in range and
        // they form 300 triangles.
        for (int i = 0; i < kIndices; ++i)
            indices[i] = static_cast<uint16_t>(i % kVertices);
        layout.stride = 24;
        layout.normalOffset = 12;
        transform.SetIdentity();
        // Sets row 0, column 3 of an identity matrix: a move of 3 along x.
        transform.Get(0, 3) = 3.0f;
        destination.resize(size_t(kMeshes) * kVertices * 6);
    }
    RecordingGfxDevice* device = nullptr;
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    std::vector<float> destination;
    BatchVertexLayout layout;
    Matrix4x4f transform;
};

BatchEnvironment& GetBatchEnvironment()
{
    static BatchEnvironment environment;
    return environment;
}

void BM_DynamicBatch100Meshes_Engine(benchmark::State& state)
{
    BatchEnvironment& env = GetBatchEnvironment();
    for (auto _ : state)
    {
        // The totals passed here match what the loop adds, mesh by mesh.
        env.device->BeginDynamicBatching(3, 0, 24, nullptr, kMeshes * kVertices, kMeshes * kIndices, kPrimitiveTriangles);
        for (int m = 0; m < kMeshes; ++m)
            env.device->DynamicBatchMesh(&env.layout, env.vertices.data(), 0, kVertices, env.indices.data(), kIndices, 3, env.transform);
        env.device->EndDynamicBatching(0);
        // Advancing the dynamic buffer's frame and dropping the recorded draws happen off the
        // clock. They keep one iteration's data from piling up in the next.
        state.PauseTiming();
        env.device->GetRecordingDynamicVBO().NewFrame(DynamicVBO::AdvanceMainThreadFrame());
        env.device->GetRecordingDynamicVBO().ClearDraws();
        state.ResumeTiming();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes * kVertices);
}

// Transforms vertices only, with no index work. Mesh m starts at float m * 1,800 of the
// destination, so mesh 2 starts at 3,600 and no two meshes overlap.
void BM_DynamicBatch100Meshes_Baseline(benchmark::State& state)
{
    BatchEnvironment& env = GetBatchEnvironment();
    for (auto _ : state)
    {
        for (int m = 0; m < kMeshes; ++m)
            TransformBatchVertices(env.destination.data() + size_t(m) * kVertices * 6, env.vertices.data(), kVertices, 0, 12, -1, 24, 0, 0,
                env.transform);
        benchmark::ClobberMemory();
    }
    // Items are vertices, 30,000 per iteration in both versions.
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes * kVertices);
}
} // namespace

BENCHMARK(BM_DynamicBatch100Meshes_Engine);
BENCHMARK(BM_DynamicBatch100Meshes_Baseline);
