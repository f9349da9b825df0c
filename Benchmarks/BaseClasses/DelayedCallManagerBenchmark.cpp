// DelayedCallManager::Update over 10,000 calls none of which is due, against a full scan of the
// same calls that tests each one for being due.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"

namespace
{
constexpr int kCalls = 10000;

// Time stands still at 0, so calls with a positive delay never come due and every pass meets the
// same state.
class FixedClock : public IDelayedCallClock
{
public:
    double GetFixedTime() override { return 0.0; }
    double GetFrameTime() override { return 0.0; }
    double GetCurTime() override { return 0.0; }
    int32_t GetFrameCount() override { return 0; }
};

// Exists only to give the queued calls a valid function; with nothing due it is not run.
int32_t Nothing(Object*, void*)
{
    return 0;
}

struct PlainCall
{
    double time;
    int32_t frame;
    int32_t mode;
    int32_t objectID;
};

struct DelayedCallSetup
{
    // Declared before the manager, which holds a pointer to it, so it is constructed first and
    // destroyed last.
    FixedClock clock;
    DelayedCallManager manager{kMemManager};
    std::vector<PlainCall> plain;
    DelayedCallSetup()
    {
        manager.SetClock(&clock);
        for (int i = 0; i < kCalls; ++i)
        {
            // Delays run from 1.00 to 100.99 in steps of 0.01. As the clock reads 0, the delay is
            // also the due time stored in the plain copy.
            const float delay = 1.0f + static_cast<float>(i) * 0.01f;
            manager.CallDelayed(&Nothing, 1, nullptr, nullptr, 2, delay, 0.0f);
            plain.push_back(PlainCall{delay, -1, 2, 1});
        }
    }
};

DelayedCallSetup& GetDelayedCallSetup()
{
    static DelayedCallSetup* setup = new DelayedCallSetup;
    return *setup;
}

void BM_DelayedCallNoneDue_Engine(benchmark::State& state)
{
    DelayedCallSetup& s = GetDelayedCallSetup();
    for (auto _ : state)
        s.manager.Update(2);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DelayedCallNoneDue_Engine);

void BM_DelayedCallNoneDue_Baseline(benchmark::State& state)
{
    DelayedCallSetup& s = GetDelayedCallSetup();
    for (auto _ : state)
    {
        int due = 0;
        const double now = s.clock.GetCurTime();
        // For these entries the time test already fails (1.0 <= 0 for the earliest), so the mode
        // and frame tests are short-circuited and due stays 0. The scan still has to visit all
        // 10,000 calls.
        for (const PlainCall& call : s.plain)
            due += (call.time <= now && (call.mode & 2) != 0 && call.frame <= 0) ? 1 : 0;
        benchmark::DoNotOptimize(due);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DelayedCallNoneDue_Baseline);
} // namespace
