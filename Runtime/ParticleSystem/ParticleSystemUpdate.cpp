// The simulation step of a particle system: what one update job does. It measures the emitter's
// velocity, adapts the particle arrays, cuts the frame into sub-steps, advances the emission
// cycle, emits and places new particles along the emitter's path within the step, runs the
// modules in their fixed order, ages and removes the dead, and recomputes the bounds.
#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/ParticleMatrixMath.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"

namespace
{
// Carries one frame of a system from prepared data to finished bounds. PrepareUpdate gathers on
// the main thread what a worker may not look up, then UpdateJob or UpdateNow runs Update on that
// data. Update adds the frame's scaled time to accumulatedTime, and StepLoop spends it in steps,
// leaving any remainder for the next frame. Within a step the existing particles are moved and
// aged before new ones are emitted, so a newborn is advanced only by its own share of the step.
// UpdateModules serves both groups, working on an index range with the time that range has to
// live.
constexpr uint32_t kStartSpeedOffset = 0x96AA4DE3u;
constexpr uint32_t kInheritVelocityOffset = 0x0033E627u;
// Sits one float above 100: capped ages still pass the > 100 test by which the dead are found,
// which a cap of exactly 100 would prevent.
constexpr float kMaxAgePercent = 100.00001f;

// The catch-up step for a backlog: 1 s above 10 s, 0.2 s above 5 s (bounded by the cycle length).
float CatchUpStep(float backlog, float c, float length)
{
    if (backlog > 10.0f)
        return c > 1.0f ? c : std::min(length, 1.0f);
    // A step that is already larger is kept. With a 5 s cycle, 12 s of backlog therefore goes in
    // steps of 1 s down to 5 s, where StepLoop returns to the normal step; 0.2 s appears only when
    // the backlog starts between 5 and 10 s.
    if (backlog > 5.0f)
        return c > 0.2f ? c : std::min(length, 0.2f);
    return c;
}
} // namespace

// Returns null when the memory cannot be had. The object is built in place, so it must go back
// through FreeUpdateData, which runs the destructor and names the same memory label; plain delete
// does not fit it.
ParticleSystemUpdateData* ParticleSystem::NewUpdateData()
{
    void* memory = AllocateMemory(sizeof(ParticleSystemUpdateData), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) ParticleSystemUpdateData(kMemTempJobAlloc) : nullptr;
}

void ParticleSystem::FreeUpdateData(ParticleSystemUpdateData* data)
{
    if (data == nullptr)
        return;
    data->~ParticleSystemUpdateData();
    FreeMemory(data, kMemTempJobAlloc);
}

void ParticleSystem::ConsumeStartDelay(float& delay, float& time)
{
    if (delay <= 0.0f)
        return;
    delay -= time;
    time = delay < 0.0f ? -delay : 0.0f;
    delay = std::max(delay, 0.0f);
}

float ParticleSystem::GetTimeStep(const ParticleSystemUpdateData& data, bool fixed, bool unscaled, float d)
{
    if (fixed)
        return data.worldPlaying ? (unscaled ? data.fixedUnscaledDeltaTime : data.fixedDeltaTime) : 0.02f;
    // Cuts the frame into equal parts no longer than the maximum: 0.05 with a maximum of 0.03
    // gives ceil(1.67) = 2 parts of 0.025. Equal parts avoid a short last one, and a maximum of 0
    // or less turns the cut off.
    const float m = data.maximumParticleTimestep;
    if (m > 0.0f && d > m)
        return d / std::ceil(d / m);
    return d;
}

