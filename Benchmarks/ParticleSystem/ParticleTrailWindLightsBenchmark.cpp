// Trails, wind and particle lights against plain code doing the same work:
// - TrailPostUpdate: TrailModule::PostUpdate over 10,000 particles with rings of 16 points (each
//   moves every step; its points live 1 s at steps of 0.1 s, so about ten are held), beside a
//   plain loop expiring and pushing the same points in one std::deque per particle (target: at
//   most 0.5 of the loop's time);
// - Wind: ExternalForcesModule::Update of 100,000 particles with 4 spherical sources, beside a
//   one-particle-at-a-time loop of the same push (target: at most 0.4 of the loop's time);
// - SubmitLights: LightsModule::SubmitLights of 1,000 pooled point lights (maxLights 1,000) to one
//   camera, beside a walk of a std::vector of the same records with the same tests (target: at
//   most twice the walk's time).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/Lighting/LightCulling.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"

namespace particle_trail_wind_lights_benchmark
{
// Both sides of a pair read the same size here, and each reports iterations times that size as
// items processed, so their items-per-second figures compare directly. The box in SetBounds is
// written out by hand and has to follow kWindParticles, because more particles mean more layers in
// z.
constexpr size_t kTrailParticles = 10000;
constexpr size_t kWindParticles = 100000;
constexpr size_t kLights = 1000;
constexpr float kTrailStep = 0.1f;

// Lays the particles on layers of 100 by 100, spaced 0.2 in x and y and 0.3 in z. Particle 12,345
// gets x = 45 * 0.2 - 10 = -1, y = 23 * 0.2 - 10 = -5.4 and z = 0.3. With 100,000 particles there
// are ten layers, the highest at z = 2.7.
void FillParticles(ParticleSystemParticles& p, size_t n)
{
    p.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        p.position[0][i] = float(i % 100) * 0.2f - 10.0f;
        p.position[1][i] = float((i / 100) % 100) * 0.2f - 10.0f;
        p.position[2][i] = float(i / 10000) * 0.3f;
        for (int axis = 0; axis < 3; ++axis)
            p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
        p.startSize[0][i] = 0.2f;
        // Ages run from 0 to 9.99 percent, so the trail baseline's test for dead particles is
        // evaluated but does not stop a particle from recording.
        p.agePercent[i] = float(i % 1000) * 0.01f;
        // The cast comes before the multiplication so that it is done in 32 unsigned bits, where
        // overflow wraps in a defined way.
        p.randomSeed[i] = uint32_t(i) * 2654435761u;
        p.invStartLifetime[i] = 1.0f;
    }
}

// ---- trails --------------------------------------------------------------------------------------

void BM_TrailPostUpdate_Engine(benchmark::State& state)
{
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p, kTrailParticles);
    // The history has to exist before it can be given its rings, so this call comes before the
    // Resize.
    p.EnsureTrailHistory();
    p.trailHistory.Resize(kTrailParticles, 16);
    TrailModule module(kMemDefault);
    module.Reset();
    module.enabled = true;
    // With no minimum distance, any movement is enough for a new point, which matches the
    // baseline's test for a squared distance above zero.
    module.minVertexDistance = 0.0f;
    ParticleSystemMainSettings settings(kMemDefault);
    settings.moveWithTransform = 1;
    ParticleSystemState simulation(kMemDefault);
    const float dt[4] = {kTrailStep, kTrailStep, kTrailStep, kTrailStep};
    for (auto _ : state)
    {
        // The move is timed on both sides, so it adds the same cost to each. It is also what makes
        // a step record: in the baseline, a particle at rest gets no new point while its newest
        // one is still held.
        for (size_t i = 0; i < kTrailParticles; ++i)
            p.position[1][i] += 0.01f;
        module.PostUpdate(settings, simulation, p, 0, dt, 0);
        benchmark::DoNotOptimize(p.trailHistory.points);
    }
    // The capacity is read back from the history instead of repeating the 16 asked for, so the
    // report shows the ring size actually in use.
    state.counters["P"] = double(p.trailHistory.capacityPerParticle);
    state.SetItemsProcessed(int64_t(state.iterations() * kTrailParticles));
}

