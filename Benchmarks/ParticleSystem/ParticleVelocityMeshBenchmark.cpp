// The velocity-like modules and mesh triangle placement against plain code doing the same work:
// - VelocityModule::Update (x, y, z from two constants, a world module in a local system),
//   ForceModule::Update (the same force, per-particle values) and ClampVelocityModule::Update
//   (the speed limited with dampen 0.5, then drag by size and squared speed) over 100,000
//   particles, each beside a one-particle-at-a-time loop of the same formulas: a generator seeded
//   per particle, each value through MinMaxCurve::Evaluate, std::sqrt and std::pow per particle
//   (target: at most 0.4 of the plain time);
// - triangle placement of 10,000 particles on a mesh of 20,000 triangles (the sorted table and
//   its buckets), beside std::upper_bound over a cumulative-area std::vector<float> per particle
//   with the same barycentric point (target: at most 1.5 times the plain time).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleForceTransform.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/ParticleSystem/Modules/ShapeMeshSources.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace velocity_mesh_benchmark
{
// Each engine and baseline pair builds its own fixture from these constants, so both sides start
// from equal data and neither sees velocities changed by the other.
constexpr size_t kParticles = 100000;
constexpr float kStep = 0.02f;

struct Fixture
{
    // Prepares one set of particles and three modules for all the velocity benchmarks. Velocities
    // run from -3 to 3, sizes from 1 to 3 and ages from 0 to 99 percent, repeating with periods 7,
    // 3 and 100, so neighbouring particles differ.
    Fixture()
    {
        p.Resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                p.velocity[axis][i] = float(i % 7) - 3.0f;
                p.animatedVelocity[axis][i] = 0.5f;
            }
            p.startSize[0][i] = 1.0f + float(i % 3);
            p.agePercent[i] = float(i % 100);
            p.invStartLifetime[i] = 0.5f;
            p.randomSeed[i] = uint32_t(i) * 2654435761u + 7u;
        }
        settings.moveWithTransform = 0;
        state.emitterScale = Vector3f(2.0f, 2.0f, 2.0f);
        state.localToWorld = MathConstants::Identity4x4();
        // The matrix scales by 2, in agreement with emitterScale. Its inverse is taken after the
        // diagonal is written, since both matrices go into the force transform below.
        state.localToWorld.Get(0, 0) = state.localToWorld.Get(1, 1) = state.localToWorld.Get(2, 2) = 2.0f;
        InvertMatrix4x4Affine(state.localToWorld, state.worldToLocal);
        for (MinMaxCurve* c : {&velocity.x, &velocity.y, &velocity.z, &force.x, &force.y, &force.z})
        {
            // Each component is drawn between the two constants -1 and 3, so a random value is
            // needed for each particle and axis.
            c->Reset(kMinMaxCurveTwoConstants, 3.0f);
            c->minScalar = -1.0f;
        }
        velocity.enabled = force.enabled = true;
        velocity.inWorldSpace = force.inWorldSpace = true;
        clamp.magnitude.Reset(kMinMaxCurveConstant, 2.0f);
        clamp.dampen = 0.5f;
        clamp.drag.Reset(kMinMaxCurveConstant, 0.1f);
        // The baselines use these axes to turn a world-space value into the system's local space.
        // They are computed once here, so the plain loops pay only for applying them. The two
        // flags have to agree with the moveWithTransform and inWorldSpace settings above.
        CalculateForceTransform(false, true, state.localToWorld, state.worldToLocal, state.emitterScale, axes);
    }
    ParticleSystemParticles p{kMemDefault};
    ParticleSystemMainSettings settings{kMemDefault};
    ParticleSystemState state{kMemDefault};
    VelocityModule velocity{kMemDefault};
    ForceModule force{kMemDefault};
    ClampVelocityModule clamp{kMemDefault};
    Vector3f axes[3];
};