void ParticleSystem::PrepareUpdate(ParticleSystemUpdateData& data)
{
    InitializeUpdateContext(data, this, m_MainSettings, m_State);
    data.worldPlaying = IsWorldPlaying();
    if (TimeManager* time = GetTimeManagerIfExists())
    {
        data.maximumParticleTimestep = time->GetMaximumParticleTimestep();
        data.fixedDeltaTime = time->GetFixedDeltaTime();
        data.fixedUnscaledDeltaTime = time->GetFixedUnscaledDeltaTime();
    }
    // A mesh shape resolves its mesh and takes the step's mesh data here, on the main thread.
    if (m_Modules->shape.enabled)
        m_Modules->shape.PrepareUpdate(*this, m_State->localToWorld);
    // Plane references are resolved here, on the main thread, never by the job.
    if (m_Modules->collision.enabled)
        m_Modules->collision.PrepareUpdate(data, *m_MainSettings, *m_State);
    // Wind sources are read here too: the job sees only their snapshot.
    if (m_Modules->externalForces.enabled)
        ExternalForcesModule::PrepareUpdate(data);
    // The trigger's colliders are looked up here, never by the job.
    if (m_Modules->trigger.enabled)
        m_Modules->trigger.ResolveColliders(data);
    // The lights' template record is taken here; the job only copies it.
    if (m_Modules->lights.enabled)
    {
        m_Modules->lights.PrepareUpdate();
        const Renderer* renderer = GetRenderer();
        data.rendersMeshes = renderer != nullptr && renderer->GetType() == &ClassType::ParticleSystemRenderer &&
            static_cast<const ParticleSystemRenderer*>(renderer)->GetRenderMode() == kParticleRenderMesh;
    }
    // The sub-emitter lists: birth, collision, death, each by instance id without repeats; a
    // system naming itself, and references that no longer resolve, are skipped.
    const SubModule& sub = m_Modules->sub;
    if (!sub.enabled)
        return;
    const size_t n = sub.CountSubEmitterEntries();
    if (n == 0)
        return;
    dynamic_array<ParticleSystem*> systems(kMemTempAlloc);
    dynamic_array<int32_t> properties(kMemTempAlloc);
    // The entry count is an upper bound, since skipped and repeated entries drop out; only the
    // first total slots are filled, and the rest stay uninitialised and must not be read.
    systems.resize_uninitialized(n);
    properties.resize_uninitialized(n);
    const size_t total = sub.GetSubEmitters(systems.data(), properties.data(), &data.birthCount, &data.collisionCount, &data.deathCount, this);
    for (size_t i = 0; i < total; ++i)
        data.subEmitters.push_back(ParticleSubEmitterLink{systems[i], properties[i]});
    // This system's job places particles of its sub-emitters: their mesh shapes are prepared now
    // (their own jobs, behind this one, hand the data back).
    for (const ParticleSubEmitterLink& link : data.subEmitters)
        if (link.system->m_Modules->shape.enabled)
            link.system->m_Modules->shape.PrepareUpdate(*link.system, link.system->m_State->localToWorld);
}

// Owns the data it is given and frees it at the end, so nothing may use it once the job has run.
// With flags 0 it takes the variable step and never the procedural branch.
void ParticleSystem::UpdateJob(void* userData)
{
    ParticleSystemUpdateData* data = static_cast<ParticleSystemUpdateData*>(userData);
    Update(*data, 0, data->system->collisionQueryBudget, data->deltaTime);
    FreeUpdateData(data);
}

void ParticleSystem::UpdateNow(uint32_t flags, float dt)
{
    SyncJobs(true);
    // Saved before the snapshot is refreshed: Update measures the emitter's velocity from the two
    // positions, and in the other order both would be the same and the velocity 0.
    m_State->previousEmitterPosition = m_State->localToWorld.GetPosition();
    UpdateTransformSnapshot(false);
    ParticleSystemUpdateData* data = NewUpdateData();
    if (data == nullptr)
        return;
    PrepareUpdate(*data);
    Update(*data, flags, 0, dt);
    // Sub-emitters prepared for this update hand their mesh data back now, unless a job of their
    // own (which does that at its end) is scheduled.
    for (const ParticleSubEmitterLink& link : data->subEmitters)
        if (!link.system->jobPending)
            link.system->m_Modules->shape.EndUpdate();
    FreeUpdateData(data);
    FinishUpdate();
}

