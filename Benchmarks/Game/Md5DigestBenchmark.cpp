// The game's MD5 digest of 1 MiB through its managed form (a byte array in, the 16-byte digest
// out), beside OpenSSL's MD5 of the same bytes.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include "Game/Util/Md5Digest.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
// 1,048,576 bytes, used both as the input size and as the bytes counted per pass.
constexpr int64_t kMebibyte = 1 << 20;

void BM_Md5Mebibyte_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    mr::Array<uint8_t> bytes = mr::Array<uint8_t>::New(kMebibyte);
    // The cast keeps the low eight bits: i = 2 gives 269, stored as 13. The baseline fills its
    // buffer with the same formula, so both sides hash equal input.
    for (int64_t i = 0; i < kMebibyte; ++i)
        bytes.Data()[i] = static_cast<uint8_t>(i * 131 + 7);
    for (auto _ : state)
    {
        // The digest comes back as an array, so the managed form's result handling is part of the
        // time.
        mr::Array<uint8_t> digest = Brelloq::Md5Digest::Compute(bytes);
        benchmark::DoNotOptimize(digest.Data());
    }
    state.SetBytesProcessed(state.iterations() * kMebibyte);
}
BENCHMARK(BM_Md5Mebibyte_Engine)->Unit(benchmark::kMicrosecond);

void BM_Md5Mebibyte_Baseline(benchmark::State& state)
{
    std::vector<uint8_t> bytes(kMebibyte);
    for (int64_t i = 0; i < kMebibyte; ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    // Large enough for any digest OpenSSL offers; MD5 fills the first 16 bytes and size receives
    // that length. The buffer is reused, so the baseline allocates nothing for its result.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state)
    {
        EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * kMebibyte);
}
BENCHMARK(BM_Md5Mebibyte_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
