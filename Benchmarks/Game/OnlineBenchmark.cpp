// The online services' two per-event paths. Draining 1,000 queued Game Center answers, one per
// pump as one per frame, each a progress answer whose managed callback reaches the game's
// achievement slot (per answer), beside a std::deque of std::function calls popped and called one
// by one; and raising a cloud event to four subscribers, beside a std::vector of four
// std::function callbacks called in turn.
#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "Game/Online/CloudEvents.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialRecords.h"
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterCallbacks.h"
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterPlatform.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
// Both the number queued and the number of pumps in a pass, so a pass is meant to leave the queue
// empty.
constexpr int kAnswers = 1000;

void BM_DrainThousandGameCenterAnswers_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll", "OndrelEngine.GameCenterModule.dll"});
    GameCenter::SetManagedAssemblyForTesting(nullptr);
    GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
    // The queue is reached through a global accessor and is not owned here, so it is restarted
    // before use and once more at the end.
    queue.Restart();
    auto platform = std::make_unique<GameCenterPlatform>();
    // Only a raw pointer is registered; the unique_ptr above remains the owner, so the
    // registration has to be withdrawn before the platform is freed.
    SetGameCenterPlatform(platform.get());
    platform->GetPlatformState(); // records the domain the answers are delivered in
    int64_t heard = 0;
    // The lambda copies this pointer, so the count on the stack has to outlive the last delivered
    // answer. The queue is shut down before the function returns.
    int64_t* counter = &heard;
    mr::Ref<OndrelEngine::SocialPlatforms::SuccessCallback> callback =
        mr::New<OndrelEngine::SocialPlatforms::SuccessCallback>(mr::FromLambda([counter](bool) { ++*counter; }));
    for (auto _ : state)
    {
        // Filling the queue is left out of the timing; the measured part is the 1,000 pumps.
        state.PauseTiming();
        for (int i = 0; i < kAnswers; ++i)
            queue.Queue("ProgressCallbackWrapper", GameCenterCallbackHandle::Acquire(callback.ObjectStart()), 1);
        state.ResumeTiming();
        for (int i = 0; i < kAnswers; ++i)
            queue.Pump();
    }
    // Checks that the pumps delivered everything: three passes must have counted 3,000. A lost
    // answer would otherwise make the run look faster than it is.
    if (heard != static_cast<int64_t>(state.iterations()) * kAnswers)
        state.SkipWithError("not every answer arrived");
    state.SetItemsProcessed(state.iterations() * kAnswers);
    // The order matters: the queue stops first, then the platform is unregistered and only then
    // freed, and the scene's objects go after that. The restart leaves the queue usable for
    // whatever runs next.
    queue.Shutdown();
    SetGameCenterPlatform(nullptr);
    platform.reset();
    harness.DestroyAllObjects();
    queue.Restart();
}
BENCHMARK(BM_DrainThousandGameCenterAnswers_Engine)->Unit(benchmark::kMicrosecond);

void BM_DrainThousandGameCenterAnswers_Baseline(benchmark::State& state)
{
    int64_t heard = 0;
    std::deque<std::function<void()>> queue;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kAnswers; ++i)
            queue.emplace_back([&heard] { ++heard; });
        state.ResumeTiming();
        for (int i = 0; i < kAnswers; ++i)
        {
            // Moved out before the pop, because pop_front destroys the element and the call needs
            // it alive.
            std::function<void()> next = std::move(queue.front());
            queue.pop_front();
            next();
        }
    }
    benchmark::DoNotOptimize(heard);
    state.SetItemsProcessed(state.iterations() * kAnswers);
}
BENCHMARK(BM_DrainThousandGameCenterAnswers_Baseline)->Unit(benchmark::kMicrosecond);

void BM_RaiseCloudEventToFour_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    mr::Ref<Brelloq::CloudEvents> events = mr::New<Brelloq::CloudEvents>();
    int64_t heard = 0;
    int64_t* counter = &heard;
    // Each subscriber is a separate delegate, and all four add to the same counter.
    for (int i = 0; i < 4; ++i)
        events->add_CloudSaveCompleted(mr::New<System::Action<bool>>(mr::FromLambda([counter](bool ok) { *counter += ok ? 1 : 2; })));
    for (auto _ : state)
        events->RaiseCloudSaveCompleted(true);
    // A true flag adds 1 and a false one 2, so the expected four per raise also proves that the
    // flag arrived as true; four false calls would count eight.
    if (heard != static_cast<int64_t>(state.iterations()) * 4)
        state.SkipWithError("not every subscriber heard the event");
    // An item is one raise, not one subscriber call, on both sides.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaiseCloudEventToFour_Engine);

void BM_RaiseCloudEventToFour_Baseline(benchmark::State& state)
{
    int64_t heard = 0;
    std::vector<std::function<void(bool)>> subscribers;
    for (int i = 0; i < 4; ++i)
        subscribers.emplace_back([&heard](bool ok) { heard += ok ? 1 : 2; });
    for (auto _ : state)
    {
        const bool ok = true;
        benchmark::DoNotOptimize(ok);
        for (const std::function<void(bool)>& subscriber : subscribers)
            subscriber(ok);
    }
    benchmark::DoNotOptimize(heard);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaiseCloudEventToFour_Baseline);
} // namespace