void ParticleSystem::Update(ParticleSystemUpdateData& data, uint32_t flags, int32_t budget, float dt)
{
    ParticleSystem& system = *data.system;
    struct UpdatingThreadMark
    {
        explicit UpdatingThreadMark(ParticleSystem& s) : system(s) { system.updateThread.store(std::this_thread::get_id()); }
        ~UpdatingThreadMark() { system.updateThread.store(std::thread::id()); }
        ParticleSystem& system;
    } mark(system);
    ParticleSystemState& state = *data.state;
    const ParticleSystemMainSettings& settings = *data.settings;
    ParticleSystemParticles& particles = *system.m_Particles;
    const ParticleSystemModules& modules = *system.m_Modules;

    if (modules.sub.enabled && data.birthCount > 0)
        particles.EnsureEmitAccumulators(std::min<int>(data.birthCount, ParticleSystemParticles::kMaxEmitAccumulators));
    // Rounds up to a multiple of 4: 5 gives 8, 8 stays 8, and 0 or a negative budget gives 0.
    state.collisionQueryBudget = (std::max(budget, 0) + 3) / 4 * 4;
    // Starting the previous position at the current one keeps the first velocity at 0 instead of a
    // leap from the origin. The delay is drawn only at the very start of a cycle that was not
    // culled, and from the system's seed, so the same seed gives the same delay.
    if (state.firstUpdate)
    {
        state.previousEmitterPosition = state.localToWorld.GetPosition();
        if (state.cycleTime == 0.0f && state.cullTime == 0.0)
            state.startDelayRemaining = settings.startDelay.Evaluate(0.0f, GenerateParticleRandom(settings.randomSeed, 0));
        state.firstUpdate = false;
    }
    // Bad deltas (NaN, negative) advance nothing.
    if (!(dt > 0.0f))
        dt = 0.0f;
    // A smaller dt would make the division below explode, so the velocity measured last is kept.
    if (state.playState == kParticleSystemPlayPlaying && dt > 0.0001f)
    {
        const Vector3f position = state.localToWorld.GetPosition();
        // The bracket is the emitter's own movement relative to the body. If the body goes from 0
        // to 1 and the emitter from 2 to 3.5 in 0.5 s, it is (0 - 2) - (1 - 3.5) = 0.5, which adds
        // 1 per second to the body's velocity.
        if (state.usesRigidbodyVelocity)
            state.emitterVelocity = state.rigidbodyVelocity +
                ((state.previousRigidbodyPosition - state.previousEmitterPosition) - (state.rigidbodyPosition - position)) * (1.0f / dt);
        else
            state.emitterVelocity = (position - state.previousEmitterPosition) * (1.0f / dt);
    }
    particles.collisionEvents.clear();
    system.ConfigureParticleArrays(ParticleRendererArrayNeeds());

    const float d = std::max(settings.simulationSpeed, 0.0f) * dt;
    const float step = GetTimeStep(data, (flags & kUpdateFixedTimeStep) != 0, settings.useUnscaledTime, d);
    // Paused or stopped systems, and steps too short to matter, skip the simulation without
    // collecting time, but still reach the EndUpdate calls that hand back the prepared data.
    if (step >= 0.00001f && state.playState == kParticleSystemPlayPlaying)
    {
        state.accumulatedTime += d;
        // A huge backlog (a resume after a long pause) is cut to what can still be seen: twice
        // the longest of the cycle and the start lifetime.
        const float horizon = 2.0f * std::max(settings.lengthInSec, system.GetStartLifetimeHighEnd());
        // With a 5 s cycle and lifetimes up to 8 s the horizon is 16 s, so a backlog of 100 s is
        // simulated as 16.
        if (horizon > 0.0f && state.accumulatedTime > horizon)
            state.accumulatedTime = horizon;
        if (!state.stopEmitting && modules.emission.enabled && modules.emission.rateOverDistance.scalar > 0.0f)
        {
            // Emission over distance runs once for the whole frame, before the steps. Its cycle
            // time is the one the backlog leads to: 4.9 plus 0.3 in a looping 5 s cycle wraps to
            // 0.2, while a cycle that does not loop stops at 5.
            float t = state.accumulatedTime + state.cycleTime;
            t = settings.looping ? std::fmod(t, settings.lengthInSec) : std::min(settings.lengthInSec, t);
            const size_t n = modules.emission.EmissionCountOverDistance(state.emissionAccumulators, state.random, state.emitterVelocity, t, d,
                settings.lengthInSec, system.GetFreeParticleCapacity());
            // The count is given as the rate count too, as none of these are bursts: they are all
            // spread over the time d by their spacing.
            system.EmitAt(data, n, n, t, d, 0.0f);
        }
        system.StepLoop(data, flags, step);
        if ((flags & kUpdateProcedural) != 0)
            system.ProceduralUpdate(data);
        system.UpdateBounds();
        if (modules.trail.enabled && modules.trail.mode == TrailModule::kModePerParticle)
            particles.UpdateTrailVertexCount();
    }
    // The mesh data held for the step goes back, whether or not the shape is on (a sub-emitter's
    // goes back at the end of its own job).
    system.m_Modules->shape.EndUpdate();
    CollisionModule::EndUpdate(data);
    ExternalForcesModule::EndUpdate(data);
}

