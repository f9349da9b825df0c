// Whole-system reasoning of a particle system: its bounds, the estimate of how many particles can
// live at once, whether its motion has a closed form (procedural mode), the procedural step that
// regenerates particles from queued emissions, and the fast-forward behind Simulate and prewarm.
#include <algorithm>
#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleMatrixMath.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"

namespace
{
// A curve can yield a range of values; the bounds and estimates here plan for the worst case, so
// the low end is dropped.
float HighEndOf(const MinMaxCurve& curve)
{
    float low, high;
    curve.GetValueRange(low, high);
    return high;
}

// The six floats hold the minima of x, y, z first and the maxima after them. A negative amount
// would shrink the box, so UpdateBounds clamps its margin to zero or more before the call.
void GrowBoundsBy(float bounds[6], float amount)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        bounds[axis] -= amount;
        bounds[axis + 3] += amount;
    }
}

// Also works on the inverted box UpdateBounds starts with (minima at INFINITY, maxima at
// -INFINITY): the first point then sets both ends of each axis.
void IncludeInBounds(float bounds[6], float x, float y, float z)
{
    const float p[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis)
    {
        bounds[axis] = std::min(bounds[axis], p[axis]);
        bounds[axis + 3] = std::max(bounds[axis + 3], p[axis]);
    }
}
} // namespace

float ParticleSystem::GetStartLifetimeHighEnd() const
{
    return HighEndOf(m_Modules->initial.startLifetime);
}

// Adds the steady emission alive at once (lifetime times rate, rounded up) to the worst overlap of
// bursts. A lifetime of 2.5 at a rate of 10 gives 25 before bursts. The result is not capped by
// the particle limit here.
uint64_t ParticleSystem::EstimateMaxParticleCount() const
{
    const ParticleSystemModules& modules = *m_Modules;
    const float lifetime = HighEndOf(modules.initial.startLifetime);
    const float rate = HighEndOf(modules.emission.rateOverTime) + HighEndOf(modules.emission.rateOverDistance);
    const double base = std::ceil(double(lifetime) * double(rate));
    // An infinite, NaN or huge product counts as 0, since converting it to an integer would be
    // undefined.
    const uint64_t result = base > 0.0 && base < 1e18 ? static_cast<uint64_t>(base) : 0;
    // The largest sum of bursts that can be alive together.
    uint64_t bursts = 0;
    const int n = modules.emission.GetBurstCount();
    for (int i = 0; i < n; ++i)
    {
        uint64_t sum = 0;
        // Starting at burst i, sums the bursts that fire within one lifetime of it. The loop stops
        // at the first burst outside that window, so it relies on ascending burst times. With
        // lifetime 2, times 0, 1, 3 and counts 10, 20, 30, the sums are 30, 50 and 30, and 50 is
        // kept.
        for (int j = i; j < n && modules.emission.bursts[j].time <= modules.emission.bursts[i].time + lifetime; ++j)
        {
            const float count = modules.emission.bursts[j].countCurve.scalar;
            sum += count > 0.0f && count < 1e18f ? static_cast<uint64_t>(count) : 0;
        }
        bursts = std::max(bursts, sum);
    }
    return result + bursts;
}

