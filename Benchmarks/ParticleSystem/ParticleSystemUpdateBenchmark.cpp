// The particle update on the engine's own records, each beside the plainest loop doing the same
// work in this binary:
// - the core step of one system holding 100k live particles (gravity, ageing, motion, removal
//   scan and bounds; one sub-step), against a fused scalar structure-of-arrays loop;
// - the same step with colour over lifetime (a gradient) and size over lifetime (a curve) on,
//   against the fused loop that also scales each size by the same curve (colours are multiplied
//   where particles are drawn, so neither side's step touches them);
// - the procedural fast-forward of 60 s (Simulate with restart) of a system that plays 60 s once,
//   against one normal step of the same system (target: no slower), with a case that only carries
//   the emission state over the skipped time as the fast-forward must first;
// - the manager's frame (begin plus end update) of 1000 systems of 50 particles each on the job
//   workers, against updating the same storages one after another on this thread.
#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
constexpr size_t kCoreParticles = 100000;
constexpr float kStep = 1.0f / 60.0f;

struct ParticleBenchSetup
{
    ParticleBenchSetup()
    {
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        GetMessageHandler().Initialize(&ClassType::Object);
        GetTypeManager()->CallInitializeClassCallbacks();
        GetMessageHandler().ResolveCallbacks();
        SetIsWorldPlaying(true);
    }
};

ParticleBenchSetup& GetParticleBenchSetup()
{
    static ParticleBenchSetup* setup = new ParticleBenchSetup;
    return *setup;
}

// A playing system on its own game object with n live particles, long lived, falling under
// gravity; emission off so that the count stays.
// A system that does not play on awake, on an active game object of its own.
ParticleSystem* MakeSystemOnItsOwnObject()
{
    GetParticleBenchSetup();
    GameObject* go = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->AddComponentInternal(
        static_cast<Component*>(Object::Produce(&ClassType::Transform, &ClassType::Transform, 0, kMemBaseObject, kCreateObjectDefault)));
    go->Activate();
    ParticleSystem* system =
        static_cast<ParticleSystem*>(Object::Produce(&ClassType::ParticleSystem, &ClassType::ParticleSystem, 0, kMemBaseObject, kCreateObjectDefault));
    system->GetMainSettings().playOnAwake = false;
    go->AddComponentInternal(system);
    return system;
}

ParticleSystem* MakeBenchSystem(size_t n, bool lifetimeModules = false)
{
    ParticleSystem* system = MakeSystemOnItsOwnObject();
    ParticleSystemModules& m = system->GetModules();
    m.emission.enabled = false;
    m.initial.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
    m.initial.maxNumParticles = static_cast<int32_t>(n);
    if (lifetimeModules)
    {
        // A four-key colour gradient and the size module's own ramp, in its optimized form.
        m.color.enabled = true;
        m.color.gradient.Reset(kMinMaxGradientGradient);
        const GradientColorKey colors[4] = {{ColorRGBAf(1.0f, 0.9f, 0.2f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 0.4f, 0.0f, 1.0f), 0.3f},
            {ColorRGBAf(0.6f, 0.1f, 0.0f, 1.0f), 0.7f}, {ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f), 1.0f}};
        m.color.gradient.GetMaxGradient()->SetColorKeys(colors, 4);
        m.size.enabled = true;
        m.size.curve.Reset(kMinMaxCurveCurve, 1.0f);
    }
    system->Play(false);
    ParticleSystemParticles& p = system->GetParticles();
    p.Reserve((n + 31) / 32 * 32);
    p.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            p.position[axis][i] = float(i % 97) * 0.01f * float(axis + 1);
            p.velocity[axis][i] = axis == 2 ? 5.0f : 0.0f;
            p.animatedVelocity[axis][i] = 0.0f;
        }
        p.agePercent[i] = float(i % 50);
        p.invStartLifetime[i] = 1e-6f; // lives for ages: nobody dies during the run
        p.color[i] = 0xFFFFFFFFu;
        p.randomSeed[i] = uint32_t(i);
        p.startSize[0][i] = 1.0f;
        p.rotation[2][i] = 0.0f;
    }
    return system;
}

void BM_CoreUpdate_Engine(benchmark::State& state)
{
    ParticleSystem* system = MakeBenchSystem(kCoreParticles);
    ParticleSystemUpdateData* data = ParticleSystem::NewUpdateData();
    system->PrepareUpdate(*data);
    data->maximumParticleTimestep = 1.0f; // one sub-step a frame
    for (auto _ : state)
    {
        ParticleSystem::Update(*data, 0, 0, kStep);
        benchmark::DoNotOptimize(system->GetState().bounds[0]);
    }
    ParticleSystem::FreeUpdateData(data);
    system->RemoveFromManager(); // the frame cases below update only their own systems
    state.counters["particles_per_ms"] =
        benchmark::Counter(double(kCoreParticles) * double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCoreParticles));
}

