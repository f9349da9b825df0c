// The analytics behaviours' per-frame cost in the script harness: 1,000 objects carrying a
// LifecycleReporter that reports the update message (throttled to one event a second), with the
// analytics manager and its PerformanceMonitor counting frames, beside 1,000 bare behaviours whose
// update reads the game time and compares it with a mark, stepped the same way. A counter gives
// the collector's bytes of a frame that reports nothing (the reporters' next report is far off).
// The queue keeps every report (its cap lifted), as a running dispatch loop would take them away.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <vector>

#include "Game/Analytics/AnalyticsManager.h"
#include "Game/Analytics/EventQueue.h"
#include "Game/Analytics/LifecycleReporter.h"
#include "Game/Analytics/PerformanceMonitor.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace AnalyticsBehavioursBench
{
constexpr int kReportedObjects = 1000;
constexpr float kAnalyticsBenchFrame = 1.0f / 60.0f;

// The plain form of a throttled update: read the game time, compare it with the last mark.
class TimeMarkReader : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TimeMarkReader, OndrelEngine::MonoBehaviour)
public:
    float mark;
    float interval;
    int32_t passes;
    int32_t updates;
    void ctor()
    {
        Base::ctor();
        interval = 1.0f;
    }
    void Update()
    {
        ++updates;
        const float now = OndrelEngine::Time::get_time();
        if (now > mark + interval)
        {
            mark = now;
            ++passes;
        }
    }
};
} // namespace AnalyticsBehavioursBench

MR_DESCRIBE(AnalyticsBehavioursBench::TimeMarkReader, c)
{
    c.Name("Benchmark.dll", "Bench", "TimeMarkReader");
    MR_FIELD(c, mark, mr::Public);
    MR_FIELD(c, interval, mr::Public);
    MR_FIELD(c, passes, mr::Public);
    MR_FIELD(c, updates, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}

namespace
{
using AnalyticsBehavioursBench::kAnalyticsBenchFrame;
using AnalyticsBehavioursBench::kReportedObjects;
using AnalyticsBehavioursBench::TimeMarkReader;

struct AnalyticsBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll", "Benchmark.dll"}};
    std::vector<mr::Ref<Brelloq::LifecycleReporter>> reporters;
    std::vector<mr::Ref<TimeMarkReader>> readers;

    explicit AnalyticsBenchWorld(bool engine)
    {
        harness.UseTimeManager();
        // The reports collect in the queue (no service sends them here); its cap would trim the
        // whole list at every event past it, which is the queue's cost and not the behaviours'.
        Brelloq::EventQueue::StaticsStorage().maxRetained = 1 << 30;
        if (engine)
        {
            GameObject& host = harness.NewGameObject("Analytics");
            harness.AddScript<Brelloq::AnalyticsManager>(host);
            harness.AddScript<Brelloq::PerformanceMonitor>(host);
        }
        for (int i = 0; i < kReportedObjects; ++i)
        {
            GameObject& go = harness.NewGameObject("Reported");
            if (!engine)
            {
                MonoBehaviour* reader = harness.AddScript<TimeMarkReader>(go);
                readers.push_back(mr::Ref<TimeMarkReader>::FromObject(static_cast<mr::Object*>(reader->GetInstance())));
                continue;
            }
            MonoBehaviour* script = harness.AddScript<Brelloq::LifecycleReporter>(go);
            mr::Ref<Brelloq::LifecycleReporter> reporter = mr::Ref<Brelloq::LifecycleReporter>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
            reporter->reportedKinds->Add(Brelloq::LifecycleReporter::kUpdate);
            reporters.push_back(reporter);
        }
        // Warm-up: past the first reports, so the class-wide objects exist.
        for (int frame = 0; frame < 90; ++frame)
            harness.Step(kAnalyticsBenchFrame);
    }
    ~AnalyticsBenchWorld()
    {
        harness.DestroyAllObjects();
        Brelloq::EventQueue::Reset();
        Brelloq::AnalyticsManager::StaticsStorage().instance = nullptr;
        Brelloq::PerformanceMonitor::StaticsStorage().frameCount = 0;
        Brelloq::PerformanceMonitor::StaticsStorage().lastRateReport = 0.0f;
    }

    // The bytes of ten frames in which no reporter is due.
    size_t QuietFrameBytes()
    {
        for (const auto& reporter : reporters)
            reporter->lastUpdateReport = OndrelEngine::Time::get_time() + 1000.0f;
        const size_t before = GC_get_total_bytes();
        for (int frame = 0; frame < 10; ++frame)
            harness.Step(kAnalyticsBenchFrame);
        return GC_get_total_bytes() - before;
    }
};

// Frames as they come: one in sixty carries the thousand reports.
void BM_ThousandReportersFrame_Engine(benchmark::State& state)
{
    AnalyticsBenchWorld world(true);
    for (auto _ : state)
        world.harness.Step(kAnalyticsBenchFrame);
    state.counters["quietFrameBytes"] = static_cast<double>(world.QuietFrameBytes()) / 10.0;
    state.SetItemsProcessed(state.iterations() * kReportedObjects);
}
BENCHMARK(BM_ThousandReportersFrame_Engine)->Unit(benchmark::kMicrosecond);

// Throttled frames only: every reporter's next event is far off.
void BM_ThousandReportersThrottledFrame_Engine(benchmark::State& state)
{
    AnalyticsBenchWorld world(true);
    world.QuietFrameBytes();
    for (auto _ : state)
        world.harness.Step(kAnalyticsBenchFrame);
    state.SetItemsProcessed(state.iterations() * kReportedObjects);
}
BENCHMARK(BM_ThousandReportersThrottledFrame_Engine)->Unit(benchmark::kMicrosecond);

void BM_ThousandReportersFrame_Baseline(benchmark::State& state)
{
    AnalyticsBenchWorld world(false);
    for (auto _ : state)
        world.harness.Step(kAnalyticsBenchFrame);
    if (world.readers.empty() || world.readers.front()->updates == 0)
        state.SkipWithError("the bare behaviours did not update");
    state.SetItemsProcessed(state.iterations() * kReportedObjects);
}
BENCHMARK(BM_ThousandReportersFrame_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