// Procedural mode rebuilds each particle from its emission record and age alone, so a setting
// whose effect cannot be computed that way must be refused here. A new module or option needs a
// check here or support in ProceduralUpdate.
bool ParticleSystem::CanUseProceduralMode() const
{
    const ParticleSystemMainSettings& s = *m_MainSettings;
    const ParticleSystemModules& m = *m_Modules;
    if (s.moveWithTransform != 0 || s.stopAction != kParticleSystemStopActionNone)
        return false;
    if (m.emission.rateOverDistance.scalar != 0.0f)
        return false;
    // ProceduralUpdate runs none of these modules, so with one of them enabled its effect would be
    // silently missing.
    if (m.externalForces.enabled || m.clampVelocity.enabled || m.rotationBySpeed.enabled || m.collision.enabled || m.trigger.enabled ||
        m.sub.enabled || m.noise.enabled)
        return false;
    if (m.trail.enabled && m.trail.mode != TrailModule::kModeRibbon)
        return false;
    // The closed form applies one gravity factor over the whole age. An infinite lifetime would
    // also keep emission records from ever ageing out of the queue.
    if ((m.initial.gravityModifier.minMaxState != kMinMaxCurveConstant || m.initial.startLifetime.scalar == INFINITY))
        return false;
    if (m.shape.enabled && (m.shape.radius.mode != 0 || m.shape.arc.mode != 0))
        return false;
    if (m.rotation.enabled &&
        (!m.rotation.curve.IsProceduralFriendly() || (m.rotation.separateAxes && (!m.rotation.x.IsProceduralFriendly() || !m.rotation.y.IsProceduralFriendly()))))
        return false;
    if (m.velocity.enabled && (!m.velocity.x.IsProceduralFriendly() || !m.velocity.y.IsProceduralFriendly() || !m.velocity.z.IsProceduralFriendly()))
        return false;
    if (m.force.enabled &&
        (!m.force.x.IsProceduralFriendly() || !m.force.y.IsProceduralFriendly() || !m.force.z.IsProceduralFriendly() || m.force.randomizePerFrame))
        return false;
    return true;
}