void BM_TrailPostUpdate_Baseline(benchmark::State& state)
{
    struct Point
    {
        float x, y, z, time;
    };
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p, kTrailParticles);
    // The deques live outside the timed loop, so trails carry over from one iteration to the next.
    // The first passes only push; expiry begins once the oldest point is more than 1 s old, after
    // about ten steps.
    std::vector<std::deque<Point>> trails(kTrailParticles);
    MinMaxCurve lifetime(kMemDefault);
    lifetime.Reset(kMinMaxCurveConstant, 1.0f);
    float now = 0.0f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kTrailParticles; ++i)
            p.position[1][i] += 0.01f;
        // The clock moves before expiry and recording, so a new point carries the time of the
        // current step and starts with age zero.
        now += kTrailStep;
        for (size_t i = 0; i < kTrailParticles; ++i)
        {
            std::deque<Point>& trail = trails[i];
            const uint32_t seed = p.randomSeed[i];
            // The same rules: the point lifetime by the (constant) curve, everyone recording at a
            // share of 1, none once dead.
            (void)seed;
            const float pointLifetime = lifetime.scalar / p.invStartLifetime[i];
            // Points are pushed in time order, so the oldest is at the front and the loop can stop
            // at the first one still alive. A point stamped 0.5 with a lifetime of 1 goes once the
            // clock is past 1.5.
            while (!trail.empty() && now > trail.front().time + pointLifetime)
                trail.pop_front();
            // This test follows the expiry loop, so a dead particle would still lose its old
            // points while gaining no new ones.
            if (p.agePercent[i] >= 100.0f)
                continue;
            const Point q{p.position[0][i], p.position[1][i], p.position[2][i], now};
            if (!trail.empty())
            {
                const Point& newest = trail.back();
                const float dx = q.x - newest.x, dy = q.y - newest.y, dz = q.z - newest.z;
                // The negated comparison also skips a distance that is not a number. An empty
                // trail bypasses the test, because there is no earlier point to measure from.
                if (!(dx * dx + dy * dy + dz * dz > 0.0f))
                    continue;
            }
            trail.push_back(q);
        }
        benchmark::DoNotOptimize(trails.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kTrailParticles));
}

// ---- wind ----------------------------------------------------------------------------------------

// Four spheres of radius 8 around the particles' square.
void AddSpheres(ParticleSystemUpdateData& data)
{
    // The centres are the middles of the square's four quarters, about 7.07 from the origin. That
    // is less than the radius of 8, so the spheres overlap and a particle near the middle feels
    // all four.
    const float centres[4][2] = {{-5.0f, -5.0f}, {5.0f, -5.0f}, {-5.0f, 5.0f}, {5.0f, 5.0f}};
    for (const auto& c : centres)
        data.windSnapshots.push_back(WindSnapshot{{c[0], c[1], 0.0f}, {0.0f, 0.0f, 1.0f}, 1, 8.0f, 2.0f});
}

void SetBounds(ParticleSystemState& simulation)
{
    // The three minima come first, then the three maxima. The box encloses the grid of
    // FillParticles, whose x and y run from -10 to 9.8 and whose z runs from 0 to 2.7.
    const float box[6] = {-10.0f, -10.0f, 0.0f, 10.0f, 10.0f, 3.0f};
    std::copy(box, box + 6, simulation.bounds);
}

void BM_Wind_Engine(benchmark::State& state)
{
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p, kWindParticles);
    ParticleSystemUpdateData data(kMemDefault);
    AddSpheres(data);
    ParticleSystemMainSettings settings(kMemDefault);
    settings.moveWithTransform = 1;
    ParticleSystemState simulation(kMemDefault);
    SetBounds(simulation);
    ExternalForcesModule module;
    module.Reset();
    module.enabled = true;
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    for (auto _ : state)
    {
        module.Update(data, settings, simulation, p, 0, kWindParticles, dt);
        benchmark::DoNotOptimize(p.velocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kWindParticles));
}

