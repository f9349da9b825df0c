// The application flow's costly paths in the script harness: AppFlowManager.FindOnPlane walked once
// over 10,000 placeables (a circle of radius 2 on the ground plane, every tenth placeable on it)
// beside a plain C++ loop applying the same two tests to a std::vector of the same positions, and
// a floor between them that reads each position through the managed Transform and nothing else; and
// one Open and Close of a screen over a stack of eight, whose collector bytes after warm-up are
// counted (the stack operations allocate nothing).
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <cmath>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/UI/UiScreenManager.h"
#include "Game/World/Placeable.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using OndrelEngine::Vector3;

constexpr int32_t kPlaceables = 10000;
constexpr float kRadius = 2.0f;

// Every tenth position on the circle of radius 2 about the origin in the plane y = 0, the others
// off it (inside, outside or above the plane).
std::vector<Vector3> Positions()
{
    std::vector<Vector3> positions;
    for (int32_t i = 0; i < kPlaceables; ++i)
    {
        const float angle = static_cast<float>(i) * 0.01f;
        const float r = i % 10 == 0 ? kRadius : 0.5f + static_cast<float>(i % 7);
        positions.emplace_back(r * std::cos(angle), i % 3 == 0 ? 1.0f : 0.05f, r * std::sin(angle));
    }
    return positions;
}

template <class T>
mr::Ref<T> AddScript(ScriptHarness::Harness& harness, GameObject& gameObject)
{
    return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject)->GetInstance()));
}

void BM_FindOnPlane10000_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    mr::Ref<Brelloq::AppFlowManager> manager = AddScript<Brelloq::AppFlowManager>(harness, harness.NewGameObject("Flow"));
    const std::vector<Vector3> positions = Positions();
    manager->placeables = mr::Array<mr::Ref<Brelloq::Placeable>>::New(kPlaceables);
    for (int32_t i = 0; i < kPlaceables; ++i)
    {
        mr::Ref<Brelloq::Placeable> placeable = AddScript<Brelloq::Placeable>(harness, harness.NewGameObject("Placeable"));
        placeable->get_transform()->set_position(positions[static_cast<size_t>(i)]);
        manager->placeables[i] = placeable;
    }
    int64_t found = 0;
    for (auto _ : state)
    {
        int32_t count = 0;
        for (mr::Ref<Brelloq::Placeable> p : mr::Foreach(manager->FindOnPlane(Vector3(0, 1, 0), Vector3(0, 0, 0), kRadius)))
        {
            benchmark::DoNotOptimize(p.ObjectStart());
            ++count;
        }
        found += count;
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    harness.DestroyAllObjects();
}
BENCHMARK(BM_FindOnPlane10000_Engine)->Unit(benchmark::kMicrosecond);

