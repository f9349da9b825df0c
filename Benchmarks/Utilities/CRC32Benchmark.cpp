// CRC-32 over 1 MiB against zlib's crc32 (zlib is linked into this benchmark only).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/Checksum.h"

namespace
{
// Times two CRC-32 routines on equal terms: both cases fill 1 MiB from the same fixed seed before
// their timed loop, so they checksum identical bytes and differ only in the call.
std::vector<uint8_t> MakeData()
{
    std::vector<uint8_t> data(1 << 20);
    uint32_t x = 12345;
    for (uint8_t& b : data)
    {
        // Unsigned wrap-around is the generator's modulus. The top byte is taken because the low
        // bits repeat quickly; bit 0 merely alternates.
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return data;
}

void BM_CRC32OneMiB_Engine(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCRC32(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_CRC32OneMiB_Engine);

void BM_CRC32OneMiB_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_CRC32OneMiB_Baseline);
} // namespace