// Measures the live particles when they are stepped, or derives a box from the module settings in
// procedural mode. Both paths then share the size margin at the end, except for an empty system,
// which returns early.
void ParticleSystem::UpdateBounds()
{
    ParticleSystemParticles& p = *m_Particles;
    const ParticleSystemState& state = *m_State;
    const ParticleSystemModules& modules = *m_Modules;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    float* bounds = m_State->bounds;
    for (int axis = 0; axis < 3; ++axis)
    {
        bounds[axis] = INFINITY;
        bounds[axis + 3] = -INFINITY;
    }
    const size_t count = p.GetParticleCount();
    if (!state.supportsProcedural || state.invalidateProcedural)
    {
        // An empty system still gets a tiny valid box, at the emitter in world space or at the
        // origin in local space, instead of the inverted one.
        if (count == 0)
        {
            const bool world = settings.moveWithTransform == 1;
            const Vector3f centre = world ? state.localToWorld.GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
            IncludeInBounds(bounds, centre.x, centre.y, centre.z);
            GrowBoundsBy(bounds, 0.00001f);
            return;
        }
        p.FillToMultipleOf4();
        // Four lanes per axis, folded at the end.
        const size_t groups = count / 4 * 4;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float* values = p.position[axis].data();
            float low[4] = {values[0], values[0], values[0], values[0]};
            float high[4] = {values[0], values[0], values[0], values[0]};
            for (size_t i = 0; i < groups; i += 4)
                for (int lane = 0; lane < 4; ++lane)
                {
                    low[lane] = std::min(low[lane], values[i + lane]);
                    high[lane] = std::max(high[lane], values[i + lane]);
                }
            for (size_t i = groups; i < count; ++i)
            {
                low[0] = std::min(low[0], values[i]);
                high[0] = std::max(high[0], values[i]);
            }
            bounds[axis] = std::min(std::min(low[0], low[1]), std::min(low[2], low[3]));
            bounds[axis + 3] = std::max(std::max(high[0], high[1]), std::max(high[2], high[3]));
        }
        // The newest end of a trail is near the particle, which the box already holds, so the far
        // end is what has to be added. The rows check covers a history with fewer rows than there
        // are particles.
        if (p.hasTrailHistory)
            for (size_t i = 0; i < count && i < p.trailHistory.rows; ++i)
                if (p.trailHistory.count[i] > 0)
                {
                    const ParticleTrailHistory::Point& oldest = p.trailHistory.GetPoint(i, 0);
                    IncludeInBounds(bounds, oldest.x, oldest.y, oldest.z);
                }
    }
    else
    {
        // The procedural estimate: emission along the local z axis over the longest lifetime.
        const float lifetime = HighEndOf(modules.initial.startLifetime);
        // Both ends of the speed range matter because a negative speed moves particles backwards.
        // Speeds 2 to 5 over a lifetime of 3 reach 6 to 15.
        float s0, s1;
        modules.initial.startSpeed.GetValueRange(s0, s1);
        if (modules.shape.enabled)
            modules.shape.CalculateProceduralBounds(bounds, state.emitterScale, s0 * lifetime, s1 * lifetime);
        // Without a shape, or when the shape left the box inverted, the box is built from the
        // origin and the two end points on z.
        if (!modules.shape.enabled || !(bounds[0] <= bounds[3]))
        {
            IncludeInBounds(bounds, 0.0f, 0.0f, 0.0f);
            IncludeInBounds(bounds, 0.0f, 0.0f, s0 * lifetime);
            IncludeInBounds(bounds, 0.0f, 0.0f, s1 * lifetime);
        }
        // The fall over a full lifetime is half the gravity times the lifetime squared: -9.81 over
        // 2 seconds gives -19.62. In local space it must be turned into the emitter's axes, as the
        // box is.
        Vector3f g = modules.initial.GetGravity() * (0.5f * lifetime * lifetime * modules.initial.gravityModifier.scalar);
        if (settings.moveWithTransform == 0)
            g = ParticleMultiplyVector(state.worldToLocal, g);
        const float gravity[3] = {g.x, g.y, g.z};
        for (int axis = 0; axis < 3; ++axis)
            bounds[gravity[axis] > 0.0f ? axis + 3 : axis] += gravity[axis];
        // How far the velocity and force curves can carry a particle, added to the box.
        for (int source = 0; source < 2; ++source)
        {
            const bool on = source == 0 ? modules.velocity.enabled : modules.force.enabled;
            if (!on)
                continue;
            float box[6];
            if (source == 0)
                modules.velocity.CalculateProceduralBounds(box, state.worldToLocal, lifetime);
            else
                modules.force.CalculateProceduralBounds(box, state.worldToLocal, lifetime);
            // Offsets add end to end: -1 to 1 with a drift of -2 to 3 becomes -3 to 4.
            for (int i = 0; i < 6; ++i)
                bounds[i] += box[i];
        }
    }
    // The size margin.
    float margin = HighEndOf(modules.initial.startSize);
    if (p.has3DSize)
        margin = std::max(margin, std::max(HighEndOf(modules.initial.startSizeY), HighEndOf(modules.initial.startSizeZ)));
    margin *= 0.71f;
    if (modules.size.enabled)
        margin *= HighEndOf(modules.size.curve);
    if (modules.sizeBySpeed.enabled)
        margin *= HighEndOf(modules.sizeBySpeed.curve);
    margin = std::max(margin, 0.0f);
    // A light range below 1 leaves the margin as it is, so lights can widen the box but not shrink
    // it.
    if (modules.lights.enabled)
        margin *= std::max(modules.lights.rangeCurve.scalar, 1.0f);
    // World-space positions do not carry the emitter's scale over to the particle size, so the
    // largest axis scale is applied here.
    if (settings.moveWithTransform == 1)
        margin *= std::max(state.emitterScale.x, std::max(state.emitterScale.y, state.emitterScale.z));
    GrowBoundsBy(bounds, margin);
}

// Records an emission instead of creating particles; ProceduralUpdate creates them from the
// record. The count is cut to what the particle limit leaves: with a limit of 100, 90 queued and
// 25 asked for, 10 are recorded. Nothing is recorded when no room is left.
void ParticleSystem::QueueProceduralEmission(size_t rateCount, size_t count, float time, float e)
{
    ParticleSystemState& state = *m_State;
    uint64_t queued = 0;
    for (const ParticleEmissionRecord& record : state.emissionRecords)
        queued += record.count;
    const uint64_t limit = static_cast<uint64_t>(m_Modules->initial.GetMaxNumParticles());
    const uint64_t m = std::min<uint64_t>(limit, count + queued);
    if (m <= queued)
        return;
    // The phase and spacing are copied so that later emissions cannot change how this one is
    // regenerated. The rate count stays uncut, as it marks which particles of the record came from
    // the rate rather than a burst.
    state.emissionRecords.push_back(ParticleEmissionRecord{time, 0.0f, state.emissionAccumulators[1], state.emissionAccumulators[0] * e, m - queued,
        static_cast<uint64_t>(rateCount)});
}

