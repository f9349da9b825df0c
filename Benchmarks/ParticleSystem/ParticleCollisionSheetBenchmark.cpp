// The collision and texture-sheet modules against plain code doing the same work:
// - CollisionPlanes: CollisionModule::CollidePlanes of 10,000 particles against 6 planes (a few
//   hundred collide), beside a one-particle-at-a-time loop of the same plane test (target: at
//   most 0.5 of the loop's time);
// - CachedCollision: CollideWorld of 10,000 particles with quality 1 and a budget of 256 (a
//   query fake answers the window; the rest come from the voxel cache), beside a plain loop that
//   looks every particle's key up in a std::unordered_map (target: at most 60 ns per particle);
// - UpdateUVs: UVModule::UpdateUVs of 100,000 particles (the default curve, two constants for the
//   start frame, one row of a random row each), beside a one-particle-at-a-time loop of the same
//   formulas (target: at most 0.4 of the loop's time).
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionCache.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionWorld.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/Utilities/CityHash.h"

namespace particle_collision_sheet_benchmark
{
// Times three particle jobs, each as an engine case and a plain loop over the same input.
// FillParticles lays out the same particles for each case, and no case moves them, so every pass
// repeats the same work. The collision cases clear their hit list at the start of a pass and
// report the size left by the last one, which lets the two sides be compared for work done as well
// as time. The cached pair fills its cache or table before timing starts, and the sheet pair
// shares its settings through SetUpSheet.
constexpr size_t kCollisionParticles = 10000;
constexpr size_t kSheetParticles = 100000;

// Lays the particles out as a grid computed from the index alone, with no random source, so runs
// are repeatable. Resize comes first because the loop writes straight into the arrays.
void FillParticles(ParticleSystemParticles& p, size_t n)
{
    p.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // x spans -10 to 9.8 and y 0 to 4.95. Particle 2345, for example, gets x = 45 * 0.2 - 10 =
        // -1, y = 23 * 0.05 = 1.15 and z = 0; z leaves 0 only from particle 10,000 on, so just the
        // sheet cases use further layers.
        p.position[0][i] = float(i % 100) * 0.2f - 10.0f;
        p.position[1][i] = float((i / 100) % 100) * 0.05f;
        p.position[2][i] = float(i / 10000) * 0.3f;
        p.velocity[0][i] = 0.1f;
        p.velocity[1][i] = -1.0f;
        p.velocity[2][i] = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
            p.animatedVelocity[axis][i] = 0.0f;
        p.startSize[0][i] = 0.2f;
        // A percentage from 0 to 99.9, which is why the plain sheet loop scales it by 0.01 before
        // evaluating the curve.
        p.agePercent[i] = float(i % 1000) * 0.1f;
        // Unsigned multiplication wraps, and the odd factor gives different indices different
        // seeds, spread over the 32-bit range.
        p.randomSeed[i] = uint32_t(i) * 2654435761u;
        p.invStartLifetime[i] = 0.5f;
    }
}

// A floor, a ceiling and four walls around the particles.
void AddRoom(ParticleSystemUpdateData& data)
{
    // Each entry is an inward normal, a distance and an instance ID; a point's signed distance is
    // normal · point + distance. The floor is at y = 0, the ceiling at y = 10 and the walls at x =
    // ±11 and z = ±5. The grid stays at least 1 away from all but the floor, so only its lowest
    // rows touch anything.
    const CollisionPlane planes[6] = {{{0, 1, 0}, 0.0f, 1}, {{0, -1, 0}, 10.0f, 2}, {{1, 0, 0}, 11.0f, 3}, {{-1, 0, 0}, 11.0f, 4},
        {{0, 0, 1}, 5.0f, 5}, {{0, 0, -1}, 5.0f, 6}};
    for (const CollisionPlane& plane : planes)
        data.collisionPlanes.push_back(plane);
}

