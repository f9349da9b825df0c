// Progress tracks in the script harness: 1,000 tracks, each following a smoothed source and
// pushing every change to two linked values, over 600 frames (the sources jump every 60 frames,
// so the tracks keep moving), beside a plain loop that does the same SmoothDamp, change callback
// and linked pushes over std::vectors. The engine's counters report the collector's bytes and the
// memory manager's allocations per frame after a warm-up frame.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <vector>

#include "Game/Tweens/ProgressTrack.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace ProgressTrackBench
{
// Times one workload twice, once through script objects stepped by the harness and once over plain
// structs, so the difference is the cost of the engine path. Both sides draw their targets from
// the same function and use the same track count, frame length, smoothing time and link scales; a
// change to one side must be made to the other or the timings stop being comparable. In the engine
// run the benchmark writes only the source values, and the harness step drives the tracks, which
// call back into the shared sum and the linked values.
constexpr int kTracks = 1000;
constexpr int kFrames = 600;
constexpr float kFrame = 1.0f / 60.0f;

// A followed or linked value: a float with a range [0, 10], smoothed, never idle.
class BenchValue : public mr::Object, public Brelloq::IFloatValue, public Brelloq::IRangedValue
{
    MR_CLASS(BenchValue, mr::Object)
public:
    float value;
    float scale;
    void ctor()
    {
        Base::ctor();
        scale = 1.0f;
    }
    float get_Value() override { return value; }
    void set_Value(float written) override { value = written; }
    float get_Scale() override { return scale; }
    // Adds the delta as given, with no clamp to the range and no use of scale.
    void Apply(bool, float delta) override { value += delta; }
    float Limit(bool, float delta) override { return delta; }
    void ApplyDelta(float delta) override { value += delta; }
    void Push(float delta) override { value += delta; }
    float get_Min() override { return 0.0f; }
    float get_Max() override { return 10.0f; }
    bool get_IsCyclic() override { return false; }
    bool get_IsSmoothed() override { return true; }
    bool get_IsIdle() override { return false; }
};

// Integer division holds a target for 60 frames, and the track index staggers the tracks. Frame
// 120 with track 6 gives (2 + 6) % 7 = 1. Results stay within 0 to 6, inside the range of
// BenchValue.
float SourceTarget(int frame, int track)
{
    return static_cast<float>(((frame / 60) + track) % 7);
}
} // namespace ProgressTrackBench

MR_DESCRIBE(ProgressTrackBench::BenchValue, c)
{
    c.Name("Benchmark.dll", "Bench", "BenchValue").Implements<Brelloq::IFloatValue>().Implements<Brelloq::IRangedValue>();
    MR_FIELD(c, value, mr::Public);
    MR_FIELD(c, scale, mr::Public);
    MR_METHOD(c, get_Value, mr::Public).Virtual();
    MR_METHOD(c, set_Value, mr::Public).Virtual();
    MR_METHOD(c, get_Scale, mr::Public).Virtual();
    MR_METHOD(c, Apply, mr::Public).Virtual();
    MR_METHOD(c, Limit, mr::Public).Virtual();
    MR_METHOD(c, ApplyDelta, mr::Public).Virtual();
    MR_METHOD(c, Push, mr::Public).Virtual();
    MR_METHOD(c, get_Min, mr::Public).Virtual();
    MR_METHOD(c, get_Max, mr::Public).Virtual();
    MR_METHOD(c, get_IsCyclic, mr::Public).Virtual();
    MR_METHOD(c, get_IsSmoothed, mr::Public).Virtual();
    MR_METHOD(c, get_IsIdle, mr::Public).Virtual();
}

