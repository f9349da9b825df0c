// Box transform through the absolute-value product against the eight-corner version.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Geometry/AABB.h"

namespace
{
// Both benchmarks loop over this many boxes and report items per second, so the results compare
// box for box.
constexpr size_t kBoxCount = 4096;

struct Inputs
{
    std::vector<AABB> boxes;
    std::vector<AABB> out;
    Matrix4x4f matrix;

    // Every run builds the same data. The modulo patterns give box 20 the vectors (3, 0, -9) and
    // (3, 0.5, 2), and the sequence repeats after 17 * 5 * 11 * 3 = 2,805 boxes.
    Inputs() : boxes(kBoxCount), out(kBoxCount)
    {
        for (size_t i = 0; i < kBoxCount; ++i)
            boxes[i] = AABB(Vector3f(float(i % 17), float(i % 5), -float(i % 11)), Vector3f(1.0f + float(i % 3), 0.5f, 2.0f));
        // The quaternion is close to unit length, and its rotation with an uneven scale fills the
        // off-diagonal terms of the matrix.
        matrix.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.3f, 0.2f, 0.927f), Vector3f(2, 1, 0.5f));
    }
};

void BM_TransformAABB_Engine(benchmark::State& state)
{
    // Built before the loop, so filling the boxes is not timed.
    Inputs in;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBoxCount; ++i)
            TransformAABB(in.boxes[i], in.matrix, in.out[i]);
        // Without this pair the compiler could drop the stores to out, since nothing reads them.
        benchmark::DoNotOptimize(in.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBoxCount));
}

void BM_TransformAABB_Baseline(benchmark::State& state)
{
    Inputs in;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBoxCount; ++i)
            TransformAABBSlow(in.boxes[i], in.matrix, in.out[i]);
        benchmark::DoNotOptimize(in.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBoxCount));
}
}

BENCHMARK(BM_TransformAABB_Engine);
BENCHMARK(BM_TransformAABB_Baseline);