CollisionModuleParameters PlaneParameters()
{
    CollisionModuleParameters params;
    // Turns the start size of 0.2 into a radius of 0.1. The plain loop has its own copy of this
    // factor, and the two must change together.
    params.radiusFactor = 0.5f;
    return params;
}

void BM_CollisionPlanes_Engine(benchmark::State& state)
{
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p, kCollisionParticles);
    ParticleSystemUpdateData data(kMemDefault);
    AddRoom(data);
    const CollisionModuleParameters params = PlaneParameters();
    ParticleCollisionHitList hits(kMemDefault);
    for (auto _ : state)
    {
        hits.clear();
        CollisionModule::CollidePlanes(data, p, params, 0, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    // Hits of the last pass alone, since the list is cleared at the start of each.
    state.counters["hits"] = double(hits.size());
    state.SetItemsProcessed(int64_t(state.iterations() * kCollisionParticles));
}

void BM_CollisionPlanes_Baseline(benchmark::State& state)
{
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p, kCollisionParticles);
    ParticleSystemUpdateData data(kMemDefault);
    AddRoom(data);
    const float radiusFactor = 0.5f;
    std::vector<ParticleCollisionHit> hits;
    for (auto _ : state)
    {
        hits.clear();
        for (size_t i = 0; i < kCollisionParticles; ++i)
        {
            const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
            // The animated part is zero in this data, but adding it keeps the cost of the sum in
            // the loop.
            const Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                p.velocity[2][i] + p.animatedVelocity[2][i]);
            const float r = p.startSize[0][i] * radiusFactor;
            for (const CollisionPlane& plane : data.collisionPlanes)
            {
                const Vector3f n(plane.normal[0], plane.normal[1], plane.normal[2]);
                // Signed distance from the plane to the particle's centre, negative behind the
                // plane.
                const float d = n.x * position.x + n.y * position.y + n.z * position.z + plane.distance;
                // A centre exactly one radius away still counts as touching. With r = 0.1 the
                // floor catches the rows at y = 0, 0.05 and 0.1, which makes 3 * 100 = 300 hits.
                if (d > r)
                    continue;
                const float m = n.x * v.x + n.y * v.y + n.z * v.z;
                // Motion parallel to the plane never changes the distance, and m is the divisor
                // below.
                if (m == 0.0f)
                    continue;
                ParticleCollisionHit hit;
                hit.particleIndex = int32_t(i);
                hit.start = position;
                hit.direction = v;
                hit.normal = n;
                // Slides the centre along its velocity to where it is exactly r from the plane.
                // For y = 0.05, d - r = -0.05 and m = -1, so the factor is -0.05: the particle
                // goes back in time and y becomes 0.1.
                hit.point = position + v * (-(d - r) / m);
                hit.colliderInstanceID = hit.bodyInstanceID = plane.instanceID;
                hits.push_back(hit);
                // A particle gives at most one hit, from the first plane in AddRoom's order that
                // it touches.
                break;
            }
        }
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = double(hits.size());
    state.SetItemsProcessed(int64_t(state.iterations() * kCollisionParticles));
}

// Answers the window with the ground under each ray, as a physics query would.
class GroundQuery : public IRaycast
{
public:
    // Particles arrive in groups of four lanes, and a lane whose index is not below particleCount
    // is skipped as unused. Every other lane gets a hit, with no geometry tested, so the fake adds
    // little time of its own. Force records are left untouched.
    void CollideParticles(const float*, const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount, const ParticleCollisionParams&,
        dynamic_array<ParticleCollisionHit, 16>& hits, dynamic_array<ParticleForceRecord, 16>&) override
    {
        for (const ParticleCollisionGroup& g : groups)
            for (int k = 0; k < 4; ++k)
                if (g.index[k] < particleCount)
                {
                    ParticleCollisionHit hit;
                    hit.particleIndex = g.index[k];
                    hit.start = Vector3f(g.previousX[k], g.previousY[k], g.previousZ[k]);
                    hit.direction = Vector3f(0.0f, -1.0f, 0.0f);
                    hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
                    // Straight below the start of the ray, one radius up: the place where a
                    // particle's centre rests on ground at y = 0.
                    hit.point = Vector3f(g.previousX[k], g.radius[k], g.previousZ[k]);
                    hit.colliderInstanceID = hit.bodyInstanceID = 9;
                    hits.push_back(hit);
                }
    }
};