// Spends the accumulated time in steps until less than one is left. That remainder stays in
// accumulatedTime: 0.05 with a step of 0.02 runs twice and leaves 0.01.
void ParticleSystem::StepLoop(ParticleSystemUpdateData& data, uint32_t flags, float step)
{
    ParticleSystemState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    const ParticleSystemModules& modules = *m_Modules;
    const bool procedural = (flags & kUpdateProcedural) != 0;
    float a = state.accumulatedTime;
    const float t0 = state.cycleTime;
    float c = step;
    if (a < step)
        return;
    do
    {
        c = a > 5.0f ? CatchUpStep(a, c, settings.lengthInSec) : step;
        // p and q are the cycle times before and after the step; the emission count is asked for
        // the stretch between them. While a start delay remains the cycle stands still and both
        // are equal.
        const float p = state.cycleTime;
        if (state.startDelayRemaining == 0.0f)
            AdvancePlaybackTime(state, settings, c);
        const float q = state.cycleTime;
        if (!settings.looping && q >= settings.lengthInSec && !state.stopEmitting)
            StopEmittingAtEnd(true);
        if (procedural)
            for (ParticleEmissionRecord& record : state.emissionRecords)
                record.age += c;
        else
            UpdateParticlesStep(data, 0, nullptr, c);
        if (!state.stopEmitting)
        {
            float e = c;
            // Only a cycle that stood at 0 when the loop began pays off its delay. With a delay of
            // 0.03 and steps of 0.02 the first step emits nothing, the second emits for the 0.01
            // left over, and the cycle starts to advance in the third.
            if (t0 == 0.0f)
                ConsumeStartDelay(state.startDelayRemaining, e);
            if (e > 0.0f && modules.emission.enabled)
            {
                size_t r = 0;
                const size_t n = modules.emission.EmissionCountOverTime(state.emissionAccumulators, state.random, &r, p, q,
                    settings.lengthInSec, procedural ? modules.initial.GetMaxNumParticles() : GetFreeParticleCapacity());
                // For EmitAt the last argument is how many steps are still to come: 0.06 s left
                // with a step of 0.02 gives 0.06 / 0.02 - 1 = 2. InitializeNewParticles needs it
                // because the emitter matrix is already that of the frame's end.
                if (procedural)
                    QueueProceduralEmission(r, n, q, e);
                else
                    EmitAt(data, r, n, q, e, std::max(a / c - 1.0f, 0.0f));
            }
        }
        state.accumulatedTime -= c;
        a = state.accumulatedTime;
        if (!procedural && a >= c && modules.externalForces.enabled)
            UpdateBounds();
    } while (a >= c);
    // If no part of the step reads sizes, one pass over the survivors is enough, however many
    // steps ran.
    if (!NeedsSizeEachStep())
        ApplySizeModules(0);
}

void ParticleSystem::EmitAt(ParticleSystemUpdateData& data, size_t rateCount, size_t count, float time, float e, float pending)
{
    if (count == 0)
        return;
    ParticleSystemState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    const size_t oldCount = m_Particles->GetParticleCount();
    size_t first = 0;
    const size_t n = PrepareEmission(count, &first);
    if (n == 0)
    {
        m_Particles->CompactNew(first, oldCount, 0);
        return;
    }
    const float x = settings.lengthInSec > 0.0f ? time / settings.lengthInSec : 0.0f;
    const bool world = settings.moveWithTransform == 1;
    const Vector3f emitterVelocity = world ? state.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
    Matrix4x4f emitter = MathConstants::Identity4x4();
    if (settings.moveWithTransform != 0)
        emitter = state.localToWorld;
    int alive = static_cast<int>(n);
    InitializeNewParticles(data, state.emissionAccumulators, first, x, e, pending, rateCount, &alive, world, emitterVelocity, emitter);
    // alive began as the number granted and went through the kill code by pointer. The clamp
    // matters because a negative int cast to size_t would become a huge count.
    m_Particles->CompactNew(first, oldCount, static_cast<size_t>(std::max(alive, 0)));
}