// Keeps no particle from the previous step: the storage is emptied and refilled from the records
// at their current ages. The ages are read here, not advanced.
void ParticleSystem::ProceduralUpdate(ParticleSystemUpdateData&)
{
    ParticleSystemState& state = *m_State;
    ParticleSystemParticles& p = *m_Particles;
    const ParticleSystemModules& modules = *m_Modules;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    // Tested before the pruning on purpose of order: when the pruning empties the queue, the code
    // below still runs and resizes the storage to 0, so the last particles disappear.
    if (state.emissionRecords.empty())
        return;
    // Records whose particles have all died are dropped, so that the queue stays short.
    const float longest = GetStartLifetimeHighEnd();
    // Walking backwards makes swap removal work, because the record moved into slot r has already
    // been checked.
    for (size_t r = state.emissionRecords.size(); r-- > 0;)
        if (state.emissionRecords[r].age > longest)
        {
            state.emissionRecords[r] = state.emissionRecords.back();
            state.emissionRecords.pop_back();
        }
    Vector3f g = modules.initial.GetGravity() * modules.initial.gravityModifier.scalar;
    g = ParticleMultiplyVector(state.worldToLocal, g);
    uint64_t total = 0;
    for (const ParticleEmissionRecord& record : state.emissionRecords)
        total += record.count;
    total = std::min<uint64_t>(total, static_cast<uint64_t>(modules.initial.GetMaxNumParticles()));
    // Leaves 3 slots for padding to groups of four, then rounds up to a multiple of 32: 29
    // particles reserve 32, while 30 reserve 64.
    p.Reserve(static_cast<size_t>((total + 3 + 31) / 32 * 32));
    p.Resize(0);
    // Regenerated from the same seed every step, so that a particle keeps its values.
    ParticleRandom4 random;
    InitializeRandomStates(random, settings.randomSeed);
    const Matrix4x4f identity = MathConstants::Identity4x4();
    const float length = settings.lengthInSec > 0.0f ? settings.lengthInSec : 1.0f;
    // The shape places the regenerated particles from the same seed every step too.
    ShapeModule& shape = m_Modules->shape;
    // The shape's own random state is put aside and restored after the loop, so reseeding it here
    // does not disturb the sequence used elsewhere.
    const ParticleRandom4 shapeRandom = shape.m_Random;
    InitializeRandomStates(shape.m_Random, settings.randomSeed);
    const float noSpacing[2] = {0.0f, 0.0f};
    for (size_t r = 0; r < state.emissionRecords.size();)
    {
        const ParticleEmissionRecord record = state.emissionRecords[r];
        const size_t first = p.GetParticleCount();
        // When the particle limit cut the total, the later records get what is left: with a total
        // of 100, records of 60 and 50 produce 60 and 40.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(record.count, total - first));
        p.Resize(first + n);
        // Start curves are read at the moment of emission within the cycle, not at the present
        // time, so the start values do not drift as the particle ages.
        const float x = record.time / length;
        modules.initial.Start(p, first, x, random, identity);
        if (shape.enabled)
            shape.Start(state, p, noSpacing, MathConstants::Identity3x3(), first, 1, n);
        for (size_t k = 0; k < n; ++k)
        {
            const size_t i = first + k;
            const float offset = record.phase + float(k);
            // Rate particles are spread over the emission step, while burst particles share the
            // record's age. With age 1, phase 0.25, spacing 0.1 and a rate count of 3, the ages
            // are 1.025, 1.125 and 1.225, and a fourth particle gets 1.
            const float a = record.age + (offset < float(record.rateCount) ? offset * record.spacing : 0.0f);
            const float speed = modules.initial.startSpeed.Evaluate(x, GenerateParticleRandom(p.randomSeed[i], 0x96AA4DE3u));
            const float u[3] = {p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]};
            const float gv[3] = {g.x, g.y, g.z};
            for (int axis = 0; axis < 3; ++axis)
            {
                // Motion under constant acceleration from the start position. With age 2, gravity
                // -10 and a start velocity of 5, the position changes by -20 + 10 = -10 and the
                // velocity becomes -15.
                p.position[axis][i] += 0.5f * gv[axis] * a * a + a * speed * u[axis];
                p.velocity[axis][i] = gv[axis] * a + speed * u[axis];
            }
            p.agePercent[i] = a * 100.0f * p.invStartLifetime[i];
        }
        // A record that produced nothing and is last is dropped.
        if (n == 0 && r + 1 == state.emissionRecords.size())
        {
            state.emissionRecords.pop_back();
            break;
        }
        ++r;
    }
    shape.m_Random = shapeRandom;
    if (modules.rotation.enabled)
        modules.rotation.UpdateProcedural(p, modules.initial.randomizeRotationDirection);
    if (modules.velocity.enabled)
        modules.velocity.UpdateProcedural(settings, state, p);
    if (modules.force.enabled)
        modules.force.UpdateProcedural(settings, state, p);
    // A record stays queued for the longest lifetime, so its shorter-lived particles come back
    // past 100 percent age each step and have to be removed again. Sizes are then computed for the
    // remaining ones only.
    p.KillDead(0, p.GetParticleCount(), nullptr, false);
    ApplySizeModules(0);
}

