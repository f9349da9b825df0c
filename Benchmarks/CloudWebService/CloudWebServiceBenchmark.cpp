// Cloud web services. 100,000 events of 200 bytes added through the event queue of a session
// (blocks of 100 events, each archived when it closes: folder, "s" and "e" written to temporary
// files, synced and renamed), beside the same lines written to the same files with plain fwrite
// and one fsync per block. And a format-1 body of 1,000 such events built into a reused string,
// beside a plain std::string concatenation of the same texts into a reserved string.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Modules/OndrelWebRequest/CloudWebService/CloudClock.h"
#include "Modules/OndrelWebRequest/CloudWebService/CloudJobScheduler.h"
#include "Modules/OndrelWebRequest/CloudWebService/DataProducer.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"

namespace
{
using namespace OndrelEngine::CloudWebService;

// Two pairs of benchmarks run over one shared list of prebuilt events. The archive pair writes the
// whole list into a temporary folder that is emptied before each iteration: the engine side
// through a DataProducer whose work runs on a CloudJobScheduler, the baseline with direct file
// calls. The body pair joins the first 1,000 events and a header into one JSON text in memory.
// Setup and teardown of the archive runs are done while the timer is paused.
constexpr int kCloudBenchEvents = 100000;
constexpr uint32_t kCloudBenchBlockEvents = 100;
constexpr size_t kCloudBenchEventBytes = 200;
constexpr const char* kCloudBenchHeader = R"({"appid":"local.0123456789abcdef0123456789abcdef","sessionid":1234567890,"platform":"iPhonePlayer"})";

std::string CloudBenchEvent(int n)
{
    std::string text = "{\"type\":\"analytics.custom.v1\",\"msg\":{\"n\":" + std::to_string(n) + ",\"pad\":\"";
    // Pads the text to exactly 200 bytes, leaving 3 for the closing characters. For n = 0 the text
    // so far is 50 bytes, so 147 are added; for n = 99999 it is 54, so 143 are. The prefix must
    // stay below 198 bytes or the unsigned count would wrap.
    text.append(kCloudBenchEventBytes - text.size() - 3, 'x');
    return text + "\"}}";
}

const std::vector<std::string>& CloudBenchEvents()
{
    // Built on the first call and kept unchanged afterwards, so views into these strings stay
    // valid. The benchmarks call this before their loops, which keeps the building out of the
    // timing.
    static const std::vector<std::string> events = [] {
        std::vector<std::string> made;
        for (int n = 0; n < kCloudBenchEvents; ++n)
            made.push_back(CloudBenchEvent(n));
        return made;
    }();
    return events;
}

// A temporary archive folder, emptied between iterations.
struct CloudBenchFolder
{
    CloudBenchFolder()
    {
        // A writable array, not a literal, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/ondrel-bench-archive-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            path = pattern;
    }
    // rmdir removes only an empty directory, so the contents have to go first.
    ~CloudBenchFolder() { Empty(); ::rmdir(path.c_str()); }
    void Empty()
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }
    std::string path;
};

// Ignores both block notifications, so nothing on this side acts on a finished block and the run
// stays with queueing and archiving.
class NoListener final : public IDataProducerListener
{
    void OnBlockStarted(DataBlock&) override {}
    void OnBlockReady(DataBlock&) override {}
};

void BM_CloudArchiveEvents_Engine(benchmark::State& state)
{
    const std::vector<std::string>& events = CloudBenchEvents();
    CloudBenchFolder folder;
    const core::string header(kCloudBenchHeader);
    for (auto _ : state)
    {
        state.PauseTiming();
        folder.Empty();
        CloudJobScheduler scheduler;
        scheduler.Start();
        DataProducer producer;
        NoListener listener;
        producer.Initialise(core::string(folder.path.c_str()), scheduler, GetSystemCloudClock());
        producer.SetListener(&listener);
        // With 100 events to a block, the 100,000 events make 1,000 blocks per iteration.
        producer.StartSession(header, kCloudBenchBlockEvents, 3600);
        state.ResumeTiming();
        for (const std::string& text : events)
        {
            QueuedEvent* event = QueuedEvent::Create(text, 0);
            producer.AddEvent(event);
            // Gives up the reference that Create returned, now that the event has been handed
            // over.
            event->Release();
        }
        // Must stay inside the timed part: the archive work runs on the scheduler, and without the
        // wait only the queueing would be measured.
        scheduler.WaitUntilIdle();
        state.PauseTiming();
        // Torn down explicitly while paused, because the destructors of these locals run after
        // ResumeTiming and are therefore timed. The blocks are released only after the scheduler
        // has stopped.
        producer.Shutdown();
        scheduler.Stop();
        producer.ReleaseBlocks();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCloudBenchEvents);
}

