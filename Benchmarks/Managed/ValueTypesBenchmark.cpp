// The script value types and transform bindings beside the engine's own math: normalise, cross,
// dot and scale-add over 1,024 vectors; products and point rotations of 1,024 quaternions; and
// world-position reads and local-position writes three levels deep through the bindings against
// the engine Transform's calls (counting collector bytes in the loop).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <gc/gc.h>

#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
// Times the same arithmetic and transform calls twice, once through the OndrelEngine types and
// once through the native ones, so that a pair's two results can be set against each other. The
// generators are templates over the vector or quaternion type, and both halves of a pair pass the
// same seeds, so they work from the same sequence of draws. The transform pairs each build their
// own hierarchy and reach one leaf, through its script wrapper or through the native pointer.
// Input and hierarchy setup stays ahead of the timed loops.
constexpr int kCount = 1024;

template <class V>
std::vector<V> ValueTypesBenchVectors(uint32_t seed)
{
    // The generator is local and seeded by the caller, so a call depends on its seed alone and not
    // on which benchmarks ran before it.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<V> out;
    out.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        out.push_back(V(value(random), value(random), value(random)));
    return out;
}

// Components are drawn independently and not normalised, so the results are in general not unit
// quaternions. The loops that use them measure arithmetic; their products and points are not pure
// rotations.
template <class Q>
std::vector<Q> ValueTypesBenchQuaternions(uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<Q> out;
    out.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        out.push_back(Q(value(random), value(random), value(random), value(random)));
    return out;
}

// A root, a child and the measured grandchild, each offset and turned.
struct ValueTypesBenchHierarchy
{
    // Declared ahead of the harness, so it is constructed first and destroyed last, and its
    // lifetime covers the harness's start and teardown.
    ConsoleCapture quiet;
    ScriptHarness::Harness harness;
    Transform* leaf = nullptr;
    mr::Ref<OndrelEngine::Transform> wrapper;

    ValueTypesBenchHierarchy()
    {
        Transform* parent = nullptr;
        for (const char* name : {"root", "child", "leaf"})
        {
            Transform* t = harness.NewGameObject(name).QueryTransform();
            // Skipped on the first pass, where parent is still null, so the root stays at the top.
            // Parenting comes before the two local writes below, which therefore set the pose
            // relative to the new parent.
            if (parent != nullptr)
                t->SetParent(parent, Transform::kLocalPositionStays);
            t->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
            // The two numbers are the sine and cosine of 22.5 degrees, the half angle of a 45
            // degree turn about the second axis. The grandchild thus ends up turned by 3 * 45 =
            // 135 degrees in world space.
            t->SetLocalRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.9238795f));
            parent = t;
        }
        // After the loop parent holds the last transform made, which is the deepest one.
        leaf = parent;
        wrapper = mr::Ref<OndrelEngine::Transform>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(leaf)));
    }
};
} // namespace

static void BM_Vector3Ops_Engine(benchmark::State& state)
{
    using OndrelEngine::Vector3;
    const std::vector<Vector3> a = ValueTypesBenchVectors<Vector3>(1), b = ValueTypesBenchVectors<Vector3>(2);
    std::vector<Vector3> out(kCount);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i)
        {
            const Vector3 n = a[i].get_normalized();
            const Vector3 c = Vector3::Cross(n, b[i]);
            // c is perpendicular to a[i] by construction, so this dot is close to zero and sum
            // gathers little but rounding error. It is there to make the cross and dot results
            // needed, not as a meaningful total.
            sum += Vector3::Dot(c, a[i]);
            out[i] = c + b[i] * 0.5f;
        }
        benchmark::DoNotOptimize(sum);
        // Letting the buffer's address escape and then clobbering memory makes the compiler treat
        // the stores to out as observed. Without the pair it could drop or merge them across
        // passes.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Vector3Ops_Engine);