// Brings newborns to their state at the end of the step. The order counts: the start speed
// multiplies the velocity that the main module and the shape have left, and only then can the
// modules and the move work with it.
void ParticleSystem::InitializeNewParticles(const ParticleSystemUpdateData& data, const float accumulators[2], size_t first, float x, float e, float pending, size_t rateCount, int* killCounter, bool world, const Vector3f& emitterVelocity,
    const Matrix4x4f& emitterMatrix)
{
    ParticleSystemParticles& p = *m_Particles;
    const ParticleSystemModules& modules = *m_Modules;
    modules.initial.Start(p, first, x, emitterMatrix);
    if (modules.shape.enabled)
    {
        // In local space the shape's offsets and directions stay local.
        Matrix3x3f emission = MathConstants::Identity3x3();
        if (m_MainSettings->moveWithTransform != 0)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    emission.Get(r, c) = emitterMatrix.Get(r, c);
        m_Modules->shape.Start(*m_State, p, accumulators, emission, first, 1, p.GetParticleCount() - first);
    }
    ApplyStartSpeedAndInheritVelocity(first, emitterVelocity, x, world);
    if (modules.lights.enabled)
        m_Modules->lights.Start(p, first, p.GetParticleCount() - first);
    const bool sizeEachStep = NeedsSizeEachStep();
    const float spacing = accumulators[0];
    const float carry = accumulators[1];
    const size_t count = p.GetParticleCount();
    for (size_t i = first; i < count; ++i)
    {
        // The part of the step continuous particle k has already lived; bursts start at the end.
        const size_t k = i - first;
        // With a spacing of 0.25 and a carry of 0.5, particles 0, 1 and 2 have lived 0.125, 0.375
        // and 0.625 of the step; rounding past either end is clamped.
        const float f = k < rateCount ? std::min(std::max(spacing * (carry + float(k)), 0.0f), 1.0f) : 0.0f;
        const float own = e * f;
        // One particle at a time, since each has lived a different time. Passing false keeps the
        // shape's running state from advancing again for every newborn.
        UpdateModules(data, i, i + 1, own, false);
        // The emitter matrix belongs to the frame's end, so the birth place lies back by this
        // time. With e = 0.02, two pending steps and f = 0.5 that is 0.05 s: an emitter moving at
        // 10 along x puts the particle 0.5 behind.
        const float back = e * (pending + f);
        const float vx = p.velocity[0][i] + p.animatedVelocity[0][i];
        const float vy = p.velocity[1][i] + p.animatedVelocity[1][i];
        const float vz = p.velocity[2][i] + p.animatedVelocity[2][i];
        p.position[0][i] += vx * own - emitterVelocity.x * back;
        p.position[1][i] += vy * own - emitterVelocity.y * back;
        p.position[2][i] += vz * own - emitterVelocity.z * back;
        p.agePercent[i] += own * 100.0f * p.invStartLifetime[i];
        if (p.hasAngularVelocity)
            for (int axis = p.has3DRotation ? 0 : 2; axis < 3; ++axis)
                p.rotation[axis][i] += p.angularVelocity[axis][i] * own;
    }
    if (sizeEachStep)
        ApplySizeModules(first);
    // A newborn particle has carried no sub-emitter fraction yet (the slots hold whatever the
    // storage held before).
    for (int a = 0; a < p.emitAccumulatorCount && a < ParticleSystemParticles::kMaxEmitAccumulators; ++a)
        for (size_t i = first; i < count; ++i)
            p.emitAccumulator[a][i] = 0.0f;
    if (modules.sub.enabled)
        SubModule::PostUpdate(data, p, first, p.GetParticleCount(), e);
    KillNewDead(data, first, killCounter);
}

// Runs from the end downwards, so a removal that fills the slot from the end brings in a particle
// already tested, and the i-- > first form ends cleanly even at first = 0. AgeAndKill uses it for
// older particles too, when death sub-emitters exist.
void ParticleSystem::KillNewDead(const ParticleSystemUpdateData& data, size_t first, int* counter)
{
    ParticleSystemParticles& p = *m_Particles;
    for (size_t i = p.GetParticleCount(); i-- > first;)
        if (p.agePercent[i] > 100.0f)
            KillParticleWithDeathSubEmitters(data, p, i, counter);
}

