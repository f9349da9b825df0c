// The camera and input script API beside their plain forms: Input.GetAxisRaw of each of 30
// configured axis names against std::unordered_map<std::string, float>::find of the same names,
// and Camera.WorldToScreenPoint through its binding against Camera::WorldToScreenPoint called
// directly on the same camera; and the least an axis query must do, on plain records.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Platform/ManagedRuntime/GcVector.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
constexpr int kAxisCount = 30;

std::string AxisName(int i)
{
    return "Axis" + std::to_string(i);
}


// An input manager with 30 key axes, each with its own raw value.
struct AxisWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness;
    GameManager* previous = GetGameManager(kInputManagerIndex);
    InputManager* input =
        static_cast<InputManager*>(Object::Produce(&ClassType::InputManager, &ClassType::InputManager, 0, kMemManager, kCreateObjectDefault));
    // In the collector's memory: nothing else holds these strings.
    mr::gc_vector<mr::String> names;

    AxisWorld()
    {
        input->Reset();
        input->GetAxes().clear();
        for (int i = 0; i < kAxisCount; ++i)
        {
            InputAxis axis;
            axis.SetName(AxisName(i).c_str());
            axis.m_RawValue = 0.01f * float(i);
            input->GetAxes().push_back(axis);
            names.push_back(mr::String::FromUtf8(AxisName(i).c_str()));
        }
        SetGameManager(kInputManagerIndex, input);
    }
    ~AxisWorld()
    {
        SetGameManager(kInputManagerIndex, previous);
        DeleteObjectInternal(input);
    }
};

class BenchScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 1024; }
    int GetHeight() override { return 768; }
};

struct CameraWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness;
    BenchScreen screen;
    ScreenManager* previous = SetScreenManager(&screen);
    ::Camera* camera = nullptr;
    mr::Ref<OndrelEngine::Camera> wrapper;

    CameraWorld()
    {
        GameObject& gameObject = harness.NewGameObject("camera");
        gameObject.QueryTransform()->SetPosition(Vector3f(1.0f, 2.0f, -10.0f));
        camera = static_cast<::Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        camera->Reset();
        gameObject.AddComponentInternal(camera);
        wrapper = mr::Ref<OndrelEngine::Camera>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(camera)));
    }
    ~CameraWorld() { SetScreenManager(previous); }
};
} // namespace

static void BM_GetAxisRaw_Engine(benchmark::State& state)
{
    AxisWorld world;
    const int64_t before = EngineAllocations();
    for (auto _ : state)
    {
        for (const mr::String& name : world.names)
            benchmark::DoNotOptimize(OndrelEngine::Input::GetAxisRaw(name));
    }
    state.counters["engineAllocations"] = static_cast<double>(EngineAllocations() - before);
    state.SetItemsProcessed(state.iterations() * kAxisCount);
}
BENCHMARK(BM_GetAxisRaw_Engine);

static void BM_GetAxisRaw_Baseline(benchmark::State& state)
{
    std::unordered_map<std::string, float> axes;
    std::vector<std::string> names;
    for (int i = 0; i < kAxisCount; ++i)
    {
        axes.emplace(AxisName(i), 0.01f * float(i));
        names.push_back(AxisName(i));
    }
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            auto found = axes.find(name);
            benchmark::DoNotOptimize(found != axes.end() ? found->second : 0.0f);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAxisCount);
}
BENCHMARK(BM_GetAxisRaw_Baseline);

// The least one query must do by the axis rule, on plain records and without the binding or the
// manager: the managed name's characters converted to bytes, their 32-bit FNV-1a hash, the stored
// hash of every one of the 30 axes compared (several axes may share a name, and nothing is kept
// between queries), the text compared where the hash matches, the value of greatest magnitude
// kept. Its ratio bounds the engine case's from above.
static void BM_GetAxisRaw_Floor(benchmark::State& state)
{
    struct PlainAxis
    {
        uint32_t hash;
        std::string name;
        int32_t type;
        float raw;
        float value;
    };
    AxisWorld world;
    std::vector<PlainAxis> axes;
    for (int i = 0; i < kAxisCount; ++i)
    {
        const std::string name = AxisName(i);
        uint32_t hash = 0x811C9DC5u;
        for (char c : name)
            hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
        axes.push_back(PlainAxis{hash, name, 0, 0.01f * float(i), 0.0f});
    }
    for (auto _ : state)
    {
        for (const mr::String& name : world.names)
        {
            const std::u16string_view chars = name.View();
            char bytes[64];
            const size_t length = chars.size() < sizeof(bytes) ? chars.size() : sizeof(bytes);
            uint32_t hash = 0x811C9DC5u;
            for (size_t i = 0; i < length; ++i)
            {
                bytes[i] = static_cast<char>(chars[i]);
                hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 16777619u;
            }
            float best = 0.0f;
            for (const PlainAxis& axis : axes)
            {
                if (axis.hash != hash || axis.name.size() != length || std::memcmp(axis.name.data(), bytes, length) != 0)
                    continue;
                const float value = axis.type == 0 ? axis.raw : axis.value;
                if (std::fabs(value) > std::fabs(best))
                    best = value;
            }
            benchmark::DoNotOptimize(best);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAxisCount);
}
BENCHMARK(BM_GetAxisRaw_Floor);

static void BM_WorldToScreenPoint_Engine(benchmark::State& state)
{
    CameraWorld world;
    OndrelEngine::Vector3 point(3.0f, -1.0f, 20.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.wrapper->WorldToScreenPoint(point));
}
BENCHMARK(BM_WorldToScreenPoint_Engine);

static void BM_WorldToScreenPoint_Baseline(benchmark::State& state)
{
    CameraWorld world;
    const Vector3f point(3.0f, -1.0f, 20.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.camera->WorldToScreenPoint(point));
}
BENCHMARK(BM_WorldToScreenPoint_Baseline);
