// Web requests. A 100 MiB loopback body from the test server into a DownloadHandlerBuffer
// through the whole request (steps on the background queue, the shell's connection, the
// transport), beside a plain libcurl easy transfer of the same URL into a std::vector reused
// across iterations (real time: the transfers run on other threads). And 20 request headers set
// through the checked path into a fresh list, beside a loop appending the same pairs to a
// std::vector. 10,000 requests created, configured (URL, method, a header) and released without
// sending, beside as many curl easy handles set up the same way. And a 1 MiB body handed to a
// script (InternalGetByteArray), beside a plain copy into a new managed byte array.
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
#include "Modules/OndrelWebRequest/WebRequestBindings.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/WWWTestServer.h"

#include <cstring>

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

constexpr int kWebBenchRequestCount = 10000;

void BM_WebRequestCreateConfigureRelease10000_Engine(benchmark::State& state)
{
    static WebBenchEngine engine;
    for (auto _ : state)
    {
        for (int i = 0; i < kWebBenchRequestCount; ++i)
        {
            OndrelWebRequest* request = OndrelWebRequest::Create();
            request->SetUrl("https://example.com/analytics/events/v1/report");
            request->SetMethod(OndrelWebRequest::kMethodPost);
            request->SetRequestHeader("Content-Type", "application/json");
            request->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * kWebBenchRequestCount);
}
BENCHMARK(BM_WebRequestCreateConfigureRelease10000_Engine)->Unit(benchmark::kMillisecond);

void BM_WebRequestCreateConfigureRelease10000_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kWebBenchRequestCount; ++i)
        {
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, "https://example.com/analytics/events/v1/report");
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_cleanup(easy);
            curl_slist_free_all(headers);
        }
    }
    state.SetItemsProcessed(state.iterations() * kWebBenchRequestCount);
}
BENCHMARK(BM_WebRequestCreateConfigureRelease10000_Baseline)->Unit(benchmark::kMillisecond);

constexpr size_t kWebBenchArrayBytes = 1u << 20;

// A script harness for the run, and a buffer handler holding 1 MiB behind a managed face.
struct WebBenchScripts
{
    ScriptHarness::Harness harness{{"OndrelEngine.OndrelWebRequestModule.dll"}};
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create(nullptr);
    ScriptingObjectPtr managed = nullptr;
    ScriptingObjectHandle keepAlive; // the collector does not see this struct
    std::vector<uint8_t> source = std::vector<uint8_t>(kWebBenchArrayBytes, 0x5a);
    WebBenchScripts()
    {
        handler->ReceiveData(source.data(), source.size());
        handler->CompleteContent();
        managed = Scripting::NewObject(Scripting::FindClassInAssembly("OndrelEngine.OndrelWebRequestModule.dll", "OndrelEngine.Networking",
            "DownloadHandlerBuffer"));
        keepAlive.AcquireStrong(managed);
        Scripting::SetCachedNativePtr(managed, static_cast<DownloadHandler*>(handler));
    }
};

WebBenchScripts& WebBenchScriptState()
{
    static WebBenchScripts* scripts = new WebBenchScripts(); // kept for the process: the harness outlives every case
    return *scripts;
}

void BM_WebRequestInternalGetByteArray1MiB_Engine(benchmark::State& state)
{
    WebBenchScripts& scripts = WebBenchScriptState();
    if (scripts.managed == nullptr)
        return state.SkipWithError("the managed handler class is missing");
    for (auto _ : state)
    {
        ScriptingArrayPtr array = WebRequestBindings::DownloadHandler_InternalGetByteArray(scripts.managed);
        benchmark::DoNotOptimize(array);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWebBenchArrayBytes));
}
BENCHMARK(BM_WebRequestInternalGetByteArray1MiB_Engine)->Unit(benchmark::kMicrosecond);

void BM_WebRequestInternalGetByteArray1MiB_Baseline(benchmark::State& state)
{
    WebBenchScripts& scripts = WebBenchScriptState();
    for (auto _ : state)
    {
        ScriptingArrayPtr array = Scripting::NewArray(GetCommonScriptingClasses().byteType, 1, scripts.source.size());
        std::memcpy(Scripting::GetArrayElementAddress(array, 0, 1), scripts.source.data(), scripts.source.size());
        benchmark::DoNotOptimize(array);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWebBenchArrayBytes));
}
BENCHMARK(BM_WebRequestInternalGetByteArray1MiB_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
