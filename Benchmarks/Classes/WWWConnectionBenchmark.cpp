// A 64 MiB body over loopback from the test server: through the web-request connection into a
// transport that only counts bytes, beside a plain libcurl easy transfer of the same URL into
// memory (one buffer reused). Real time is the measure (the transfer runs on the connection thread).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "Classes/Ondrel/WWWConnection.h"
#include "Tests/Support/WWWTestServer.h"

namespace
{
constexpr size_t kWWWBenchBodyBytes = 64u * 1024u * 1024u;

WWWTestServer& WWWBenchServer()
{
    static WWWTestServer server; // stopped by its destructor when the program ends
    return server;
}

std::string WWWBenchURL()
{
    return WWWBenchServer().URL("/big?n=" + std::to_string(kWWWBenchBodyBytes));
}

struct WWWBenchCounter
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    size_t bytes = 0;
};

void WWWBenchData(void* udata, const void*, size_t length, uint64_t)
{
    static_cast<WWWBenchCounter*>(udata)->bytes += length;
}

void WWWBenchFinished(void* udata)
{
    auto* counter = static_cast<WWWBenchCounter*>(udata);
    std::lock_guard<std::mutex> lock(counter->mutex);
    counter->finished = true;
    counter->done.notify_all();
}

const WWWTransportCallbacks kWWWBenchTransport = {nullptr, nullptr, nullptr, &WWWBenchData, nullptr, &WWWBenchFinished, nullptr, nullptr, nullptr};

size_t WWWBenchAppend(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_WWWBody64MiB_Engine(benchmark::State& state)
{
    if (!WWWBenchServer().Running())
        return state.SkipWithError("the test server did not start");
    SetWWWTransportCallbacks(&kWWWBenchTransport);
    const std::string url = WWWBenchURL();
    for (auto _ : state)
    {
        WWWBenchCounter counter;
        OndrelWWWConnectionDelegate* delegate = CreateWWWConnection(&counter, "GET", HTTPHeaderFields(), url.c_str());
        StartWWWConnection(delegate, nullptr, 0, UINT32_MAX);
        {
            std::unique_lock<std::mutex> lock(counter.mutex);
            counter.done.wait(lock, [&] { return counter.finished; });
        }
        DestroyWWWConnection(delegate);
        if (counter.bytes != kWWWBenchBodyBytes)
            return state.SkipWithError("the body did not arrive whole");
    }
    SetWWWTransportCallbacks(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWWWBenchBodyBytes));
}
BENCHMARK(BM_WWWBody64MiB_Engine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

void BM_WWWBody64MiB_Baseline(benchmark::State& state)
{
    if (!WWWBenchServer().Running())
        return state.SkipWithError("the test server did not start");
    const std::string url = WWWBenchURL();
    CURL* easy = curl_easy_init();
    // One buffer, touched before the loop: first-touch page faults of 64 MiB cost this machine
    // seconds a transfer and would measure the memory, not the transfer.
    std::string body(kWWWBenchBodyBytes, '\0');
    for (auto _ : state)
    {
        body.clear();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WWWBenchAppend);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(easy);
        if (body.size() != kWWWBenchBodyBytes)
            return state.SkipWithError("the body did not arrive whole");
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWWWBenchBodyBytes));
}
BENCHMARK(BM_WWWBody64MiB_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
} // namespace