static void BM_Vector3Ops_Baseline(benchmark::State& state)
{
    const std::vector<Vector3f> a = ValueTypesBenchVectors<Vector3f>(1), b = ValueTypesBenchVectors<Vector3f>(2);
    std::vector<Vector3f> out(kCount);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i)
        {
            // The steps must stay in line with the Engine loop, operation for operation, or the
            // two timings stop being comparable.
            const Vector3f n = Normalize(a[i]);
            const Vector3f c = Cross(n, b[i]);
            sum += Dot(c, a[i]);
            out[i] = c + b[i] * 0.5f;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Vector3Ops_Baseline);

static void BM_QuaternionOps_Engine(benchmark::State& state)
{
    using OndrelEngine::Quaternion;
    using OndrelEngine::Vector3;
    const std::vector<Quaternion> a = ValueTypesBenchQuaternions<Quaternion>(3), b = ValueTypesBenchQuaternions<Quaternion>(4);
    const std::vector<Vector3> p = ValueTypesBenchVectors<Vector3>(5);
    std::vector<Quaternion> products(kCount);
    std::vector<Vector3> points(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
        {
            products[i] = a[i] * b[i];
            // The same operator with a vector on the right yields a turned point, not a
            // quaternion; the baseline spells this RotateVectorByQuat.
            points[i] = a[i] * p[i];
        }
        benchmark::DoNotOptimize(products.data());
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QuaternionOps_Engine);

static void BM_QuaternionOps_Baseline(benchmark::State& state)
{
    const std::vector<Quaternionf> a = ValueTypesBenchQuaternions<Quaternionf>(3), b = ValueTypesBenchQuaternions<Quaternionf>(4);
    const std::vector<Vector3f> p = ValueTypesBenchVectors<Vector3f>(5);
    std::vector<Quaternionf> products(kCount);
    std::vector<Vector3f> points(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
        {
            products[i] = a[i] * b[i];
            points[i] = RotateVectorByQuat(a[i], p[i]);
        }
        benchmark::DoNotOptimize(products.data());
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QuaternionOps_Baseline);

static void BM_TransformPositionGet_Engine(benchmark::State& state)
{
    ValueTypesBenchHierarchy world;
    world.wrapper->get_position(); // the binding resolves before the loop
    // The collector's running total of allocated bytes does not fall when memory is reclaimed, so
    // a later reading minus this one gives what was allocated in between. It is read after the
    // first call so that one-time allocations stay out.
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(world.wrapper->get_position());
    // A plain total for the run, not a per-iteration figure: 16 bytes in each of 1,000 iterations
    // would show as 16,000.
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_TransformPositionGet_Engine);

static void BM_TransformPositionGet_Baseline(benchmark::State& state)
{
    ValueTypesBenchHierarchy world;
    for (auto _ : state)
        benchmark::DoNotOptimize(world.leaf->GetPosition());
}
BENCHMARK(BM_TransformPositionGet_Baseline);

static void BM_TransformLocalPositionSet_Engine(benchmark::State& state)
{
    ValueTypesBenchHierarchy world;
    float x = 0.0f;
    // This first write gets the binding's one-time work done before the collector reading below.
    world.wrapper->set_localPosition(OndrelEngine::Vector3(x, 0.0f, 0.0f));
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        // Changing x between passes keeps the argument from being a constant that the compiler
        // could fold.
        x += 1.0f;
        world.wrapper->set_localPosition(OndrelEngine::Vector3(x, 2.0f, 3.0f));
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_TransformLocalPositionSet_Engine);

static void BM_TransformLocalPositionSet_Baseline(benchmark::State& state)
{
    ValueTypesBenchHierarchy world;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        world.leaf->SetLocalPosition(Vector3f(x, 2.0f, 3.0f));
        // The setter returns nothing to hand to DoNotOptimize, so the clobber is what marks its
        // memory writes as observed.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransformLocalPositionSet_Baseline);