// The module's three per-particle values, one generator per particle, each through Evaluate.
inline Vector3f PlainCurveVector(const MinMaxCurve* const curves[3], const Vector3f axes[3], uint32_t seed, float age)
{
    // A single generator gives all three draws, in the order x, y, z. Reordering the loop would
    // hand each axis a different random value.
    ParticleRandom random(seed);
    Vector3f v(0.0f, 0.0f, 0.0f);
    for (int c = 0; c < 3; ++c)
        v += axes[c] * curves[c]->Evaluate(age, random.GetFloat());
    return v;
}

void BM_VelocityUpdate_Engine(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
    {
        f.velocity.Update(f.settings, f.state, f.p, 0, kParticles);
        benchmark::DoNotOptimize(f.p.animatedVelocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kParticles));
}

void BM_VelocityUpdate_Baseline(benchmark::State& state)
{
    Fixture f;
    const MinMaxCurve* const curves[3] = {&f.velocity.x, &f.velocity.y, &f.velocity.z};
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            // The seed offset gives this module its own random sequence for the same particle. The
            // age is stored in percent and the curve is evaluated over 0 to 1, so 99 becomes 0.99.
            const Vector3f v = PlainCurveVector(curves, f.axes, f.p.randomSeed[i] + VelocityModule::kVelocitySeedOffset, f.p.agePercent[i] * 0.01f);
            // The sums keep growing from one iteration to the next. Seeds and ages do not change,
            // so the same amounts are added each time and the work stays constant.
            f.p.animatedVelocity[0][i] += v.x;
            f.p.animatedVelocity[1][i] += v.y;
            f.p.animatedVelocity[2][i] += v.z;
        }
        benchmark::DoNotOptimize(f.p.animatedVelocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kParticles));
}

void BM_ForceUpdate_Engine(benchmark::State& state)
{
    Fixture f;
    const float dt[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        f.force.Update(f.settings, f.state, f.p, 0, kParticles, dt);
        benchmark::DoNotOptimize(f.p.velocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kParticles));
}

void BM_ForceUpdate_Baseline(benchmark::State& state)
{
    Fixture f;
    const MinMaxCurve* const curves[3] = {&f.force.x, &f.force.y, &f.force.z};
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            const Vector3f v = PlainCurveVector(curves, f.axes, f.p.randomSeed[i] + ForceModule::kSeedOffset, f.p.agePercent[i] * 0.01f);
            // A force is a change of velocity per second, so it is scaled by the step and added to
            // velocity, whereas the velocity baseline adds its value to animatedVelocity unscaled.
            f.p.velocity[0][i] += v.x * kStep;
            f.p.velocity[1][i] += v.y * kStep;
            f.p.velocity[2][i] += v.z * kStep;
        }
        benchmark::DoNotOptimize(f.p.velocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kParticles));
}

void BM_ClampVelocityUpdate_Engine(benchmark::State& state)
{
    Fixture f;
    const float dt[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        f.clamp.Update(f.settings, f.state, f.p, 0, kParticles, dt);
        benchmark::DoNotOptimize(f.p.velocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kParticles));
}