void BM_CachedCollision_Engine(benchmark::State& state)
{
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p, kCollisionParticles);
    ParticleSystemMainSettings settings(kMemDefault);
    settings.moveWithTransform = 1;
    ParticleSystemState runtime(kMemDefault);
    ParticleSystemUpdateData data(kMemDefault);
    // data keeps bare pointers to these locals, so both have to outlive every CollideWorld call.
    data.settings = &settings;
    data.state = &runtime;
    ParticleCollisionCache cache(kMemDefault);
    GroundQuery query;
    // One step per lane, all equal to the single dt of the plain loop.
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    ParticleCollisionHitList hits(kMemDefault);
    // Warm the cache with whole passes over the particles.
    for (int pass = 0; pass < int(kCollisionParticles / 256) + 2; ++pass)
    {
        CollisionModuleParameters params;
        params.cache = &cache;
        params.raycast = &query;
        params.radiusFactor = 0.5f;
        // Set again before every pass, so each begins with the full 256. The loop makes 10000 /
        // 256 + 2 = 41 passes, a total budget of 10,496 queries, more than one for each particle.
        runtime.collisionQueryBudget = 256;
        hits.clear();
        CollideWorld(hits, data, p, params, 0, dt);
    }
    for (auto _ : state)
    {
        CollisionModuleParameters params;
        params.cache = &cache;
        params.raycast = &query;
        params.radiusFactor = 0.5f;
        // The same set-up as in the warming passes and the same cache object, so the timed passes
        // carry on from what those stored.
        runtime.collisionQueryBudget = 256;
        hits.clear();
        CollideWorld(hits, data, p, params, 0, dt);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = double(hits.size());
    // The flags turn the particle count into a rate over all iterations and then invert it, giving
    // seconds per particle: a pass of 600 microseconds yields 60e-9, which the console shows as
    // 60n.
    state.counters["ns_per_particle"] = benchmark::Counter(double(kCollisionParticles), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations() * kCollisionParticles));
}

void BM_CachedCollision_Baseline(benchmark::State& state)
{
    // What the table remembers for a key, enough to fill in a hit without a query.
    struct Entry
    {
        Vector3f normal, point;
        int32_t collider, body;
    };
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p, kCollisionParticles);
    std::unordered_map<uint64_t, Entry> table;
    const float dt = 0.02f, voxel = 0.5f;
    for (size_t i = 0; i < kCollisionParticles; ++i)
    {
        const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
        const Vector3f v(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
        // Where two particles share a key, the later one replaces the earlier. The ID 9 and the
        // upward normal are those GroundQuery reports.
        table[ParticleCollisionCache::ComputeKey(position - v * dt, v, voxel)] = Entry{Vector3f(0, 1, 0), position, 9, 9};
    }
    std::vector<ParticleCollisionHit> hits;
    for (auto _ : state)
    {
        hits.clear();
        for (size_t i = 0; i < kCollisionParticles; ++i)
        {
            const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
            const Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                p.velocity[2][i] + p.animatedVelocity[2][i]);
            // Steps back by dt to the point where this frame's motion began, as was done when
            // filling the table.
            const Vector3f previous = position - v * dt;
            const auto found = table.find(ParticleCollisionCache::ComputeKey(previous, position - previous, voxel));
            // A miss just yields no hit; this loop has no query to fall back on.
            if (found == table.end())
                continue;
            ParticleCollisionHit hit;
            hit.particleIndex = int32_t(i);
            hit.start = previous;
            hit.direction = position - previous;
            hit.normal = found->second.normal;
            hit.point = found->second.point;
            hit.colliderInstanceID = found->second.collider;
            hit.bodyInstanceID = found->second.body;
            hits.push_back(hit);
        }
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = double(hits.size());
    state.counters["ns_per_particle"] = benchmark::Counter(double(kCollisionParticles), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations() * kCollisionParticles));
}

