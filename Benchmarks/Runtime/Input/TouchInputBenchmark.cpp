// One frame of touch input with 10 live fingers, each moved once: the touch callbacks, the pool's
// ageing and publishing and the mouse emulation with its GUI events, against the plainest copy
// of the same data (a memcpy of the 128-slot pool into its published copy). The engine case
// checks through the memory manager's counters that frames and touch events allocate nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
constexpr int kLiveTouches = 10;
constexpr size_t kTouchSlotBytes = 104;

struct TouchWorld
{
    ScreenManagerIPhone screen;
    NSRef<UIView> view;
    std::vector<NSRef<UITouch>> touches;
    std::vector<UITouch*> all;
    std::vector<UITouch*> one;

    TouchWorld()
    {
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        InputManager* input = static_cast<InputManager*>(
            Object::Produce(&ClassType::InputManager, &ClassType::InputManager, 0, kMemManager, kCreateObjectDefault));
        input->Reset();
        SetGameManager(kInputManagerIndex, input);
        SetScreenManager(&screen);
        SetRenderingSize(640, 960);
        ShellInterface shell = GetShellInterface();
        shell.UpdateGameControllers = [] {};
        SetShellInterface(shell);
        view = MakeNSRef<UIView>(CGRect{{0, 0}, {320, 480}});
        ResetInput();
        for (int i = 0; i < kLiveTouches; ++i)
        {
            NSRef<UITouch> touch = MakeNSRef<UITouch>();
            touch->SetView(view.Get());
            touch->PlaceAt(CGPoint{20.0 * i, 100.0});
            touch->SetPhase(UITouchPhaseBegan);
            touches.push_back(touch);
            all.push_back(touch.Get());
        }
        one.resize(1);
        HandleTouches(all, all);
        UpdateTouchesForFrame();
    }
    // Every finger moves one point, each in a callback of its own.
    void MoveEveryFinger(double step)
    {
        for (const NSRef<UITouch>& touch : touches)
        {
            touch->MoveTo(CGPoint{touch->LocationInView(nullptr).x, 100.0 + step});
            touch->SetPhase(UITouchPhaseMoved);
            one[0] = touch.Get();
            HandleTouches(one, all);
        }
    }
    // The frame: the pool aged and published, the emulated mouse and its GUI events.
    void Frame()
    {
        UpdateTouchesForFrame();
        GetGUIEventManager()->Clear();
        GetInputManager()->ClearFrameState();
    }
};

TouchWorld& GetTouchWorld()
{
    static TouchWorld* world = new TouchWorld;
    return *world;
}

// Ten live fingers that did not move: aged to stationary and published every frame.
void BM_TouchFrame_Engine(benchmark::State& state)
{
    TouchWorld& world = GetTouchWorld();
    world.MoveEveryFinger(1.0);
    world.Frame(); // the GUI queue has its first block
    const AllocationCounters before = ReadAllocationCounters();
    for (auto _ : state)
    {
        world.Frame();
        benchmark::ClobberMemory();
    }
    if (!(ReadAllocationCounters() == before))
        state.SkipWithError("a touch frame allocated memory");
}
BENCHMARK(BM_TouchFrame_Engine);

// The plainest way to keep the same data: the 128-slot pool and its published copy, copied.
void BM_TouchFrame_Baseline(benchmark::State& state)
{
    std::vector<unsigned char> pool(kTouchSlotCount * kTouchSlotBytes, 1);
    std::vector<unsigned char> published(pool.size());
    std::vector<unsigned char> copies(2 * pool.size());
    for (auto _ : state)
    {
        std::memcpy(copies.data(), pool.data(), pool.size());
        std::memcpy(copies.data() + pool.size(), published.data(), published.size());
        benchmark::DoNotOptimize(copies.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TouchFrame_Baseline);

// Every finger moving, then the frame: ten touch events and their drag event, no allocation.
void BM_TouchEventsAndFrame(benchmark::State& state)
{
    TouchWorld& world = GetTouchWorld();
    world.MoveEveryFinger(1.0);
    world.Frame();
    const AllocationCounters before = ReadAllocationCounters();
    double step = 0.0;
    for (auto _ : state)
    {
        world.MoveEveryFinger(step);
        world.Frame();
        step = step > 100.0 ? 0.0 : step + 1.0;
        benchmark::ClobberMemory();
    }
    if (!(ReadAllocationCounters() == before))
        state.SkipWithError("touch events allocated memory");
}
BENCHMARK(BM_TouchEventsAndFrame);
} // namespace
