// PlayerPrefs::GetInt over 1,000 stored keys beside a std::unordered_map<std::string, int64_t>
// look-up of the same (already escaped) keys.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Folders/UserDomainFolders.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

namespace
{
// Both benchmarks walk the same 1,000 keys in the same order, cycling for as long as the timing
// runs. Keys builds the shared store on first use, outside the timed loops, writing each value to
// PlayerPrefs and to the map.
constexpr int kPrefsKeyCount = 1000;

struct PrefsKeys
{
    PrefsKeys()
    {
        // A writable array is needed because mkdtemp replaces the X characters in place, leaving
        // the real folder name in pattern. The folder is set before the first SetInt.
        char pattern[] = "/tmp/ondrel-prefs-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            PlatformSetUserLibraryFolder(pattern);
        for (int i = 0; i < kPrefsKeyCount; ++i)
        {
            std::string key = "player.progress.level" + std::to_string(i);
            engineKeys.emplace_back(key.c_str());
            PlayerPrefs::SetInt(engineKeys.back(), i);
            map.emplace(key, i);
            plainKeys.push_back(key);
        }
    }
    std::vector<core::string> engineKeys;
    std::vector<std::string> plainKeys;
    std::unordered_map<std::string, int64_t> map;
};

PrefsKeys& Keys()
{
    static PrefsKeys keys;
    return keys;
}

void BM_PlayerPrefsGetInt_Engine(benchmark::State& state)
{
    PrefsKeys& keys = Keys();
    int i = 0;
    int64_t sum = 0;
    for (auto _ : state)
    {
        sum += PlayerPrefs::GetInt(keys.engineKeys[i], -1);
        // Wraps from 999 to 0 with a comparison, which avoids a division in the timed loop.
        i = i + 1 == kPrefsKeyCount ? 0 : i + 1;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PlayerPrefsGetInt_Engine);

void BM_PlayerPrefsGetInt_Baseline(benchmark::State& state)
{
    PrefsKeys& keys = Keys();
    int i = 0;
    int64_t sum = 0;
    for (auto _ : state)
    {
        auto it = keys.map.find(keys.plainKeys[i]);
        sum += it != keys.map.end() ? it->second : -1;
        i = i + 1 == kPrefsKeyCount ? 0 : i + 1;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PlayerPrefsGetInt_Baseline);
} // namespace