void BM_CloudArchiveEvents_Baseline(benchmark::State& state)
{
    const std::vector<std::string>& events = CloudBenchEvents();
    CloudBenchFolder folder;
    for (auto _ : state)
    {
        state.PauseTiming();
        folder.Empty();
        state.ResumeTiming();
        for (int block = 0; block < kCloudBenchEvents / static_cast<int>(kCloudBenchBlockEvents); ++block)
        {
            // The block number makes each folder name unique within an iteration.
            const std::string path = folder.path + "/" + std::to_string(150000000000000ull + block) + ".8f37154b";
            ::mkdir(path.c_str(), 0755);
            FILE* session = std::fopen((path + "/s").c_str(), "wb");
            std::fwrite(kCloudBenchHeader, 1, std::char_traits<char>::length(kCloudBenchHeader), session);
            std::fclose(session);
            FILE* file = std::fopen((path + "/e").c_str(), "wb");
            for (uint32_t i = 0; i < kCloudBenchBlockEvents; ++i)
            {
                const std::string& text = events[block * kCloudBenchBlockEvents + i];
                std::fwrite(text.data(), 1, text.size(), file);
                std::fwrite("\n", 1, 1, file);
            }
            // fflush moves stdio's buffer to the descriptor first; fsync alone would not cover
            // bytes still held in the FILE.
            std::fflush(file);
            ::fsync(::fileno(file));
            std::fclose(file);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCloudBenchEvents);
}

constexpr size_t kCloudBenchBodyEvents = 1000;

void BM_CloudFormat1Body_Engine(benchmark::State& state)
{
    const std::vector<std::string>& events = CloudBenchEvents();
    std::vector<EventTextView> views;
    // The views only point at the shared events, so no event text is copied before the measured
    // call.
    for (size_t i = 0; i < kCloudBenchBodyEvents; ++i)
        views.push_back(EventTextView{events[i].data(), events[i].size()});
    core::string body(kMemCloudService);
    for (auto _ : state)
    {
        body.clear();
        AppendFormat1Body(body, kCloudBenchHeader, "header", "events", views.data(), views.size());
        benchmark::DoNotOptimize(body.c_str());
    }
    // The size is that of the last body built; every iteration builds the same one.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}

void BM_CloudFormat1Body_Baseline(benchmark::State& state)
{
    const std::vector<std::string>& events = CloudBenchEvents();
    std::string body;
    for (auto _ : state)
    {
        body.clear();
        // Enough for the whole body: the fixed text takes 23 bytes, the events 200000 and the
        // commas 999, so 201022 plus the header against 201032 plus the header reserved.
        body.reserve(std::char_traits<char>::length(kCloudBenchHeader) + kCloudBenchBodyEvents * (kCloudBenchEventBytes + 1) + 32);
        body += "{\"header\":";
        body += kCloudBenchHeader;
        body += ",\"events\":[";
        for (size_t i = 0; i < kCloudBenchBodyEvents; ++i)
        {
            if (i != 0)
                body += ',';
            body += events[i];
        }
        body += "]}";
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
} // namespace

// The archive runs use wall time since the engine's work is on scheduler threads; the body runs
// below keep the default CPU time.
BENCHMARK(BM_CloudArchiveEvents_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloudArchiveEvents_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloudFormat1Body_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CloudFormat1Body_Baseline)->Unit(benchmark::kMicrosecond);
