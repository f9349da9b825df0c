// Web requests. A 100 MiB loopback body from the test server into a DownloadHandlerBuffer
// through the whole request (steps on the background queue, the shell's connection, the
// transport), beside a plain libcurl easy transfer of the same URL into a std::vector reused
// across iterations (real time: the transfers run on other threads). And 20 request headers set
// through the checked path into a fresh list, beside a loop appending the same pairs to a
// std::vector.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Classes/Ondrel/WWWConnection.h"
#include "Modules/OndrelWebRequest/DownloadHandler.h"
#include "Modules/OndrelWebRequest/HeaderHelper.h"
#include "Modules/OndrelWebRequest/OndrelWebRequest.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Tests/Support/WWWTestServer.h"

namespace
{
constexpr size_t kWebBenchBodyBytes = 100u * 1024u * 1024u;

WWWTestServer& WebBenchServer()
{
    static WWWTestServer server; // stopped by its destructor when the program ends
    return server;
}

std::string WebBenchURL()
{
    return WebBenchServer().URL("/big?n=" + std::to_string(kWebBenchBodyBytes));
}

// The player's set-up for requests: the job system, the shell's connections, a started manager.
struct WebBenchEngine
{
    WebBenchEngine()
    {
        if (GetJobSystem() == nullptr)
            CreateJobSystem();
        ShellInterface shell = GetShellInterface();
        InstallWWWConnectionShellEntries(shell);
        SetShellInterface(shell);
        GetOrCreateOndrelWebRequestManager().Start();
    }
};

void BM_WebRequestDownload100MiB_Engine(benchmark::State& state)
{
    static WebBenchEngine engine;
    if (!WebBenchServer().Running())
        return state.SkipWithError("the test server did not start");
    const std::string url = WebBenchURL();
    for (auto _ : state)
    {
        OndrelWebRequest* request = OndrelWebRequest::Create();
        request->SetUrl(url);
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create(nullptr);
        request->SetDownloadHandler(handler);
        request->Begin();
        while (!request->IsDone())
        {
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const size_t received = handler->GetDataLength();
        handler->Release();
        request->Release();
        if (received != kWebBenchBodyBytes)
            return state.SkipWithError("the body did not arrive whole");
    }
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWebBenchBodyBytes));
}
BENCHMARK(BM_WebRequestDownload100MiB_Engine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

size_t WebBenchAppend(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<std::vector<char>*>(user);
    body->insert(body->end(), data, data + size * count);
    return size * count;
}

void BM_WebRequestDownload100MiB_Baseline(benchmark::State& state)
{
    if (!WebBenchServer().Running())
        return state.SkipWithError("the test server did not start");
    const std::string url = WebBenchURL();
    CURL* easy = curl_easy_init();
    for (auto _ : state)
    {
        // A body of its own for every transfer, as every request has, reserved to the whole
        // length up front (the strongest plain way: no growth at all).
        std::vector<char> body;
        body.reserve(kWebBenchBodyBytes);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebBenchAppend);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(easy);
        if (body.size() != kWebBenchBodyBytes)
            return state.SkipWithError("the body did not arrive whole");
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWebBenchBodyBytes));
}
BENCHMARK(BM_WebRequestDownload100MiB_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

std::vector<std::pair<std::string, std::string>> WebBenchHeaders()
{
    std::vector<std::pair<std::string, std::string>> headers;
    for (int i = 0; i < 20; ++i)
    {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        headers.emplace_back("X-Header-" + number, "value-number-" + number);
    }
    return headers;
}

void BM_WebRequestSetHeaders20_Engine(benchmark::State& state)
{
    const auto headers = WebBenchHeaders();
    for (auto _ : state)
    {
        HeaderHelper list;
        for (const auto& header : headers)
            benchmark::DoNotOptimize(list.SetChecked(header.first, header.second));
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_WebRequestSetHeaders20_Engine);

void BM_WebRequestSetHeaders20_Baseline(benchmark::State& state)
{
    const auto headers = WebBenchHeaders();
    for (auto _ : state)
    {
        std::vector<std::pair<std::string, std::string>> list;
        for (const auto& header : headers)
            list.emplace_back(header.first, header.second);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_WebRequestSetHeaders20_Baseline);
} // namespace