void ParticleSystem::ApplyStartSpeedAndInheritVelocity(size_t first, const Vector3f& emitterVelocity, float x, bool world)
{
    ParticleSystemParticles& p = *m_Particles;
    const ParticleSystemModules& modules = *m_Modules;
    const size_t count = p.GetParticleCount();
    for (size_t i = first; i < count; ++i)
    {
        const float v = modules.initial.startSpeed.Evaluate(x, GenerateParticleRandom(p.randomSeed[i], kStartSpeedOffset));
        for (int axis = 0; axis < 3; ++axis)
            p.velocity[axis][i] *= v;
    }
    const InheritVelocityModule& inherit = modules.inheritVelocity;
    if (!world || !inherit.enabled || inherit.m_Mode != InheritVelocityModule::kModeInitial)
        return;
    const MinMaxCurve& m = inherit.m_Curve;
    // A constant gives the same factor for the whole life, so it is added to the velocity now. A
    // curve's factor changes, so the emitter's velocity is stored per particle for later steps to
    // scale.
    const bool constant = m.minMaxState == kMinMaxCurveConstant || m.minMaxState == kMinMaxCurveTwoConstants;
    for (size_t i = first; i < count; ++i)
    {
        if (constant)
        {
            const float scale = m.Evaluate(x, GenerateParticleRandom(p.randomSeed[i], kInheritVelocityOffset));
            p.velocity[0][i] += emitterVelocity.x * scale;
            p.velocity[1][i] += emitterVelocity.y * scale;
            p.velocity[2][i] += emitterVelocity.z * scale;
        }
        else if (p.hasInitialVelocity)
        {
            p.initialVelocity[0][i] = emitterVelocity.x;
            p.initialVelocity[1][i] = emitterVelocity.y;
            p.initialVelocity[2][i] = emitterVelocity.z;
        }
    }
}

// The modules settle the velocities, AgeAndKill moves by them and removes the dead, and collision
// and the rest then work on what remained, at its new place.
void ParticleSystem::UpdateParticlesStep(const ParticleSystemUpdateData& data, size_t first, int* counter, float c)
{
    UpdateModules(data, first, m_Particles->GetParticleCount(), c, true);
    AgeAndKill(data, first, c, counter);
    PostStepModules(data, first, c);
}

void ParticleSystem::UpdateModules(const ParticleSystemUpdateData& data, size_t from, size_t to, float dt, bool existing)
{
    // The shape's running radius and arc positions advance once per step, particles or not.
    if (existing && m_Modules->shape.enabled)
        m_Modules->shape.Update(*m_MainSettings, *m_State, dt);
    if (from >= to)
        return;
    const ParticleSystemModules& modules = *m_Modules;
    const ParticleSystemState& state = *m_State;
    // The main module runs whatever its flag says.
    {
        // Gravity is a world direction, so for local and custom simulation it is turned into that
        // space first.
        Vector3f gravity = modules.initial.GetGravity();
        if (m_MainSettings->moveWithTransform != 1)
            gravity = ParticleMultiplyVector(state.worldToLocal, gravity);
        const float t = m_MainSettings->lengthInSec > 0.0f ? state.cycleTime / m_MainSettings->lengthInSec : 0.0f;
        modules.initial.Update(*m_Particles, from, to, t, dt, gravity, modules.rotation.enabled || modules.rotationBySpeed.enabled);
    }
    const float threshold = modules.initial.randomizeRotationDirection;
    if (modules.rotation.enabled)
        modules.rotation.Update(*m_Particles, from, to, threshold);
    if (modules.velocity.enabled)
        modules.velocity.Update(*m_MainSettings, state, *m_Particles, from, to);
    const float step[4] = {dt, dt, dt, dt};
    if (modules.noise.enabled)
        modules.noise.Update(*m_Particles, *m_MainSettings, from, to, step, existing, state.cycleTime);
    if (modules.inheritVelocity.enabled)
        modules.inheritVelocity.Update(*m_MainSettings, state, *m_Particles, from, to);
    if (modules.force.enabled)
        m_Modules->force.Update(*m_MainSettings, state, *m_Particles, from, to, step);
    if (modules.externalForces.enabled)
        modules.externalForces.Update(data, *m_MainSettings, state, *m_Particles, from, to, step);
    // Placed after the forces so that it limits their sum, and before rotation by speed, which
    // then works from the limited velocity.
    if (modules.clampVelocity.enabled)
        modules.clampVelocity.Update(*m_MainSettings, state, *m_Particles, from, to, step);
    if (modules.rotationBySpeed.enabled)
        modules.rotationBySpeed.Update(*m_Particles, from, to, threshold);
    if (modules.customData.enabled)
        modules.customData.Update(*m_Particles, from, to);
}