void BM_Wind_Baseline(benchmark::State& state)
{
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p, kWindParticles);
    ParticleSystemUpdateData data(kMemDefault);
    AddSpheres(data);
    const float multiplier = 1.0f, dt = 0.02f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kWindParticles; ++i)
            for (const WindSnapshot& source : data.windSnapshots)
            {
                // The difference runs from the particle to the source, so a positive strength
                // pulls the particle towards the centre.
                const float dx = source.position[0] - p.position[0][i];
                const float dy = source.position[1] - p.position[1][i];
                const float dz = source.position[2] - p.position[2][i];
                const float s = dx * dx + dy * dy + dz * dz;
                // A particle exactly on a centre has no direction, and the division by distance
                // below would fail. This does occur: particle 2,525 lies at (-5, -5, 0), the first
                // centre.
                if (!(s > 1e-30f))
                    continue;
                const float distance = std::sqrt(s);
                // Clamping the ratio to 1 makes the falloff zero at the radius and beyond, so
                // distant sources add nothing without a branch of their own.
                const float ratio = std::min(std::max(distance / source.radius, 0.0f), 1.0f);
                // Dividing by distance turns the difference into a unit direction. Particle 0 at
                // (-10, -10, 0) is 7.07 from the first centre: the ratio is 0.884, the falloff 1 -
                // 0.781 = 0.219, and the scale 0.02 * 2 * 0.219 / 7.07 = 0.00124, which adds about
                // 0.0062 to x and y.
                const float scale = dt * source.strength * multiplier * (1.0f - ratio * ratio) / distance;
                // Only velocities change in this loop. Positions stay put, so each iteration adds
                // the same push and does the same amount of work.
                p.velocity[0][i] += dx * scale;
                p.velocity[1][i] += dy * scale;
                p.velocity[2][i] += dz * scale;
            }
        benchmark::DoNotOptimize(p.velocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kWindParticles));
}

// ---- lights --------------------------------------------------------------------------------------

LightCullingContext Camera()
{
    LightCullingContext context;
    Matrix4x4f projection, flip, worldToClip;
    projection.SetPerspective(90.0f, 1.0f, 0.3f, 100.0f);
    // The projection looks down negative z, while the lights lie at positive z. Mirroring z first
    // puts them in front of the camera; without it they would be behind the near plane.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(projection, flip, worldToClip);
    ExtractProjectionPlanes(worldToClip, context.planes);
    // Both eyes get the same matrix, so the view is the same whichever eye is tested.
    context.eyeWorldToClip[0] = context.eyeWorldToClip[1] = worldToClip;
    context.nearPlane = 0.3f;
    context.farPlane = 100.0f;
    return context;
}

// 1,000 lit particles in front of the camera, built by the module from a point template.
struct LitSystem
{
    // Builds the whole input once, outside the timed loops: the template light, the module, the
    // particles, and then one PostUpdate that turns them into pooled lights. The timed code only
    // reads the result.
    LitSystem()
    {
        source = SharedLightData::Create(kMemDefault);
        source->m_Type = kLightPoint;
        source->m_Range = 1.0f;
        source->m_Intensity = 2.0f;
        // Precalc comes after the type, range and intensity are set, so that what it derives is
        // based on those values.
        source->Precalc();
        modules = ParticleSystemModules::Create(kMemDefault);
        LightsModule& m = modules->lights;
        m.enabled = true;
        m.maxLights = int32_t(kLights);
        m.alphaAffectsIntensity = false;
        settings.moveWithTransform = 1;
        particles.Resize(kLights);
        particles.EnsureLightBits();
        for (size_t i = 0; i < kLights; ++i)
        {
            // The lights fill x and y from -4.5 to 4.5 at depths 20 to 29. At 90 degrees the view
            // reaches 20 to each side at depth 20, so every light lies well inside it.
            particles.position[0][i] = float(i % 10) - 4.5f;
            particles.position[1][i] = float((i / 10) % 10) - 4.5f;
            particles.position[2][i] = 20.0f + float(i / 100);
            for (int axis = 0; axis < 3; ++axis)
                particles.velocity[axis][i] = particles.animatedVelocity[axis][i] = 0.0f;
            particles.startSize[0][i] = 1.0f;
            particles.color[i] = 0xFFFFFFFFu;
            particles.agePercent[i] = 0.0f;
            particles.invStartLifetime[i] = 1.0f;
            particles.randomSeed[i] = uint32_t(i);
            particles.lightBits.set(i, true);
        }
        // The template and the particle data, including the light bits, have to be in place before
        // PostUpdate builds the lights from them.
        m.UseTemplate(source, 1);
        m.PostUpdate(*modules, settings, simulation, particles, false);
    }
    ~LitSystem()
    {
        // The modules go first because the lights module was given the template, and the
        // template's own reference is released after that. Both are raw pointers owned here, so a
        // LitSystem must not be copied.
        ParticleSystemModules::Destroy(modules, kMemDefault);
        source->Release();
    }
    SharedLightData* source = nullptr;
    ParticleSystemModules* modules = nullptr;
    ParticleSystemMainSettings settings{kMemDefault};
    ParticleSystemState simulation{kMemDefault};
    ParticleSystemParticles particles{kMemDefault};
};

