// Vertex data: a count change of a one-stream block (position, normal, uv0; 10,000 ↔ 10,100
// vertices) through VertexData::Resize against realloc + memset of the grown tail; and the
// conversion of 1,000,000 float × 3 positions to half × 4 through CopyVertexDataChannels against
// a plain loop copying them to float × 4.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Two independent pairs measure vertex storage. The resize pair starts at the small count and
// flips a flag each pass, so growing and shrinking alternate and the result is their average. The
// conversion pair reads one shared, read-only position array and writes to an output buffer
// allocated before timing starts.
constexpr uint32_t kSmall = 10000;
constexpr uint32_t kLarge = 10100;
constexpr ShaderChannelMask kResizeChannels = kShaderChannelMaskVertex | kShaderChannelMaskNormal | 0x08;
// Position and normal take three floats each and uv0 takes two, so a vertex is 32 bytes: 320,000
// bytes for the small count and 323,200 for the large one.
constexpr uint32_t kResizeStride = 12 + 12 + 8;

void BM_VertexDataResizeCount_Engine(benchmark::State& state)
{
    InitializeMemory();
    VertexData data(kMemVertexData);
    // Brings the block to the small count before timing, so the first timed pass is a growing one.
    data.Resize(kSmall, kResizeChannels, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
    bool grow = true;
    for (auto _ : state)
    {
        data.Resize(grow ? kLarge : kSmall, 0, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        benchmark::DoNotOptimize(data.GetDataPtr());
        grow = !grow;
    }
}
BENCHMARK(BM_VertexDataResizeCount_Engine);

// Baseline: the same sizes (with the 16 spare bytes) through realloc, the grown tail zeroed.
void BM_VertexDataResizeCount_Baseline(benchmark::State& state)
{
    const size_t small = size_t(kSmall) * kResizeStride + VertexData::kSpareBytes;
    const size_t large = size_t(kLarge) * kResizeStride + VertexData::kSpareBytes;
    uint8_t* block = static_cast<uint8_t*>(std::calloc(small, 1));
    bool grow = true;
    for (auto _ : state)
    {
        // realloc may move the block, so the pointer is replaced on every pass and the last one is
        // freed after the loop.
        block = static_cast<uint8_t*>(std::realloc(block, grow ? large : small));
        // The small block's spare bytes become vertex data when it grows, so zeroing starts before
        // them. With 16 spare bytes the fill begins at 320,000 and covers 3,216 bytes, up to the
        // new end at 323,216. Shrinking exposes nothing new and skips it.
        if (grow)
            std::memset(block + small - VertexData::kSpareBytes, 0, large - small + VertexData::kSpareBytes);
        benchmark::DoNotOptimize(block);
        grow = !grow;
    }
    std::free(block);
}
BENCHMARK(BM_VertexDataResizeCount_Baseline);

constexpr uint32_t kConvertCount = 1000000;

struct ConversionData
{
    std::vector<float> positions;
    ConversionData() : positions(size_t(kConvertCount) * 3)
    {
        // Values step by 0.125 and repeat every 977 floats, running from -60 to 976 * 0.125 - 60 =
        // 62, well within the range of a half float.
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = float(i % 977) * 0.125f - 60.0f;
    }
};

const ConversionData& Positions()
{
    static const ConversionData data;
    return data;
}

void BM_ConvertPositionsToHalf1M_Engine(benchmark::State& state)
{
    // The conversion table is filled before the loop, so its cost is not timed.
    InitializeFloatToHalfTable();
    const ConversionData& d = Positions();
    StreamInfo sourceStreams[kMaxVertexStreams] = {};
    sourceStreams[0].channelMask = kShaderChannelMaskVertex;
    sourceStreams[0].stride = 12;
    ChannelInfo sourceChannels[kShaderChannelCount] = {};
    sourceChannels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    StreamInfo destinationStreams[kMaxVertexStreams] = {};
    destinationStreams[0].channelMask = kShaderChannelMaskVertex;
    // Four halves take 8 bytes against 12 for three source floats. The stride has to agree with
    // the format and component count in the channel entry below and with the size of the output
    // buffer.
    destinationStreams[0].stride = 8;
    ChannelInfo destinationChannels[kShaderChannelCount] = {};
    destinationChannels[0] = ChannelInfo{0, 0, kVertexFormatFloat16, 4};
    std::vector<uint8_t> out(size_t(kConvertCount) * 8);
    for (auto _ : state)
    {
        CopyVertexDataChannels(kConvertCount, kShaderChannelMaskVertex, sourceStreams, sourceChannels,
            reinterpret_cast<const uint8_t*>(d.positions.data()), destinationStreams, destinationChannels, out.data());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the written vertices as observed; DoNotOptimize above covers
        // just the pointer.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kConvertCount);
}
BENCHMARK(BM_ConvertPositionsToHalf1M_Engine)->Unit(benchmark::kMillisecond);

// Baseline: float × 3 to float × 4 (w = 1), no conversion.
void BM_ConvertPositionsToHalf1M_Baseline(benchmark::State& state)
{
    const ConversionData& d = Positions();
    // Writes 16 bytes per vertex, twice what the half output takes.
    std::vector<float> out(size_t(kConvertCount) * 4);
    for (auto _ : state)
    {
        const float* in = d.positions.data();
        float* o = out.data();
        for (uint32_t v = 0; v < kConvertCount; ++v, in += 3, o += 4)
        {
            o[0] = in[0];
            o[1] = in[1];
            o[2] = in[2];
            o[3] = 1.0f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kConvertCount);
}
BENCHMARK(BM_ConvertPositionsToHalf1M_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