// Returns the latest time at which a descendant's particle can still live, or 0 without
// sub-emitters. From x = 0, a child with lifetime 2 and a grandchild with lifetime 3 give 5. This
// system's own lifetime is not included; ComputeFastForward takes the larger of the two.
float ParticleSystem::GetSubEmitterLifetimeChain(float x, int depth) const
{
    // A chain through other systems can come back: the walk is cut at a fixed depth.
    if (depth > kMaxSubEmitterDepth || !m_Modules->sub.enabled)
        return 0.0f;
    float longest = 0.0f;
    for (const ParticleSubEmitterEntry& entry : m_Modules->sub.subEmitters)
    {
        const ParticleSystem* child = ResolveSubEmitter(entry.emitter);
        if (child == nullptr || child == this)
            continue;
        const float end = x + child->GetStartLifetimeHighEnd();
        // The child's own end is compared as well, because the recursion returns 0 for a child
        // without sub-emitters.
        longest = std::max(longest, std::max(end, child->GetSubEmitterLifetimeChain(end, depth + 1)));
    }
    return longest;
}

// Particles born more than one lifetime before t are dead by t, so only that last window is
// simulated and the earlier time is skipped by setting the clock and phase. Returns false for a
// non-looping system that is entirely over by t.
bool ParticleSystem::ComputeFastForward(float t, float fixedStep, float& timeToSimulate)
{
    ParticleSystemState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    const ParticleSystemModules& modules = *m_Modules;
    const float f = fixedStep > 0.0f ? fixedStep : 0.02f;
    const float lifetime = GetStartLifetimeHighEnd();
    const float duration = settings.lengthInSec;
    if (!settings.looping && lifetime + duration < t)
        return false;
    const float window = std::max(lifetime, modules.sub.enabled ? GetSubEmitterLifetimeChain(0.0f, 0) : 0.0f);
    const float r = std::fmod(t, f);
    // Splits t into skipped time h and simulated time g. With t = 10.25, a step of 0.5 and a
    // window of 3, r is 0.25, g is 3.25 and h is 7, so the remainder is simulated too.
    float h = t - window - r;
    float g = window + r;
    // Without prewarm nothing existed before time 0, so h must not go negative. With prewarm it
    // may: t = 0 and a window of 3 give h = -3.
    if (!settings.prewarm)
    {
        h = std::max(h, 0.0f);
        g = std::min(g, t);
    }
    // Converted to time before the simulation speed is applied: 3.25 at speed 2 becomes 1.625. The
    // floor of 0.001 prevents a division by zero.
    timeToSimulate = g / std::max(settings.simulationSpeed, 0.001f);
    // A negative start is wrapped into an earlier cycle: h = -3 with a duration of 5 starts at
    // cycle time 2.
    const float m0 = h >= 0.0f ? h : h + duration * std::ceil(-h / duration);
    state.cycleTime = std::fmod(m0, duration);
    float m = m0;
    const float total = std::fabs(h) + m;
    // The loop below advances m by f; once floats are too coarse for that (10000000 + 0.02 stays
    // 10000000), it would never end.
    if (!(total + f > total) || m + f == m || m + f < m)
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.",
            GetInstanceID());
        return false;
    }
    float u = 0.0f;
    if (total > m + 0.0001f)
    {
        // The skipped stretch is replayed on a local emission state, leaving the live random
        // sequence untouched. The emitted counts are discarded; only the fractional phase left at
        // the end is used.
        ParticleEmissionState local;
        local.random.SetSeed(settings.randomSeed);
        float v;
        do
        {
            v = m + f;
            size_t rate = 0;
            modules.emission.EmissionCountOverTime(local.accumulators, local.random, &rate, std::fmod(m, duration), std::fmod(v, duration),
                duration, modules.initial.GetMaxNumParticles());
            // The 0.0001 tolerance keeps rounding from adding one more step at the end.
            m = v;
        } while (v + 0.0001f < total);
        u = local.accumulators[1];
    }
    state.emissionAccumulators[1] = (h >= 0.0f ? u : 1.0f - u) + 0.0001f;
    return true;
}