void BM_SubmitLights_Engine(benchmark::State& state)
{
    LitSystem lit;
    const LightCullingContext context = Camera();
    const LightCullingParameters params = GetLightCullingParameters(context);
    int submitted = 0;
    for (auto _ : state)
    {
        // The output list is new in each iteration on both sides, so the cost of growing it is
        // part of both times.
        ActiveLights out;
        int count = 0;
        lit.modules->lights.SubmitLights(params, context, out, count, kLightPoint);
        submitted = count;
        benchmark::DoNotOptimize(out.m_Lights.data());
    }
    state.counters["submitted"] = double(submitted);
    state.SetItemsProcessed(int64_t(state.iterations() * kLights));
}

void BM_SubmitLights_Baseline(benchmark::State& state)
{
    LitSystem lit;
    std::vector<const SharedLightData*> records;
    // The records are the module's own pooled lights, held by pointer. They stay valid because lit
    // outlives the vector and PostUpdate is not run again.
    for (size_t i = 0; i < lit.modules->lights.GetActiveLightCount(); ++i)
        records.push_back(lit.modules->lights.GetActiveLight(i));
    const LightCullingContext context = Camera();
    const LightCullingParameters params = GetLightCullingParameters(context);
    int submitted = 0;
    for (auto _ : state)
    {
        ActiveLights out;
        int count = 0;
        // All the records come from one template, so its visibility is tested once for the whole
        // list.
        if (IsLightVisibleForCulling(*lit.source, context.cullingMask))
            for (const SharedLightData* light : records)
            {
                if (!(light->m_Range >= 1e-6f) || !(light->m_Intensity >= 1e-6f))
                    continue;
                const Vector3f centre = light->m_LocalToWorld.GetPosition();
                const Vector4f sphere(centre.x, centre.y, centre.z, light->m_Range);
                Rectf rects[2] = {Rectf{0.0f, 0.0f, 0.0f, 0.0f}, Rectf{0.0f, 0.0f, 0.0f, 0.0f}};
                uint8_t eyeMask = 0;
                LightCullingBlockOutput culled;
                // The job is given a block of one light, the range 0 to 1, so each light pays for
                // its own call. A light counts only if it is listed as visible and at least one
                // eye bit is set.
                CullLightsJob(context, &light, &sphere, 0, 1, rects, &eyeMask, culled);
                if (culled.visible.empty() || eyeMask == 0)
                    continue;
                // The entry is added only after the light has passed the tests, then filled in
                // place, so rejected lights leave no gaps in the list.
                out.m_Lights.emplace_back();
                SetupLocalActiveLight(params, context, sphere, rects, true, *light, 1.0f, out.m_Lights.back());
                ++count;
            }
        submitted = count;
        benchmark::DoNotOptimize(out.m_Lights.data());
    }
    state.counters["submitted"] = double(submitted);
    state.SetItemsProcessed(int64_t(state.iterations() * kLights));
}

// Benchmarks run in the order they are registered, so each engine result is printed directly above
// its baseline.
BENCHMARK(BM_TrailPostUpdate_Engine);
BENCHMARK(BM_TrailPostUpdate_Baseline);
BENCHMARK(BM_Wind_Engine);
BENCHMARK(BM_Wind_Baseline);
BENCHMARK(BM_SubmitLights_Engine);
BENCHMARK(BM_SubmitLights_Baseline);
} // namespace particle_trail_wind_lights_benchmark