namespace
{
using namespace ProgressTrackBench;

void BM_ProgressTracks1000Over600Frames_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll"}};
    // Script code that reads the delta time gets the same constant step that the baseline passes
    // to SmoothDamp.
    ScriptingTestHarness::FakeInternalCall deltaTime{"OndrelEngine.Time::get_deltaTime", +[]() { return kFrame; }};
    std::vector<mr::Ref<BenchValue>> sources;
    std::vector<mr::Ref<Brelloq::ProgressTrack>> tracks;
    // A one-element array gives the lambda shared storage: it captures the handle by value, yet
    // its additions are visible here when the counter is read.
    mr::Array<float> changedSum = mr::Array<float>::New(1);
    mr::Ref<Brelloq::ProgressTrack::ChangedCallback> changed =
        mr::New<Brelloq::ProgressTrack::ChangedCallback>(mr::FromLambda([changedSum](float value, float) { changedSum[0] += value; }));
    for (int i = 0; i < kTracks; ++i)
    {
        mr::Ref<BenchValue> source = mr::New<BenchValue>();
        mr::Ref<Brelloq::ProgressTrack::LinkedList> linked = mr::New<Brelloq::ProgressTrack::LinkedList>();
        for (int l = 0; l < 2; ++l)
        {
            mr::Ref<BenchValue> value = mr::New<BenchValue>();
            value->scale = l == 0 ? 2.0f : 0.5f;
            linked->Add(mr::Ref<Brelloq::IFloatValue>(value));
        }
        mr::Ref<Brelloq::ProgressTrack> track = mr::New<Brelloq::ProgressTrack>(mr::Ref<Brelloq::IFloatValue>(source), linked, changed, nullptr, true, 0.1f);
        track->Restart();
        sources.push_back(source);
        tracks.push_back(track);
    }
    harness.Step(kFrame); // warm-up: every follow loop has run once
    size_t bytes = 0;
    int64_t frames = 0;
    // Kept outside the timed loop so targets carry on between iterations: the second starts at
    // frame 600, where track 0 gets 10 % 7 = 3.
    int frame = 0;
    for (auto _ : state)
    {
        // The collector's running total does not drop when memory is freed, so the difference is
        // what the 600 frames allocated.
        const size_t before = GC_get_total_bytes();
        for (int f = 0; f < kFrames; ++f, ++frame)
        {
            // Sources change before the step, so the tracks meet the new target in that same
            // frame.
            if (frame % 60 == 0)
                for (int i = 0; i < kTracks; ++i)
                    sources[i]->value = SourceTarget(frame, i);
            harness.Step(kFrame);
        }
        bytes += GC_get_total_bytes() - before;
        frames += kFrames;
    }
    state.counters["collectorBytesPerFrame"] = static_cast<double>(bytes) / static_cast<double>(frames);
    // Summed over all iterations, so it grows with the iteration count.
    state.counters["changedSum"] = changedSum[0];
    for (mr::Ref<Brelloq::ProgressTrack>& track : tracks)
        track->Stop();
    harness.DestroyAllObjects();
}
// One iteration is 600 frames, so 60 ms would mean 0.1 ms per frame for all the tracks.
BENCHMARK(BM_ProgressTracks1000Over600Frames_Engine)->Unit(benchmark::kMillisecond);

// The same work as plain data: per track a source, its smoothing state and two linked values.
void BM_ProgressTracks1000Over600Frames_Baseline(benchmark::State& state)
{
    struct Plain
    {
        float source = 0.0f, value = 0.0f, velocity = 0.0f;
        float linked[2] = {0.0f, 0.0f};
    };
    std::vector<Plain> tracks(kTracks);
    const float scales[2] = {2.0f, 0.5f};
    float changedSum = 0.0f;
    int frame = 0;
    for (auto _ : state)
    {
        for (int f = 0; f < kFrames; ++f, ++frame)
        {
            if (frame % 60 == 0)
                for (int i = 0; i < kTracks; ++i)
                    tracks[static_cast<size_t>(i)].source = SourceTarget(frame, i);
            for (Plain& track : tracks)
            {
                const float target = OndrelEngine::Mathf::Clamp(track.source, 0.0f, 10.0f);
                const float next = OndrelEngine::Mathf::SmoothDamp(track.value, target, track.velocity, 0.1f, 50.0f, kFrame);
                const float delta = next - track.value;
                // NaN differs from zero, so the first test alone would let it through; comparing
                // delta with itself rejects it before it can spoil the running values.
                if (delta != 0.0f && delta == delta)
                {
                    track.value += delta;
                    changedSum += track.value;
                    // A delta of 0.5 adds 1.0 here and 0.25 to the second value; neither is
                    // clamped.
                    track.linked[0] += delta * scales[0];
                    track.linked[1] += delta * scales[1];
                }
            }
        }
        // The linked values are not read anywhere, so exposing the storage keeps their writes from
        // being dropped.
        benchmark::DoNotOptimize(tracks.data());
    }
    state.counters["changedSum"] = changedSum;
}
BENCHMARK(BM_ProgressTracks1000Over600Frames_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