void BM_FindOnPlane10000_Baseline(benchmark::State& state)
{
    const std::vector<Vector3> positions = Positions();
    const Vector3 normal(0, 1, 0), point(0, 0, 0);
    const Vector3 unitNormal = Vector3::Normalize(normal);
    const float tolerance = 0.2f * 0.2f;
    int64_t found = 0;
    for (auto _ : state)
    {
        int32_t count = 0;
        for (const Vector3& p : positions)
        {
            const Vector3 projected = p + unitNormal * -Vector3::Dot(normal, p - point);
            if (Vector3::SqrMagnitude(p - projected) < tolerance && std::fabs(Vector3::SqrMagnitude(p - point) - kRadius * kRadius) < tolerance)
            {
                benchmark::DoNotOptimize(&p);
                ++count;
            }
        }
        found += count;
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindOnPlane10000_Baseline)->Unit(benchmark::kMicrosecond);

// The floor of the engine case: only the reads and tests every plane query must make, with no
// sequence, no projector or filter objects and no liveness checks. Each placeable's world
// position comes through the managed Transform (game code reaches the engine only through its
// internal calls), from the transforms taken once as the query caches them, with the same reads
// ahead the engine's walk makes; then the two tests of the baseline.
void BM_FindOnPlane10000_Floor(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    const std::vector<Vector3> positions = Positions();
    std::vector<mr::Ref<OndrelEngine::Transform>> transforms;
    for (int32_t i = 0; i < kPlaceables; ++i)
    {
        mr::Ref<Brelloq::Placeable> placeable = AddScript<Brelloq::Placeable>(harness, harness.NewGameObject("Placeable"));
        placeable->get_transform()->set_position(positions[static_cast<size_t>(i)]);
        transforms.push_back(placeable->get_transform());
    }
    const Vector3 normal(0, 1, 0), point(0, 0, 0);
    const Vector3 unitNormal = Vector3::Normalize(normal);
    const float tolerance = 0.2f * 0.2f;
    const size_t count = transforms.size();
    int64_t found = 0;
    for (auto _ : state)
    {
        int32_t accepted = 0;
        for (size_t i = 0; i < count; ++i)
        {
            if (i + 16 < count)
                __builtin_prefetch(transforms[i + 16].get());
            if (i + 8 < count)
                if (const void* native = reinterpret_cast<const void*>(transforms[i + 8]->cachedPtr.m_Value))
                {
                    __builtin_prefetch(native);
                    __builtin_prefetch(static_cast<const char*>(native) + 64);
                }
            const Vector3 p = transforms[i]->get_position();
            const Vector3 projected = p + unitNormal * -Vector3::Dot(normal, p - point);
            if (Vector3::SqrMagnitude(p - projected) < tolerance && std::fabs(Vector3::SqrMagnitude(p - point) - kRadius * kRadius) < tolerance)
            {
                benchmark::DoNotOptimize(&transforms[i]);
                ++accepted;
            }
        }
        found += accepted;
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    transforms.clear();
    harness.DestroyAllObjects();
}
BENCHMARK(BM_FindOnPlane10000_Floor)->Unit(benchmark::kMicrosecond);

// Open and Close of a ninth screen over a stack of eight (the root screen first); the canvas
// groups are stand-ins whose natives do nothing.
void BM_ScreenOpenCloseOverEight(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll", "OndrelEngine.UIModule.dll", "OndrelEngine.UI.dll"});
    ScriptingTestHarness::FakeInternalCall interactable{"OndrelEngine.CanvasGroup::set_interactable", +[](mr::Ref<OndrelEngine::CanvasGroup>, bool) {}};
    ScriptingTestHarness::FakeInternalCall blocks{"OndrelEngine.CanvasGroup::set_blocksRaycasts", +[](mr::Ref<OndrelEngine::CanvasGroup>, bool) {}};
    alignas(16) static uint8_t zeroedNative[512] = {};
    std::vector<mr::Ref<OndrelEngine::CanvasGroup>> groups;
    mr::Ref<Brelloq::ScreenRoot> root = AddScript<Brelloq::ScreenRoot>(harness, harness.NewGameObject("ScreenRoot"));
    std::vector<mr::Ref<Brelloq::UiScreenManager>> screens;
    for (int i = 0; i < 9; ++i)
    {
        mr::Ref<Brelloq::UiScreenManager> screen = AddScript<Brelloq::UiScreenManager>(harness, harness.NewGameObject("Screen"));
        screen->Initialize();
        mr::Ref<OndrelEngine::CanvasGroup> group = mr::New<OndrelEngine::CanvasGroup>();
        group->cachedPtr.m_Value = reinterpret_cast<intptr_t>(zeroedNative);
        groups.push_back(group);
        screen->canvasGroup = group;
        screens.push_back(screen);
    }
    root->rootScreen = screens[0];
    for (int i = 0; i < 8; ++i)
        Brelloq::UiScreenManager::Show(screens[static_cast<size_t>(i)]);
    mr::Ref<Brelloq::UiScreenManager> ninth = screens[8];
    Brelloq::UiScreenManager::Show(ninth); // warm-up
    Brelloq::UiScreenManager::Close(ninth);
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        Brelloq::UiScreenManager::Show(ninth);
        Brelloq::UiScreenManager::Close(ninth);
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
    Brelloq::UiScreenManager::ClearStack();
    for (mr::Ref<OndrelEngine::CanvasGroup>& group : groups)
        group->cachedPtr.m_Value = 0;
    harness.DestroyAllObjects();
}
BENCHMARK(BM_ScreenOpenCloseOverEight)->Unit(benchmark::kMicrosecond);
} // namespace