void ParticleSystem::AgeAndKill(const ParticleSystemUpdateData& data, size_t first, float c, int* counter)
{
    ParticleSystemParticles& p = *m_Particles;
    const ParticleSystemModules& modules = *m_Modules;
    const bool keepTrails = modules.trail.enabled && modules.trail.mode == TrailModule::kModePerParticle && !modules.trail.dieWithParticles;
    const size_t count = p.GetParticleCount();
    float* __restrict age = p.agePercent.data();
    const float* __restrict inv = p.invStartLifetime.data();
    const float scale = c * 100.0f;
    {
        size_t i = first;
#if defined(__SSE2__)
        const __m128 scale4 = _mm_set1_ps(scale);
        const __m128 limit = _mm_set1_ps(kMaxAgePercent);
        // Handles four particles at a time with unaligned loads, so first may be any index; with
        // 10 particles from 0 this loop covers 0 to 7 and the scalar loop 8 and 9. Both apply the
        // same formula: 0.5 s of a 2 s lifetime adds 25 percent.
        for (; i + 4 <= count; i += 4)
            _mm_storeu_ps(age + i, _mm_min_ps(_mm_add_ps(_mm_loadu_ps(age + i), _mm_mul_ps(scale4, _mm_loadu_ps(inv + i))), limit));
#endif
        for (; i < count; ++i)
            age[i] = std::min(age[i] + scale * inv[i], kMaxAgePercent);
    }
    // Cleared before the positions move, so a particle kept for its trail stops where it was when
    // it passed 100 percent.
    if (keepTrails)
        for (size_t i = first; i < count; ++i)
            if (age[i] > 100.0f)
                for (int axis = 0; axis < 3; ++axis)
                    p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
    if (p.hasSpeedModifier)
    {
        const float* modifier = p.speedModifier.data();
        for (int axis = 0; axis < 3; ++axis)
        {
            float* position = p.position[axis].data();
            const float* velocity = p.velocity[axis].data();
            const float* animated = p.animatedVelocity[axis].data();
            for (size_t i = first; i < count; ++i)
                position[i] += (velocity[i] + animated[i]) * c * modifier[i];
        }
    }
    else
    {
        // The three axes in one pass, so that each particle's arrays are touched once.
        float* __restrict px = p.position[0].data();
        float* __restrict py = p.position[1].data();
        float* __restrict pz = p.position[2].data();
        const float* __restrict vx = p.velocity[0].data();
        const float* __restrict vy = p.velocity[1].data();
        const float* __restrict vz = p.velocity[2].data();
        const float* __restrict ax = p.animatedVelocity[0].data();
        const float* __restrict ay = p.animatedVelocity[1].data();
        const float* __restrict az = p.animatedVelocity[2].data();
        size_t i = first;
#if defined(__SSE2__)
        const __m128 step = _mm_set1_ps(c);
        for (; i + 4 <= count; i += 4)
        {
            _mm_storeu_ps(px + i, _mm_add_ps(_mm_loadu_ps(px + i), _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(vx + i), _mm_loadu_ps(ax + i)), step)));
            _mm_storeu_ps(py + i, _mm_add_ps(_mm_loadu_ps(py + i), _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(vy + i), _mm_loadu_ps(ay + i)), step)));
            _mm_storeu_ps(pz + i, _mm_add_ps(_mm_loadu_ps(pz + i), _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(vz + i), _mm_loadu_ps(az + i)), step)));
        }