// Either advances the system from where it is or rebuilds it from the start, and leaves it paused
// unless the fast-forward refused. The updates run at once on the calling thread through
// UpdateNow.
void ParticleSystem::Simulate(uint32_t flags, float time)
{
    ParticleSystemState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    if (!(time >= 0.0f))
        time = 0.0f; // NaN and negative times advance nothing
    bool failed = false;
    if ((flags & kSimulateRestart) == 0)
    {
        state.playState = kParticleSystemPlayPlaying;
        UpdateNow(flags & kSimulateFixedTimeStep, time);
    }
    else
    {
        state.restartPending = true;
        // Set before ClearParticles, which brings a system to a full stop only if it has stopped
        // emitting. Play then starts it afresh, without its own prewarm since the fast-forward
        // below does that work.
        state.stopEmitting = true;
        state.stopTime = GetParticleSystemNow();
        ClearParticles();
        Play(false);
        float c = 0.0f;
        // A looping system with time to simulate keeps c at 0, so the fast-forward covers just the
        // prewarm and the time itself is stepped afterwards. Otherwise c is the full time less the
        // start delay: a time of 5 with a delay of 2 leaves 3.
        if (time == 0.0f || !settings.looping)
        {
            c = time;
            if (state.cycleTime == 0.0f)
                ConsumeStartDelay(state.startDelayRemaining, c);
        }
        TimeManager* clock = GetTimeManagerIfExists();
        float toSimulate = 0.0f;
        // On refusal the system is cleared and stopped again, and the pausing below is skipped.
        if (!ComputeFastForward(c, clock != nullptr ? clock->GetFixedDeltaTime() : 0.02f, toSimulate))
        {
            failed = true;
            state.restartPending = true;
            state.stopEmitting = true;
            state.stopTime = GetParticleSystemNow();
            ClearParticles();
        }
        else
        {
            const bool procedural = state.supportsProcedural && !state.invalidateProcedural;
            UpdateNow(kUpdateFixedTimeStep | (procedural ? kUpdateProcedural : 0), toSimulate);
            // Runs second because it continues from the prewarmed state the first update left.
            if (time != 0.0f && settings.looping)
                UpdateNow(kUpdateFixedTimeStep, time);
        }
    }
    if (!failed)
    {
        // Paused and unlisted, so the manager's frame updates do not move the system on from the
        // requested time.
        state.playState = kParticleSystemPlayPaused;
        state.restartPending = false;
        RemoveFromManager();
    }
    // The update can also have added or moved particles in the sub-emitters, so their boxes are
    // refreshed too, whether or not the fast-forward succeeded.
    if (m_Modules->sub.enabled)
        for (const ParticleSubEmitterEntry& entry : m_Modules->sub.subEmitters)
            if (ParticleSystem* child = ResolveSubEmitter(entry.emitter); child != nullptr && child != this)
                child->UpdateBounds();
}
