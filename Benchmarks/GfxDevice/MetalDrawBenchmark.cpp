// The Metal device's draw path beside the same work done plainly: 10,000 draws with unchanged
// state and one pipeline against issuing their encoder calls (bind the stream, draw) directly on
// the stand-in encoder; a render-pipeline cache hit against a std::unordered_map lookup of the same
// raw keys (std::hash over the key bytes); and an unchanged 64-byte constant write into a bound
// block against a plain 64-byte memcmp.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Benchmarks/Support/MetalBenchmarkDevice.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/MetalDisplayDouble.h"

namespace
{
// Builds one device with a minimal vertex and fragment program, a vertex stream and a declaration,
// and keeps it in a static that all the benchmarks share. The draw pair records into the open
// render pass and flushes with the timer paused. The cache pair first creates its pipelines
// through CachedKeys, so that the timed lookups are hits. The constant-write engine case borrows
// the device's constant-buffer state and resets its records before and after, because later cases
// use the same device.
const char kVertexSource[] = "vertex float4 vert(float4 p [[attribute(0)]]) { return p; }\n";
const char kFragmentSource[] = "fragment half4 frag() { return half4(1); }\n";

// The base class is constructed first, so its device is ready to use in the constructor body.
struct DrawEnvironment : MetalBenchmarkDevice
{
    DrawEnvironment()
    {
        vertex = ONDREL_NEW(GpuProgramMetal, kMemNewDelete)();
        vertex->CreateFromSource(1, kVertexSource, "vert");
        vertex->m_Channels[0] = 0;
        fragment = ONDREL_NEW(GpuProgramMetal, kMemNewDelete)();
        fragment->CreateFromSource(2, kFragmentSource, "frag");
        // Indexed by shader stage: entry 0 stays null, the vertex program is entry 1 and the
        // fragment program entry 2. Any further entries are null as well.
        GpuProgram* programs[kGfxShaderStageCount] = {nullptr, vertex, fragment};
        const GpuProgramParameters* parameters[kGfxShaderStageCount] = {};
        device->SetShadersThreadable(programs, parameters, nullptr);
        device->SetRasterState(device->CreateRasterState(GfxRasterState()));
        GfxBufferDesc desc;
        // 1,024 bytes, or 64 vertices at the stride of 16 set below. The draws read three of them,
        // so the range stays well inside the buffer.
        desc.size = 16 * 64;
        desc.target = kGfxBufferTargetVertex;
        stream.buffer = device->CreateBuffer(desc, nullptr, 0);
        stream.stride = 16;
        VertexChannelsLayout layout;
        layout.channels[0] = VertexChannelInfo{0, 0, 0, 4};
        declaration = device->GetVertexDeclaration(layout);
        range.vertexCount = 3;
    }
    // Commits what was recorded, so that the command log does not grow without end.
    void Flush()
    {
        device->Flush();
        MTLStandInWaitIdle();
        // Opens the next pass here, while the callers have the timer paused, so that the first
        // draw of the next iteration does not pay for it.
        device->EnsureRenderPass();
    }
    GpuProgramMetal* vertex;
    GpuProgramMetal* fragment;
    VertexStreamSource stream;
    void* declaration;
    DrawBuffersRange range;
};

DrawEnvironment& Env()
{
    static DrawEnvironment s_Environment;
    return s_Environment;
}

constexpr int kDraws = 10000;

void BM_Draws_Engine(benchmark::State& state)
{
    DrawEnvironment& env = Env();
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
            env.device->DrawBuffersImpl(nullptr, 2, &env.stream, 1, &env.range, 1, env.declaration, 1u, 0);
        // Committing and waiting for 10,000 recorded draws is not part of the comparison, so it
        // happens off the clock.
        state.PauseTiming();
        env.Flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Draws_Engine)->Unit(benchmark::kMillisecond);

void BM_Draws_Baseline(benchmark::State& state)
{
    DrawEnvironment& env = Env();
    auto* buffer = static_cast<BufferMetal*>(env.stream.buffer);
    for (auto _ : state)
    {
        // The pipeline and depth-stencil state are set once, as the device sets them once.
        env.device->DrawBuffersImpl(nullptr, 2, &env.stream, 1, &env.range, 1, env.declaration, 1u, 0);
        // Fetched anew in each iteration, after the device's own draw: Flush commits the command
        // buffer, and an encoder cannot be used once its buffer is committed.
        MTLRenderCommandEncoder* encoder = env.device->GetCommandContext().GetRenderEncoder();
        // Starts at 1 because the device's draw above counts as the first, so both benchmarks
        // issue 10,000 draws.
        for (int i = 1; i < kDraws; ++i)
        {
            encoder->SetVertexBuffer(buffer->GetMTLBuffer(), buffer->GetRange().offset, 0);
            encoder->DrawPrimitives(3, 0, 3, 1);
        }
        state.PauseTiming();
        env.Flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Draws_Baseline)->Unit(benchmark::kMillisecond);

// Returns 64 keys that differ in the stride of stream 0 alone: 16, 20 and so on up to 268. Asking
// for each pipeline once puts it in the device's cache before any timing starts.
std::vector<MetalPipelineKey> CachedKeys()
{
    DrawEnvironment& env = Env();
    MetalRenderTargetFormats formats;
    formats.color[0] = MTLPixelFormatBGRA8Unorm;
    formats.colorCount = 1;
    std::vector<MetalPipelineKey> keys;
    for (uint16_t stride = 16; stride < 16 + 4 * 64; stride += 4)
    {
        MetalPipelineKey key;
        key.vertex = env.vertex;
        key.fragment = env.fragment;
        key.declaration = env.declaration;
        key.fragmentRemapKey = kNoRemapKey;
        key.packed = 1u << MetalPipelineKey::kChannelShift;
        key.formatSet = env.device->FindOrAddFormatSet(formats);
        key.strides[0] = stride;
        env.device->GetRenderPipelineState(key);
        keys.push_back(key);
    }
    return keys;
}

void BM_PipelineCacheHit_Engine(benchmark::State& state)
{
    const std::vector<MetalPipelineKey> keys = CachedKeys();
    GfxDeviceMetal& device = *Env().device;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(device.GetRenderPipelineState(keys[i]));
        // Wraps from 63 to 0. The mask works because CachedKeys returns exactly 64 keys, a power
        // of two; another count would need another mask here and in the map benchmark.
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_PipelineCacheHit_Engine);

struct RawKeyHash
{
    // Hashes the object's bytes as they lie in memory, so the program and declaration pointers
    // count by address, and any padding would count too.
    size_t operator()(const MetalPipelineKey& key) const
    {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&key), sizeof(key)));
    }
};
struct RawKeyEqual
{
    // Compares the same bytes that RawKeyHash reads, so keys that are equal here have equal
    // hashes, as the map requires.
    bool operator()(const MetalPipelineKey& a, const MetalPipelineKey& b) const { return std::memcmp(&a, &b, sizeof(a)) == 0; }
};

