// Culling-group evaluation of 100,000 spheres (visibility against six planes and 4 distance
// bands) in the engine's jobs on 4 workers, beside a single-thread plain loop of the same
// sphere-versus-six-plane tests and band compares writing the same state bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Both cases draw on one lazily built world: a fixed camera's six planes, a grid of spheres and a
// registered culling group. The engine case evaluates that group by camera id; the baseline walks
// the same arrays itself. After its timed loop the baseline runs the engine once more and compares
// the two results byte by byte, so a speed comparison can't hide a difference in output.
constexpr int kSphereCount = 100000;
constexpr int32_t kCameraID = 7;

struct CullingGroupWorld
{
    Plane planes[6];
    std::vector<float> spheres;
    // Squared distances, for bands ending at 5, 20, 50 and 100 units.
    std::vector<float> bands{25.0f, 400.0f, 2500.0f, 10000.0f};
    CullingGroup* group = nullptr;

    CullingGroupWorld()
    {
        InitializeMemory();
        SetMainThreadID();
        SetProcessorCountOverride(5); // 4 workers
        CreateJobSystem();
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 200.0f);
        // Flipping z makes the camera look along +z, since the projection expects the view
        // direction to be -z.
        view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f worldToClip = projection;
        worldToClip *= view;
        ExtractProjectionPlanes(worldToClip, planes);
        for (int i = 0; i < kSphereCount; ++i)
        {
            // Index 12345 gives column 45, row 3 and layer 12, so the centre is (-20, -8, -152).
            const float x = float(i % 100) * 4.0f - 200.0f, y = float((i / 100) % 10) * 4.0f - 20.0f, z = float(i / 1000) * 4.0f - 200.0f;
            spheres.insert(spheres.end(), {x, y, z, 1.0f});
        }
        group = new CullingGroup();
        group->SetSpheres(spheres.data(), kSphereCount);
        group->SetSphereCount(kSphereCount);
        group->SetTargetCamera(kCameraID);
        group->SetBandThresholds(bands.data(), static_cast<int>(bands.size()));
        CullingGroupRegister(group, true);
    }
};

// Built on the first call, which both cases make before their timed loops, so setup is not
// measured.
CullingGroupWorld& World()
{
    static CullingGroupWorld world;
    return world;
}

void BM_CullingGroupEvaluation_Engine(benchmark::State& state)
{
    CullingGroupWorld& world = World();
    for (auto _ : state)
    {
        EvaluateCullingGroups(kCameraID, world.planes, 6);
        benchmark::DoNotOptimize(world.group->GetStates().data());
    }
    state.SetItemsProcessed(state.iterations() * kSphereCount);
}
// Wall time is needed because the calling thread's CPU time would miss work done on the workers.
BENCHMARK(BM_CullingGroupEvaluation_Engine)->UseRealTime();

void BM_CullingGroupEvaluation_Baseline(benchmark::State& state)
{
    CullingGroupWorld& world = World();
    std::vector<uint8_t> states(kSphereCount);
    const float* s = world.spheres.data();
    const float* t = world.bands.data();
    for (auto _ : state)
    {
        for (int i = 0; i < kSphereCount; ++i)
        {
            const float* p = s + 4 * i;
            const float d2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - p[3] * p[3];
            // Counts the thresholds passed: a unit sphere at (0, 0, 8) has d2 = 63, above 25 only,
            // so it is in band 1.
            uint8_t band = static_cast<uint8_t>((d2 > t[0]) + (d2 > t[1]) + (d2 > t[2]) + (d2 > t[3]));
            bool inside = true;
            // A sphere is out once its centre lies more than its radius behind one plane; merely
            // touching the plane keeps it in.
            for (int k = 0; k < 6; ++k)
                if (world.planes[k].GetDistanceToPoint(Vector3f(p[0], p[1], p[2])) < -p[3])
                {
                    inside = false;
                    break;
                }
            // The band sits in the low bits and visibility in the top bit, so a visible sphere in
            // band 1 gives 0x81.
            states[i] = static_cast<uint8_t>(band | (inside ? 0x80 : 0));
        }
        benchmark::DoNotOptimize(states.data());
    }
    // Both write the same bytes.
    EvaluateCullingGroups(kCameraID, world.planes, 6);
    // The untimed evaluation just above fills the engine's states even when this case runs alone.
    int differing = 0;
    for (int i = 0; i < kSphereCount; ++i)
        differing += states[i] != world.group->GetStates()[i];
    if (differing != 0)
        state.SkipWithError("the engine's states differ from the plain loop's");
    state.SetItemsProcessed(state.iterations() * kSphereCount);
}
BENCHMARK(BM_CullingGroupEvaluation_Baseline)->UseRealTime();
} // namespace
