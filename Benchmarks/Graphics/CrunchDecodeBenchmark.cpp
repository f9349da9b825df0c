// Decoding a 1024 x 1024 DXT5 Crunch stream (256 entries in every palette, block indices spread
// mostly over the first 16, canonical codes of 4 to 12 bits) into its block data:
// the decoder with its Huffman lookup tables, and the same decode with the tables switched off so
// that every symbol takes the per-length search.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Graphics/Crunch/CrunchDecompress.h"
#include "Tests/Support/CrunchStreamWriter.h"

namespace CrunchDecodeBenchmarkDetail
{
using namespace CrunchStreamWriting;
constexpr int kSize = 1024;
constexpr uint32_t kEntries = 256;

// Symbol i of group k (2^k symbols from 2^k - 1) takes k + 4 bits: a prefix code of 4 to 12 bits.
Model Spread()
{
    Model model;
    for (uint32_t i = 0; i < kEntries; ++i)
    {
        uint32_t k = 0;
        while ((2u << k) - 1 <= i)
            ++k;
        model.lengths.push_back(static_cast<uint8_t>(k + 4));
    }
    return model;
}

const std::vector<uint8_t>& CrunchStream()
{
    static const std::vector<uint8_t> bytes = [] {
        Stream s;
        s.width = s.height = kSize;
        s.formatCode = 2;
        Models models;
        models.alpha = true;
        models.colorEndpointDelta = models.colorSelectorDelta = models.alphaEndpointDelta = models.alphaSelectorDelta = Spread();
        s.tables = models.Section();
        std::vector<uint32_t> endpoints, selectors, raw;
        std::vector<uint16_t> alphas;
        uint32_t x = 12345;
        auto next = [&x] { return x = x * 1664525u + 1013904223u; };
        for (uint32_t i = 0; i < kEntries; ++i)
        {
            endpoints.push_back(next());
            selectors.push_back(next());
            alphas.push_back(static_cast<uint16_t>(next() >> 16));
        }
        for (uint32_t i = 0; i < kEntries * 8; ++i)
            raw.push_back((next() >> 24) & 63);
        s.colorEndpoints = DxtColorEndpoints(endpoints);
        s.colorSelectors = DxtColorSelectors(selectors);
        s.alphaEndpoints = AlphaEndpoints(alphas);
        s.alphaSelectors = RawPalette(kEntries, 64, raw);
        // Indices favour the short codes as real images do: most deltas and selectors are small.
        std::vector<BlockIndices> blocks;
        const uint32_t blocksPerSide = kSize / 4;
        for (uint32_t i = 0; i < blocksPerSide * blocksPerSide; ++i)
        {
            auto pick = [&] {
                const uint32_t r = next() >> 16;
                return (r & 0xF000) != 0 ? (r & 15) : (r & 255);
            };
            blocks.push_back(BlockIndices{pick(), pick(), pick(), pick()});
        }
        for (BlockIndices& b : blocks)
            b.color %= kEntries, b.colorSelector %= kEntries, b.alpha %= kEntries, b.alphaSelector %= kEntries;
        s.levelData.push_back(Level(models, kEntries, kEntries, false, blocksPerSide, blocksPerSide, 1, blocks));
        return Write(s);
    }();
    return bytes;
}

void Decode(benchmark::State& state, bool tables)
{
    const std::vector<uint8_t>& stream = CrunchStream();
    std::vector<uint8_t> out(static_cast<size_t>(kSize / 4) * (kSize / 4) * 16);
    crnd::SetCrunchLookupTablesEnabledForTesting(tables);
    crnd::CrunchUnpackContext* context = crnd::crnd_open_context(stream.data(), static_cast<uint32_t>(stream.size()));
    if (context == nullptr)
    {
        state.SkipWithError("the stream did not open");
        return;
    }
    void* destinations[1] = {out.data()};
    for (auto _ : state)
    {
        if (!crnd::crnd_decode_level(context, destinations, static_cast<uint32_t>(out.size()), 0, 0))
        {
            state.SkipWithError("the level did not decode");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    crnd::crnd_close_context(context);
    crnd::SetCrunchLookupTablesEnabledForTesting(true);
}

void BM_CrunchDecodeDXT5_Engine(benchmark::State& state)
{
    Decode(state, true);
}

void BM_CrunchDecodeDXT5_Baseline(benchmark::State& state)
{
    Decode(state, false);
}

BENCHMARK(BM_CrunchDecodeDXT5_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrunchDecodeDXT5_Baseline)->Unit(benchmark::kMillisecond);
} // namespace CrunchDecodeBenchmarkDetail