void BM_ClampVelocityUpdate_Baseline(benchmark::State& state)
{
    Fixture f;
    const ClampVelocityModule& m = f.clamp;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float age = f.p.agePercent[i] * 0.01f;
            // The exponent makes the damping depend on elapsed time: at 30 steps a second it is 1
            // and the factor equals dampen. Here it is 30 * 0.02 = 0.6, giving 1 - 0.5^0.6 = 0.34.
            // Computing it per particle is part of the plain cost being measured, so moving it out
            // of the loop would change the comparison.
            const float factor = 1.0f - std::pow(1.0f - m.dampen, 30.0f * kStep);
            Vector3f a(f.p.animatedVelocity[0][i], f.p.animatedVelocity[1][i], f.p.animatedVelocity[2][i]);
            // The limit and the drag act on the total of both velocities. The animated part is
            // taken off again at the end, so only the particle's own velocity is stored.
            Vector3f v = Vector3f(f.p.velocity[0][i], f.p.velocity[1][i], f.p.velocity[2][i]) + a;
            float s = std::sqrt(Dot(v, v));
            const float limit = m.magnitude.Evaluate(age, GenerateParticleRandom(f.p.randomSeed[i], ClampVelocityModule::kLimitSeedOffset));
            // A speed above the limit moves only part of the way towards it. Particle 0 has a
            // total of -2.5 on each axis, so its speed is 4.33 and becomes 4.33 + 0.34 * (2 -
            // 4.33) = 3.54. Slower particles are left alone.
            const float limited = s > limit ? s + factor * (limit - s) : s;
            // Scaling by the ratio of speeds keeps the direction. The test avoids dividing by zero
            // for a particle at rest.
            v = s > 1e-15f ? v * (limited / s) : Vector3f(0.0f, 0.0f, 0.0f);
            // The speed is measured again because drag has to work on the limited velocity, not on
            // the one the particle came in with.
            s = std::sqrt(Dot(v, v));
            float drag = m.drag.Evaluate(age, GenerateParticleRandom(f.p.randomSeed[i], ClampVelocityModule::kDragSeedOffset));
            const float half = f.p.startSize[0][i] * 0.5f;
            // Drag grows with the area of a circle whose diameter is the particle's size, and with
            // the squared speed. For particle 0 that is 0.1 * 0.785 * 12.5 = 0.98, which over one
            // step takes the speed from 3.54 to about 3.52.
            drag *= 3.1415927f * half * half * s * s;
            // The floor of zero lets strong drag stop a particle but not reverse it.
            const float slowed = std::max(0.0f, s - kStep * drag);
            v = s > 1e-15f ? v * (slowed / s) : Vector3f(0.0f, 0.0f, 0.0f);
            f.p.velocity[0][i] = v.x - a.x;
            f.p.velocity[1][i] = v.y - a.y;
            f.p.velocity[2][i] = v.z - a.z;
        }
        benchmark::DoNotOptimize(f.p.velocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kParticles));
}

// ---- triangle placement ------------------------------------------------------------------------

constexpr uint32_t kTriangles = 20000;
// The count is a multiple of 4, so the engine's groups of four place exactly as many particles as
// the plain loop.
constexpr size_t kPlaced = 10000;

struct MeshFixture
{
    // Builds one random mesh and two lookup tables over the same triangle areas: a running sum in
    // mesh order for the plain side, and a sorted list with buckets for the engine.
    MeshFixture()
    {
        ParticleRandom random(3);
        for (uint32_t t = 0; t < kTriangles; ++t)
        {
            const Vector3f o(random.GetFloat() * 10.0f, random.GetFloat() * 10.0f, random.GetFloat() * 10.0f);
            // The added 0.05 keeps the edges from shrinking to nothing, so the triangles have an
            // area and can be chosen.
            const float s = 0.05f + random.GetFloat();
            positions.insert(positions.end(), {o, o + Vector3f(s, 0, 0), o + Vector3f(0, s * random.GetFloat(), s)});
            primitives.push_back(MeshPrimitive{0.0f, 3 * t, 3 * t + 1, 3 * t + 2, 0});
        }
        for (MeshPrimitive& p : primitives)
        {
            // The weight is the area, so a triangle is picked in proportion to its surface and the
            // points spread evenly over the mesh.
            p.weight = TriangleArea(positions[p.vertex0], positions[p.vertex1], positions[p.vertex2]);
            total += p.weight;
        }
        // The plain side keeps the mesh's order; the engine's table is sorted with buckets.
        float sum = 0.0f;
        // The areas are added in the same order as for total, so the last entry equals total.
        for (const MeshPrimitive& p : primitives)
            cumulative.push_back(sum += p.weight);
        // The sort works on a copy, because the plain side's cumulative sums match the unsorted
        // order of primitives.
        sorted = primitives;
        std::sort(sorted.begin(), sorted.end(), [](const MeshPrimitive& a, const MeshPrimitive& b) { return a.weight > b.weight; });
        const float step = total / float(kMaxMeshPrimitiveBuckets);
        size_t j = 0;
        float c = 0.0f;
        for (size_t k = 0; k < kMaxMeshPrimitiveBuckets; ++k)
        {
            // Each bucket stores the first triangle whose share reaches past step * k, and the
            // weight that lies before it. With weights 5, 3, 2 and a step of 2, the thresholds 0,
            // 2 and 4 give {0, 0}, 6 gives {5, 1} and 8 gives {8, 2}. Thresholds only rise, so one
            // pass over the triangles serves all buckets, and the j + 1 test keeps the index on a
            // real triangle despite rounding.
            while (j + 1 < sorted.size() && c + sorted[j].weight <= step * float(k))
                c += sorted[j++].weight;
            buckets.push_back(MeshPrimitiveBucket{c, uint32_t(j)});
        }
        // The source only points into this fixture's vectors and slot. The vectors must not grow
        // after this, and the fixture must not be copied or moved while the source is in use.
        source.primitives = sorted.data();
        source.primitiveCount = sorted.size();
        source.buckets = buckets.data();
        source.bucketCount = buckets.size();
        source.totalWeight = total;
        source.vertexCount = uint32_t(positions.size());
        source.positions = reinterpret_cast<const uint8_t*>(positions.data());
        source.positionStride = sizeof(Vector3f);
        slot = 0xFFFFFFFFu;
        source.slotColors = &slot;
        source.slotColorCount = 1;
    }
    std::vector<Vector3f> positions;
    std::vector<MeshPrimitive> primitives, sorted;
    std::vector<MeshPrimitiveBucket> buckets;
    std::vector<float> cumulative;
    float total = 0.0f;
    uint32_t slot;
    MeshSamplingSource source;
};

