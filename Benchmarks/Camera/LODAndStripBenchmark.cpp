// LOD selection over 10,000 three-level groups (heights 0.6, 0.3, 0.1) seen by one perspective
// camera, against a plain loop computing the same distances and scanning the same level
// distances; and the conversion of a 1M-index triangle strip (one degenerate window in 64) to a
// triangle list, against a plain loop with the same rule. Every selection runs again (the clock
// advances past the manager's reselection interval each iteration).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/StripConversion.h"

namespace LODAndStripBenchmarkDetail
{
constexpr int kGroupCount = 10000;
constexpr size_t kStripIndexCount = 1000000;

// Read through AdvancingClock and raised only by the engine selection loop. It is not reset
// between benchmark runs, so the time the manager sees never goes back.
double g_Clock = 0.0;
double AdvancingClock()
{
    return g_Clock;
}

struct LODWorld
{
    // The groups outlive the manager, whose clean-up clears each live group's index.
    std::vector<LODGroup> groups;
    LODGroupManager manager;
    std::vector<Vector3f> points;
    std::vector<float> distances; // 3 per group
    std::vector<float> cull;
    LODParameters parameters;

    // The vector gets its full size here and is not resized afterwards, so the groups handed to
    // the manager by reference keep their addresses.
    LODWorld() : groups(kGroupCount)
    {
        manager.SetTimeSource(&AdvancingClock);
        // The fixed seed gives the same group positions in each run of a build, so timings stay
        // comparable.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> spread(-40.0f, 40.0f);
        for (LODGroup& group : groups)
        {
            for (float height : {0.6f, 0.3f, 0.1f})
            {
                LODGroup::Level level;
                level.relativeHeight = height;
                group.levels.push_back(level);
            }
            group.referencePoint = Vector3f(spread(random), spread(random), spread(random));
            manager.AddGroup(group);
            points.push_back(group.referencePoint);
            // Each threshold is size / height, so smaller heights give larger distances: for a
            // size of 1 they are about 1.67, 3.33 and 10. This ascending order lets the baseline
            // stop at the first match.
            for (float height : {0.6f, 0.3f, 0.1f})
                distances.push_back(group.size / height);
            cull.push_back(group.size / 0.1f);
        }
        parameters.fieldOfView = 60.0f;
        parameters.cameraPosition = Vector3f(1.0f, 2.0f, -30.0f);
    }
};

LODWorld& TheLODWorld()
{
    // Built on the first call, which both selection benchmarks make before their timed loop, so
    // the setup is not measured.
    static LODWorld world;
    return world;
}

void BM_LODSelection_Engine(benchmark::State& state)
{
    LODWorld& world = TheLODWorld();
    for (auto _ : state)
    {
        g_Clock += 0.01;
        const LODDataArray data = world.manager.CalculateLODData(1, world.parameters, 0.016f);
        benchmark::DoNotOptimize(data.masks);
        benchmark::ClobberMemory();
    }
}

void BM_LODSelection_Baseline(benchmark::State& state)
{
    LODWorld& world = TheLODWorld();
    std::vector<uint8_t> masks(kGroupCount + 1);
    std::vector<float> fades(kGroupCount + 1);
    for (auto _ : state)
    {
        // Folds the field of view into the distance, so the stored thresholds need no per-camera
        // change. At 60 degrees the scale is 2 * tan(30°), about 1.155, and a group 10 units away
        // compares as 11.55.
        const float scale = 2.0f * std::tan(world.parameters.fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
        for (int g = 0; g < kGroupCount; ++g)
        {
            const Vector3f d = world.points[size_t(g)] - world.parameters.cameraPosition;
            const float distance = scale * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            uint8_t mask = 0;
            // The cull distance equals the third level's threshold, so a group that passes this
            // test always finds a level, and one at or beyond it keeps mask 0.
            if (distance < world.cull[size_t(g)])
                for (int level = 0; level < 3; ++level)
                    if (world.distances[size_t(g) * 3 + size_t(level)] > distance)
                    {
                        // One bit per level: levels 0, 1 and 2 give masks 1, 2 and 4.
                        mask = static_cast<uint8_t>(1u << level);
                        break;
                    }
            masks[size_t(g) + 1] = mask;
            fades[size_t(g) + 1] = 0.0f;
        }
        benchmark::DoNotOptimize(masks.data());
        benchmark::DoNotOptimize(fades.data());
        benchmark::ClobberMemory();
    }
}

const std::vector<uint32_t>& Strip()
{
    static const std::vector<uint32_t> strip = [] {
        std::vector<uint32_t> s(kStripIndexCount);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<uint32_t>(i);
        // Each repeat spoils two overlapping windows: s[64] becomes 63, so windows 62 (62, 63, 63)
        // and 63 (63, 63, 65) both yield no triangle.
        for (size_t i = 64; i < s.size(); i += 64)
            s[i] = s[i - 1]; // a degenerate window now and then
        return s;
    }();
    return strip;
}

void BM_StripConversion_Engine(benchmark::State& state)
{
    const std::vector<uint32_t>& strip = Strip();
    dynamic_array<uint32_t> out(kMemTempAlloc);
    // An upper bound: n indices form at most n - 2 triangles of three indices each.
    out.reserve(strip.size() * 3);
    for (auto _ : state)
    {
        // The conversion appends, so without this reset the output would grow by a whole list each
        // iteration.
        out.resize_uninitialized(0);
        AppendStripAsTriangles32(strip.data(), strip.size(), out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_StripConversion_Baseline(benchmark::State& state)
{
    const std::vector<uint32_t>& strip = Strip();
    std::vector<uint32_t> out;
    out.reserve(strip.size() * 3);
    for (auto _ : state)
    {
        out.clear();
        size_t triangles = 0;
        // Written as j + 2 < size because size - 2 would wrap around for a strip of fewer than two
        // indices.
        for (size_t j = 0; j + 2 < strip.size(); ++j)
        {
            const uint32_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
            triangles += (a != b && b != c && a != c) ? 1 : 0;
        }
        // The counting pass makes this size exact. The second loop writes through a raw pointer,
        // so its skip test must match the count or it would overrun the vector.
        out.resize(triangles * 3);
        uint32_t* o = out.data();
        for (size_t j = 0; j + 2 < strip.size(); ++j)
        {
            const uint32_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
            if (a == b || b == c || a == c)
                continue;
            // Parity follows the window's position, not the number of triangles written, so
            // skipped windows don't flip the winding of later ones. Window 0 gives 0, 1, 2 and
            // window 1 swaps its first two to give 2, 1, 3.
            const bool odd = (j & 1) != 0;
            *o++ = odd ? b : a;
            *o++ = odd ? a : b;
            *o++ = c;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
} // namespace LODAndStripBenchmarkDetail

using namespace LODAndStripBenchmarkDetail;
BENCHMARK(BM_LODSelection_Engine);
BENCHMARK(BM_LODSelection_Baseline);
BENCHMARK(BM_StripConversion_Engine);
BENCHMARK(BM_StripConversion_Baseline);
