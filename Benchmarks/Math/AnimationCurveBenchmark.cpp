// Curve evaluation through its segment cache against evaluation without it and against a plain
// binary search plus Hermite evaluation per call.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Math/AnimationCurve.h"

namespace
{
// Compares ways of evaluating one 32-key cubic Hermite curve. Each benchmark builds its curve and
// time list before the timed loop, then passes SumOverTimes a lambda, so the cases share one loop
// and differ only in the call inside it. The time list decides what is stressed: SegmentTimes
// stays within one segment, while IncreasingTimes sweeps the whole curve.
constexpr int kKeyCount = 32;
constexpr int kTimeCount = 1000;

AnimationCurve MakeCurve()
{
    AnimationCurve curve;
    for (int i = 0; i < kKeyCount; ++i)
    {
        // Keys lie one unit apart at times 0 to 31. Values cycle through 0, 2, 4, 1, 3 and slopes
        // through -1, 0, 1, so neighbouring segments differ in shape.
        Keyframe key(float(i), float((i * 7) % 5));
        key.inSlope = key.outSlope = float(i % 3) - 1.0f;
        curve.AddKey(key);
    }
    return curve;
}

std::vector<float> IncreasingTimes()
{
    std::vector<float> times(kTimeCount);
    // The last time is 31 * 999 / 1000 = 30.969, still before the final key, so no call needs
    // wrapping or clamping. About 32 consecutive times share a segment.
    for (int i = 0; i < kTimeCount; ++i)
        times[i] = float(kKeyCount - 1) * float(i) / float(kTimeCount);
    return times;
}

// Times that all fall inside segment 10.
std::vector<float> SegmentTimes()
{
    std::vector<float> times(kTimeCount);
    for (int i = 0; i < kTimeCount; ++i)
        times[i] = 10.0f + float(i) / float(kTimeCount);
    return times;
}

float NaiveEvaluate(const Keyframe* keys, int n, float t)
{
    // Keeps keys[lo].time <= t < keys[hi].time for a t inside the curve, and needs at least two
    // keys. For 32 keys and t = 10.5, mid goes 15, 7, 11, 9, 10 and the search ends with lo = 10,
    // hi = 11.
    int lo = 0, hi = n - 1;
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        if (keys[mid].time <= t)
            lo = mid;
        else
            hi = mid;
    }
    const Keyframe& k0 = keys[lo];
    const Keyframe& k1 = keys[hi];
    // The slopes are per unit of time while s runs from 0 to 1 across the segment, so both are
    // scaled by dx below. Two keys at the same time would make dx zero.
    const float dx = k1.time - k0.time;
    const float s = (t - k0.time) / dx, s2 = s * s, s3 = s2 * s;
    return k1.value * (3 * s2 - 2 * s3) + k1.inSlope * dx * (s3 - s2) + k0.outSlope * dx * (s + s3 - 2 * s2) + k0.value * (2 * s3 - 3 * s2 + 1);
}

// Times one pass of `evaluate` over every time, summed so nothing is optimised away.
template <class Evaluate>
void SumOverTimes(benchmark::State& state, const std::vector<float>& times, Evaluate evaluate)
{
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTimeCount);
}

void BM_CacheHit_Engine(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve();
    const std::vector<float> times = SegmentTimes();
    SumOverTimes(state, times, [&](float t) { return curve.Evaluate(t); });
}

void BM_CacheHit_Baseline(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve();
    const std::vector<float> times = SegmentTimes();
    SumOverTimes(state, times, [&](float t) { return curve.EvaluateWithoutCache(t); });
}

void BM_IncreasingTimes_Engine(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve();
    const std::vector<float> times = IncreasingTimes();
    SumOverTimes(state, times, [&](float t) { return curve.Evaluate(t); });
}

void BM_IncreasingTimes_Baseline(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve();
    const std::vector<float> times = IncreasingTimes();
    const Keyframe* keys = curve.GetKeys().data();
    SumOverTimes(state, times, [&](float t) { return NaiveEvaluate(keys, kKeyCount, t); });
}
} // namespace

BENCHMARK(BM_CacheHit_Engine);
BENCHMARK(BM_CacheHit_Baseline);
BENCHMARK(BM_IncreasingTimes_Engine);
BENCHMARK(BM_IncreasingTimes_Baseline);