void BM_MeshTrianglePlacement_Engine(benchmark::State& state)
{
    MeshFixture f;
    for (auto _ : state)
    {
        ParticleRandom4 random;
        // Seeding again in each iteration makes every pass place the same points, so iterations
        // are comparable.
        InitializeRandomStates(random, 11);
        float sum = 0.0f;
        // One call places four particles. Adding up a single lane gives the loop a result that
        // depends on each call, at little extra cost.
        for (size_t g = 0; g < kPlaced; g += 4)
            sum += SampleMeshTriangles(f.source, random).position[0][0];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kPlaced));
}

void BM_MeshTrianglePlacement_Baseline(benchmark::State& state)
{
    MeshFixture f;
    for (auto _ : state)
    {
        ParticleRandom random(11);
        float sum = 0.0f;
        for (size_t i = 0; i < kPlaced; ++i)
        {
            const float target = f.total * random.GetFloat();
            // The search finds the first running sum above the target. With sums 2, 5 and 10, a
            // target of 1.9 picks triangle 0, and a target of exactly 2 picks triangle 1.
            size_t j = size_t(std::upper_bound(f.cumulative.begin(), f.cumulative.end(), target) - f.cumulative.begin());
            // A target equal to the total has no sum above it, so the search ends one past the
            // last triangle and is pulled back here.
            j = std::min(j, f.primitives.size() - 1);
            float a = random.GetFloat(), b = random.GetFloat();
            // Pairs with a sum above 1 would fall outside the triangle, so they are mirrored back
            // in: 0.7 and 0.6 become 0.3 and 0.4, leaving 0.3 for the third corner. This needs no
            // second draw and keeps the points evenly spread.
            if (a + b > 1.0f)
                a = 1.0f - a, b = 1.0f - b;
            const MeshPrimitive& p = f.primitives[j];
            const Vector3f point = f.positions[p.vertex0] * a + f.positions[p.vertex1] * b + f.positions[p.vertex2] * (1.0f - a - b);
            sum += point.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kPlaced));
}
} // namespace velocity_mesh_benchmark

using namespace velocity_mesh_benchmark;

// The using directive above lets these lines name the functions without a prefix, which also keeps
// the prefix out of the reported names.
BENCHMARK(BM_VelocityUpdate_Engine);
BENCHMARK(BM_VelocityUpdate_Baseline);
BENCHMARK(BM_ForceUpdate_Engine);
BENCHMARK(BM_ForceUpdate_Baseline);
BENCHMARK(BM_ClampVelocityUpdate_Engine);
BENCHMARK(BM_ClampVelocityUpdate_Baseline);
BENCHMARK(BM_MeshTrianglePlacement_Engine);
BENCHMARK(BM_MeshTrianglePlacement_Baseline);
