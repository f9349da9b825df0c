// A dynamic chunk of 24 vertices (16 bytes) and 36 16-bit indices: GenericDynamicVBO's
// GetChunk + ReleaseChunk + DrawChunk on the recording device, against the hand-written
// BeginBufferWrite / EndBufferWrite of the vertices and indices and one DrawBuffers on the same
// device. Packed: 64 chunks a frame in one shared vertex and one shared index buffer (mode 2);
// the baseline writes at the same running offsets. OwnBuffer: each chunk in a buffer of its own
// (mode 1); the baseline writes 64 buffers made once. The device's call records are cleared at
// every frame end on both sides.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
constexpr uint32_t kVertices = 24;
constexpr uint32_t kIndices = 36;
constexpr uint32_t kChunkStride = 16;
constexpr uint32_t kVertexBytes = kVertices * kChunkStride;
constexpr uint32_t kIndexBytes = kIndices * 2;
constexpr int kChunksPerFrame = 64;
constexpr uint32_t kChunkChannels = 0x05;

struct ChunkSource
{
    uint8_t vertices[kVertexBytes];
    uint16_t indices[kIndices];
    ChunkSource()
    {
        for (uint32_t i = 0; i < kVertexBytes; ++i)
            vertices[i] = uint8_t(i * 7);
        for (uint32_t i = 0; i < kIndices; ++i)
            indices[i] = uint16_t(i % kVertices);
    }
};

struct ChunkEnvironment
{
    ChunkEnvironment()
    {
        InitializeMemory();
        SetMainThreadID();
        device = std::make_unique<RecordingGfxDevice>();
        VertexChannelsLayout layout{};
        layout.channels[0] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
        layout.channels[2] = VertexChannelInfo{0, 12, kVertexFormatUNorm8, 4};
        declaration = device->GetVertexDeclaration(layout);
    }
    std::unique_ptr<RecordingGfxDevice> device;
    void* declaration = nullptr;
    ChunkSource source;
};

ChunkEnvironment& ChunkEnv()
{
    static ChunkEnvironment environment;
    return environment;
}

void ChunkLoop(benchmark::State& state, int mode)
{
    ChunkEnvironment& env = ChunkEnv();
    GenericDynamicVBO vbo(*env.device, mode, mode == 2 ? 0x100000u : 0u, mode == 2 ? 0x10000u : 0u);
    int chunk = 0;
    for (auto _ : state)
    {
        DynamicVBOChunkHandle handle;
        if (!vbo.GetChunk(kChunkStride, kVertices, 2, kIndices, kPrimitiveTriangles, handle))
        {
            state.SkipWithError("GetChunk failed");
            break;
        }
        std::memcpy(handle.vertexPointer, env.source.vertices, kVertexBytes);
        std::memcpy(handle.indexPointer, env.source.indices, kIndexBytes);
        vbo.ReleaseChunk(handle, kVertices, kIndices);
        vbo.DrawChunk(handle, kChunkChannels, kChunkChannels, env.declaration, nullptr, 0);
        if (++chunk == kChunksPerFrame)
        {
            chunk = 0;
            vbo.NewFrame(DynamicVBO::AdvanceMainThreadFrame());
            env.device->ClearCalls();
        }
    }
    env.device->ClearCalls();
}

GfxBuffer* MakeChunkBuffer(RecordingGfxDevice& device, uint32_t target, uint32_t size, uint32_t stride)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.stride = stride;
    desc.usage = kGfxBufferUsageDynamic;
    return device.CreateBuffer(desc, nullptr, 0);
}

// The same writes and one draw per chunk by hand: `shared` packs the frame's chunks in one pair
// of buffers, else each chunk has its own pair.
void HandLoop(benchmark::State& state, bool shared)
{
    ChunkEnvironment& env = ChunkEnv();
    RecordingGfxDevice& device = *env.device;
    std::vector<GfxBuffer*> vertexBuffers, indexBuffers;
    for (int i = 0; i < (shared ? 1 : kChunksPerFrame); ++i)
    {
        vertexBuffers.push_back(MakeChunkBuffer(device, kGfxBufferTargetVertex, shared ? 0x100000u : kVertexBytes, kChunkStride));
        indexBuffers.push_back(MakeChunkBuffer(device, kGfxBufferTargetIndex, shared ? 0x10000u : kIndexBytes, 2));
    }
    int chunk = 0;
    for (auto _ : state)
    {
        GfxBuffer* vb = vertexBuffers[shared ? 0 : chunk];
        GfxBuffer* ib = indexBuffers[shared ? 0 : chunk];
        const uint32_t vertexOffset = shared ? uint32_t(chunk) * kVertexBytes : 0;
        const uint32_t indexOffset = shared ? uint32_t(chunk) * kIndexBytes : 0;
        void* vertices = device.BeginBufferWrite(vb, vertexOffset, kVertexBytes);
        std::memcpy(vertices, env.source.vertices, kVertexBytes);
        device.EndBufferWrite(vb, kVertexBytes);
        void* indices = device.BeginBufferWrite(ib, indexOffset, kIndexBytes);
        std::memcpy(indices, env.source.indices, kIndexBytes);
        device.EndBufferWrite(ib, kIndexBytes);
        VertexStreamSource stream{vb, kChunkStride};
        DrawBuffersRange range;
        range.firstIndexByte = indexOffset;
        range.indexCount = kIndices;
        range.baseVertex = vertexOffset / kChunkStride;
        range.vertexCount = kVertices;
        device.DrawBuffers(ib, 2, &stream, 1, &range, 1, env.declaration, kChunkChannels);
        if (++chunk == kChunksPerFrame)
        {
            chunk = 0;
            device.ClearCalls();
        }
    }
    device.ClearCalls();
    for (size_t i = 0; i < vertexBuffers.size(); ++i)
    {
        device.DeleteBuffer(vertexBuffers[i]);
        device.DeleteBuffer(indexBuffers[i]);
    }
}

void BM_DynamicChunkPacked_Engine(benchmark::State& state)
{
    ChunkLoop(state, 2);
}
BENCHMARK(BM_DynamicChunkPacked_Engine);

void BM_DynamicChunkPacked_Baseline(benchmark::State& state)
{
    HandLoop(state, true);
}
BENCHMARK(BM_DynamicChunkPacked_Baseline);

void BM_DynamicChunkOwnBuffer_Engine(benchmark::State& state)
{
    ChunkLoop(state, 1);
}
BENCHMARK(BM_DynamicChunkOwnBuffer_Engine);

void BM_DynamicChunkOwnBuffer_Baseline(benchmark::State& state)
{
    HandLoop(state, false);
}
BENCHMARK(BM_DynamicChunkOwnBuffer_Baseline);
} // namespace