void BM_PipelineCacheHit_UnorderedMap(benchmark::State& state)
{
    const std::vector<MetalPipelineKey> keys = CachedKeys();
    std::unordered_map<MetalPipelineKey, MTLRenderPipelineState*, RawKeyHash, RawKeyEqual> map;
    for (const MetalPipelineKey& key : keys)
        map.emplace(key, Env().device->GetRenderPipelineState(key));
    size_t i = 0;
    for (auto _ : state)
    {
        // The result of find is used without a check against end, which holds because every key
        // was inserted above and i stays within 0 to 63.
        benchmark::DoNotOptimize(map.find(keys[i])->second);
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_PipelineCacheHit_UnorderedMap);

void BM_UnchangedConstantWrite_Engine(benchmark::State& state)
{
    DrawEnvironment& env = Env();
    MetalConstantBufferState& constants = env.device->GetConstantBufferState();
    constants.ResetRecords();
    constants.AddBuffer(MakeConstantBufferKey(12345, 256), 256, false, 1, 0);
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The first write stores the matrix before the block is bound, so every timed write below
    // carries bytes the block already holds.
    constants.WriteConstants(0, 64, matrix, 64);
    constants.BindAll();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(constants.WriteConstants(0, 64, matrix, 64));
        benchmark::ClobberMemory();
    }
    // Removes the 256-byte block added above, so that it does not stay in the shared device's
    // state for the benchmarks that follow.
    constants.ResetRecords();
}
BENCHMARK(BM_UnchangedConstantWrite_Engine);

void BM_UnchangedConstantWrite_Memcmp(benchmark::State& state)
{
    alignas(64) float stored[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (auto _ : state)
    {
        // Makes the compiler treat stored as possibly changed. Otherwise it could compare the two
        // known arrays at compile time and leave nothing to measure.
        benchmark::DoNotOptimize(stored);
        benchmark::DoNotOptimize(std::memcmp(stored, matrix, 64) == 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UnchangedConstantWrite_Memcmp);
} // namespace