#endif
        for (; i < count; ++i)
        {
            px[i] += (vx[i] + ax[i]) * c;
            py[i] += (vy[i] + ay[i]) * c;
            pz[i] += (vz[i] + az[i]) * c;
        }
    }
    // Death sub-emitters have to fire for each dead particle, so removal goes one by one;
    // otherwise KillDead handles the whole range in one call. Particles kept for their trails take
    // that second way too, with the flag telling it so.
    if (data.deathCount > 0 && !keepTrails)
        KillNewDead(data, first, counter);
    else
        p.KillDead(first, count, counter, keepTrails);
    if (p.hasAngularVelocity)
    {
        // Counted again after the removal, as the earlier count would turn slots that no longer
        // hold a particle.
        const size_t alive = p.GetParticleCount();
        for (int axis = p.has3DRotation ? 0 : 2; axis < 3; ++axis)
            for (size_t i = first; i < alive; ++i)
                p.rotation[axis][i] += p.angularVelocity[axis][i] * c;
    }
}

void ParticleSystem::PostStepModules(const ParticleSystemUpdateData& data, size_t first, float c)
{
    const ParticleSystemModules& modules = *m_Modules;
    const float step[4] = {c, c, c, c};
    if (modules.collision.enabled)
        m_Modules->collision.PostUpdate(data, *m_Particles, first, step);
    if (modules.trigger.enabled)
        modules.trigger.PostUpdate(data, *m_MainSettings, *m_State, *m_Particles, first, c);
    if (modules.lights.enabled)
        m_Modules->lights.PostUpdate(modules, *m_MainSettings, *m_State, *m_Particles, data.rendersMeshes);
    // Without per-particle trails a laid-out history is emptied.
    if (modules.trail.enabled && modules.trail.mode == TrailModule::kModePerParticle)
        m_Modules->trail.PostUpdate(*m_MainSettings, *m_State, *m_Particles, first, step, GetInstanceID());
    else if (m_Particles->trailHistory.rows > 0)
        m_Particles->trailHistory.ResetAll();
    // These sizes are what the sub-emitters just below can inherit, and what drag, collision and
    // trigger find in the next step.
    if (NeedsSizeEachStep())
        ApplySizeModules(first);
    if (modules.sub.enabled)
        SubModule::PostUpdate(data, *m_Particles, first, m_Particles->GetParticleCount(), c);
}

// Lists the readers of size inside a step: drag scaled by size, collision, trigger, lights, trails
// and inheriting sub-emitters. A module that starts to read sizes there has to be added, or it
// would see sizes left from an earlier update.
bool ParticleSystem::NeedsSizeEachStep() const
{
    const ParticleSystemModules& m = *m_Modules;
    if (m.clampVelocity.enabled && m.clampVelocity.drag.scalar != 0.0f && m.clampVelocity.multiplyDragByParticleSize)
        return true;
    if (m.collision.enabled || m.trigger.enabled)
        return true;
    if (m.lights.enabled && m.lights.sizeAffectsRange)
        return true;
    if (m.trail.enabled && m.trail.sizeAffectsLifetime)
        return true;
    if (m.sub.enabled)
        for (const ParticleSubEmitterEntry& entry : m.sub.subEmitters)
            if ((entry.properties & kParticleSubEmitterInheritSize) != 0)
                return true;
    return false;
}

void ParticleSystem::ApplySizeModules(size_t first)
{
    // The first module that runs starts from the start size, each later one scales what is
    // written; without any, a present size array follows the start size.
    ParticleSystemParticles& p = *m_Particles;
    if (!p.hasSize)
        return;
    const ParticleSystemModules& m = *m_Modules;
    const size_t count = p.GetParticleCount();
    bool written = false;
    if (m.size.enabled)
    {
        m.size.UpdateSize(p, first, count);
        written = true;
    }
    if (m.sizeBySpeed.enabled)
    {
        m.sizeBySpeed.UpdateSize(p, first, count, written);
        written = true;
    }
    if (m.noise.enabled && m.noise.UpdateSize(p, first, count, written))
        written = true;
    if (written)
        return;
    // Without this copy the array would keep what a module wrote before it was switched off. With
    // uniform size only axis 0 is in use.
    for (int axis = 0; axis < (p.has3DSize ? 3 : 1); ++axis)
        std::copy(p.startSize[axis].data() + first, p.startSize[axis].data() + count, p.size[axis].data() + first);
}
