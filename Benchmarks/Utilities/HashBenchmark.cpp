// CityHash64 over 4 KiB against a byte-wise 64-bit FNV-1a loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/CityHash.h"

namespace
{
// Times two 64-bit hashes over the same 4 KiB input, built before each timed loop; both cases
// report bytes per second from this length.
constexpr size_t kLength = 4096;

std::vector<uint8_t> MakeInput()
{
    std::vector<uint8_t> v(kLength);
    // 7 and 251 share no factor, so the pattern repeats every 251 bytes, out of step with
    // power-of-two blocks.
    for (size_t i = 0; i < kLength; ++i)
        v[i] = uint8_t((i * 7 + 3) % 251);
    return v;
}

uint64_t Fnv1a64(const uint8_t* p, size_t n)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i)
    {
        // Xor before multiply is the FNV-1a order; each byte needs the previous h.
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

void BM_Hash4KiB_Engine(benchmark::State& state)
{
    const std::vector<uint8_t> input = MakeInput();
    for (auto _ : state)
    {
        // Exposing the pointer makes the compiler assume the bytes may change, so the hash cannot
        // be computed once outside the loop.
        benchmark::DoNotOptimize(input.data());
        benchmark::DoNotOptimize(CityHash64(input.data(), input.size()));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kLength));
}

void BM_Hash4KiB_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t> input = MakeInput();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(input.data());
        benchmark::DoNotOptimize(Fnv1a64(input.data(), input.size()));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kLength));
}
} // namespace

BENCHMARK(BM_Hash4KiB_Engine);
BENCHMARK(BM_Hash4KiB_Baseline);