// The same work as one fused scalar loop over plain arrays: gravity into velocity, age, motion,
// the dead test, then the bounds.
void BM_CoreUpdate_Baseline(benchmark::State& state)
{
    const size_t n = kCoreParticles;
    std::vector<float> px(n), py(n), pz(n), vx(n, 0.0f), vy(n, 0.0f), vz(n, 5.0f), age(n), inv(n, 1e-6f);
    for (size_t i = 0; i < n; ++i)
    {
        px[i] = float(i % 97) * 0.01f;
        py[i] = px[i] * 2.0f;
        pz[i] = px[i] * 3.0f;
        age[i] = float(i % 50);
    }
    const float g = -9.81f * kStep;
    for (auto _ : state)
    {
        size_t dead = 0;
        float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (size_t i = 0; i < n; ++i)
        {
            vy[i] += g;
            age[i] = std::min(age[i] + kStep * 100.0f * inv[i], 100.00001f);
            px[i] += vx[i] * kStep;
            py[i] += vy[i] * kStep;
            pz[i] += vz[i] * kStep;
            dead += age[i] > 100.0f ? 1 : 0;
        }
        for (size_t i = 0; i < n; ++i)
        {
            lo[0] = std::min(lo[0], px[i]);
            hi[0] = std::max(hi[0], px[i]);
            lo[1] = std::min(lo[1], py[i]);
            hi[1] = std::max(hi[1], py[i]);
            lo[2] = std::min(lo[2], pz[i]);
            hi[2] = std::max(hi[2], pz[i]);
        }
        benchmark::DoNotOptimize(dead);
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    state.counters["particles_per_ms"] = benchmark::Counter(double(n) * double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_CoreUpdateLifetimeModules_Engine(benchmark::State& state)
{
    ParticleSystem* system = MakeBenchSystem(kCoreParticles, true);
    ParticleSystemUpdateData* data = ParticleSystem::NewUpdateData();
    system->PrepareUpdate(*data);
    data->maximumParticleTimestep = 1.0f;
    for (auto _ : state)
    {
        ParticleSystem::Update(*data, 0, 0, kStep);
        benchmark::DoNotOptimize(system->GetState().bounds[0]);
    }
    state.counters["sized"] = system->GetParticles().hasSize ? 1.0 : 0.0;
    ParticleSystem::FreeUpdateData(data);
    system->RemoveFromManager();
    state.counters["particles_per_ms"] =
        benchmark::Counter(double(kCoreParticles) * double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCoreParticles));
}

// The fused loop of the core case, also writing each size as the start size times the curve's
// cubic at the particle's normalized age (the segment picked by the split, Horner's rule).
void BM_CoreUpdateLifetimeModules_Baseline(benchmark::State& state)
{
    const size_t n = kCoreParticles;
    std::vector<float> px(n), py(n), pz(n), vx(n, 0.0f), vy(n, 0.0f), vz(n, 5.0f), age(n), inv(n, 1e-6f), start(n, 1.0f), size(n);
    for (size_t i = 0; i < n; ++i)
    {
        px[i] = float(i % 97) * 0.01f;
        py[i] = px[i] * 2.0f;
        pz[i] = px[i] * 3.0f;
        age[i] = float(i % 50);
    }
    MinMaxCurve curve(kMemDefault);
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    const OptimizedPolynomialCurve poly = curve.GetMaxCurveRecord()->polynomial;
    const float g = -9.81f * kStep;
    for (auto _ : state)
    {
        size_t dead = 0;
        float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (size_t i = 0; i < n; ++i)
        {
            vy[i] += g;
            age[i] = std::min(age[i] + kStep * 100.0f * inv[i], 100.00001f);
            px[i] += vx[i] * kStep;
            py[i] += vy[i] * kStep;
            pz[i] += vz[i] * kStep;
            dead += age[i] > 100.0f ? 1 : 0;
        }
        for (size_t i = 0; i < n; ++i)
        {
            const float t = age[i] * 0.01f;
            const bool late = t > poly.splitTime;
            const float x = late ? t - poly.splitTime : t;
            const float* c = poly.segments[late ? 1 : 0];
            const float v = ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
            size[i] = start[i] * (v > 0.0f ? v : 0.0f);
        }
        for (size_t i = 0; i < n; ++i)
        {
            lo[0] = std::min(lo[0], px[i]);
            hi[0] = std::max(hi[0], px[i]);
            lo[1] = std::min(lo[1], py[i]);
            hi[1] = std::max(hi[1], py[i]);
            lo[2] = std::min(lo[2], pz[i]);
            hi[2] = std::max(hi[2], pz[i]);
        }
        benchmark::DoNotOptimize(dead);
        benchmark::DoNotOptimize(size.data());
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    state.counters["particles_per_ms"] = benchmark::Counter(double(n) * double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

// A system that plays 60 s once, emitting 1,000 particles a second that live 5 s (about 5,000
// alive once full), with nothing that rules out its procedural mode.
ParticleSystem* MakeFastForwardSystem()
{
    ParticleSystem* system = MakeSystemOnItsOwnObject();
    ParticleSystemMainSettings& settings = system->GetMainSettings();
    settings.looping = false;
    settings.lengthInSec = 60.0f;
    ParticleSystemModules& m = system->GetModules();
    m.emission.rateOverTime.Reset(kMinMaxCurveConstant, 1000.0f);
    m.initial.maxNumParticles = 100000;
    return system;
}

// Simulate with restart over 60 s: the procedural fast-forward.
void BM_FastForward60s_Engine(benchmark::State& state)
{
    ParticleSystem* system = MakeFastForwardSystem();
    for (auto _ : state)
    {
        system->Simulate(ParticleSystem::kSimulateRestart | ParticleSystem::kSimulateFixedTimeStep, 60.0f);
        benchmark::DoNotOptimize(system->GetParticles().GetParticleCount());
    }
    state.counters["procedural"] = system->GetState().supportsProcedural ? 1.0 : 0.0;
    state.counters["particles"] = double(system->GetParticles().GetParticleCount());
    system->RemoveFromManager();
}

// The yardstick the fast-forward is held to: one normal step (an update of 1/60 s without
// restart) of the same system once full. It loops here so that it stays full however many steps
// the run takes; while it emits, a step does the same work looping or not.
void BM_FastForward60s_Baseline(benchmark::State& state)
{
    ParticleSystem* system = MakeFastForwardSystem();
    system->GetMainSettings().looping = true;
    system->Simulate(0, 6.0f);
    for (auto _ : state)
    {
        system->Simulate(0, kStep);
        benchmark::DoNotOptimize(system->GetParticles().GetParticleCount());
    }
    state.counters["particles"] = double(system->GetParticles().GetParticleCount());
    state.counters["procedural"] = system->GetState().supportsProcedural ? 1.0 : 0.0;
    system->RemoveFromManager();
}

// The least the fast-forward of that system must do before it simulates anything: carry the
// emission state over the skipped time, one fixed step (0.02 s) after another, each step's cycle
// interval running between its two ends taken modulo the length (only the rate over time is
// accumulated: the system has no bursts). Plain code on plain floats; the ends stay within
// [length / 2, 2 × length], where one subtraction gives fmod's exact value.
void BM_FastForward60s_EmissionStepsOnly(benchmark::State& state)
{
    const float t = 60.0f, f = 0.02f, lifetime = 5.0f, length = 60.0f, rate = 1000.0f;
    const float r = std::fmod(t, f);
    const float h = t - lifetime - r;
    const float m0 = h;
    const float total = std::fabs(h) + m0;
    size_t emitted = 0;
    for (auto _ : state)
    {
        float m = m0, accumulator = 0.0f, v;
        do
        {
            v = m + f;
            const float a = m >= length ? m - length : m, b = v >= length ? v - length : v;
            accumulator += rate * (b >= a ? b - a : b + length - a);
            const float whole = std::floor(accumulator);
            accumulator -= whole;
            emitted += size_t(whole);
            m = v;
        } while (v + 0.0001f < total);
        benchmark::DoNotOptimize(accumulator);
    }
    benchmark::DoNotOptimize(emitted);
    state.counters["steps"] = double((total - m0) / f);
}

std::vector<ParticleSystem*>& SmallSystems()
{
    static std::vector<ParticleSystem*>* systems = [] {
        auto* list = new std::vector<ParticleSystem*>;
        for (int i = 0; i < 1000; ++i)
            list->push_back(MakeBenchSystem(50));
        return list;
    }();
    return *systems;
}

void BM_ThousandSmallSystemsFrame_Engine(benchmark::State& state)
{
    std::vector<ParticleSystem*>& systems = SmallSystems();
    ParticleSystemManager* manager = GetParticleSystemManager();
    for (auto _ : state)
    {
        manager->deltaTime = manager->unscaledDeltaTime = kStep;
        ParticleSystemBeginUpdateAll();
        ParticleSystemEndUpdateAll();
    }
    benchmark::DoNotOptimize(systems.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}

// The same storages updated one after another on this thread, each through its update record.
void BM_ThousandSmallSystemsFrame_Baseline(benchmark::State& state)
{
    std::vector<ParticleSystem*>& systems = SmallSystems();
    std::vector<ParticleSystemUpdateData*> data;
    for (ParticleSystem* system : systems)
    {
        data.push_back(ParticleSystem::NewUpdateData());
        system->PrepareUpdate(*data.back());
    }
    for (auto _ : state)
        for (ParticleSystemUpdateData* d : data)
            ParticleSystem::Update(*d, 0, 0, kStep);
    for (ParticleSystemUpdateData* d : data)
        ParticleSystem::FreeUpdateData(d);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
} // namespace

BENCHMARK(BM_CoreUpdate_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoreUpdate_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoreUpdateLifetimeModules_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoreUpdateLifetimeModules_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastForward60s_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastForward60s_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastForward60s_EmissionStepsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThousandSmallSystemsFrame_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThousandSmallSystemsFrame_Baseline)->Unit(benchmark::kMicrosecond);