void SetUpSheet(UVModule& m)
{
    // Comes first, so that it can't wipe the settings below; what they don't touch, such as
    // frameOverTime, keeps its default.
    m.Reset();
    m.enabled = true;
    m.tilesX = 8;
    m.tilesY = 4;
    m.animationType = kUVAnimationOneRow;
    m.randomRow = true;
    m.cycles = 2.0f;
    m.startFrame.Reset(kMinMaxCurveTwoConstants, 0.5f);
    // The lower of the two constants, set after the curve's Reset has chosen the mode and the
    // upper value 0.5.
    m.startFrame.minScalar = 0.1f;
}

void BM_UpdateUVs_Engine(benchmark::State& state)
{
    UVModule m(kMemDefault);
    SetUpSheet(m);
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p, kSheetParticles);
    // Four floats more than there are particles, leaving slack behind the last frame.
    std::vector<float> frames(kSheetParticles + 4);
    for (auto _ : state)
    {
        m.UpdateUVs(p, frames.data());
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kSheetParticles));
}

void BM_UpdateUVs_Baseline(benchmark::State& state)
{
    UVModule m(kMemDefault);
    SetUpSheet(m);
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p, kSheetParticles);
    std::vector<float> frames(kSheetParticles + 4);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kSheetParticles; ++i)
        {
            const uint32_t seed = p.randomSeed[i];
            // One seed serves all the random values of a particle; the offset makes each use draw
            // its own. The start frame shifts the curve, and cycles stretches it to run twice over
            // a lifetime.
            const float x = m.startFrame.Evaluate(0.0f, GenerateParticleRandom(seed, UVModule::kStartFrameOffset)) +
                m.frameOverTime.Evaluate(p.agePercent[i] * 0.01f, GenerateParticleRandom(seed, UVModule::kFrameOverTimeOffset)) * m.cycles;
            // Keeps the fraction, so the animation wraps: a start of 0.3 plus a curve value of 0.7
            // * 2 gives 1.7, and f is 0.7.
            const float f = x - std::floor(x);
            float value = f;
            if (m.mode == kUVAnimationTileGrid && m.animationType == kUVAnimationOneRow)
            {
                // The share of the whole sheet that one row takes: 8 * (1 / 32) = 0.25.
                const float w = float(m.tilesX) * (1.0f / float(m.tilesX * m.tilesY));
                int row = m.rowIndex;
                // A random value of 0.6 picks floor(4 * 0.6) = row 2. The min matters for a value
                // of exactly 1, which would otherwise give row 4 when the last is 3.
                if (m.randomRow)
                    row = std::min(int(std::floor(float(m.tilesY) * GenerateParticleRandom(seed, UVModule::kRandomRowOffset))), m.tilesY - 1);
                const float b = float(row) * w;
                // Maps f into the chosen row: for row 2 and f = 0.7 it is 0.5 + 0.7 * 0.25 =
                // 0.675. Outside single-row mode the value stays f, running over the whole sheet.
                value = b + f * ((b + w) - b);
            }
            frames[i] = value;
        }
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kSheetParticles));
}

// Cases run in the order registered here, which puts each engine result right above its plain
// counterpart.
BENCHMARK(BM_CollisionPlanes_Engine);
BENCHMARK(BM_CollisionPlanes_Baseline);
BENCHMARK(BM_CachedCollision_Engine);
BENCHMARK(BM_CachedCollision_Baseline);
BENCHMARK(BM_UpdateUVs_Engine);
BENCHMARK(BM_UpdateUVs_Baseline);
} // namespace particle_collision_sheet_benchmark
