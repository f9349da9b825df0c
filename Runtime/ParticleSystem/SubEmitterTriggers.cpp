// Sub-emitter triggers: a parent particle's birth, collision or death turned into an emission
// request of a sub-emitter system, and the spawn of the sub-emitter's particles. Runs inside the
// parent's update job; the scheduling puts the sub-emitter's own job behind it.
#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/ParticleMatrixMath.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"

namespace
{
// Turns one parent particle's event into up to two batches of particles in a child system.
// TriggerSubEmitter works out the counts from the child's emission module, packs the parent's
// world-space state into one request and passes it to EmitFromParent twice. EmitFromParent builds
// the spawn matrix, creates the particles and steps them through the time they must catch up.
// KillParticleWithDeathSubEmitters runs the same path for each death link before it removes the
// particle. The child's particles, modules and state are used directly, so nothing else may touch
// them meanwhile.
Vector3f SubEmitterCross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float SubEmitterLength(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The rotation whose z axis is the direction and whose y axis leans to `up`; identity when the
// two are parallel.
Matrix4x4f SubEmitterLookRotation(const Vector3f& direction, const Vector3f& up)
{
    Matrix4x4f m = MathConstants::Identity4x4();
    const float length = SubEmitterLength(direction);
    // A direction of almost no length also yields identity, which avoids dividing by zero;
    // EmitFromParent relies on this for a parent at rest.
    if (length < 1e-6f)
        return m;
    const Vector3f z = direction * (1.0f / length);
    // With z = (0, 0, 1) and up = (0, 1, 0), x becomes (1, 0, 0) and y (0, 1, 0), so the result is
    // identity.
    Vector3f x = SubEmitterCross(up, z);
    const float xLength = SubEmitterLength(x);
    if (xLength < 1e-6f)
        return m;
    x = x * (1.0f / xLength);
    const Vector3f y = SubEmitterCross(z, x);
    m.SetBasis(x, y, z);
    return m;
}
} // namespace

// The velocity is the simulated part plus the animated part. Both results are in world space: when
// moveWithTransform is 1 the stored values are used as they are, otherwise localToWorld is
// applied.
void ParticleSystem::GetParticleWorldPositionAndVelocity(const ParticleSystemUpdateData& data, const ParticleSystemParticles& p, size_t index,
    Vector3f& position, Vector3f& velocity)
{
    position = Vector3f(p.position[0][index], p.position[1][index], p.position[2][index]);
    velocity = Vector3f(p.velocity[0][index] + p.animatedVelocity[0][index], p.velocity[1][index] + p.animatedVelocity[1][index],
        p.velocity[2][index] + p.animatedVelocity[2][index]);
    if (data.settings->moveWithTransform != 1)
    {
        position = ParticleMultiplyPoint(data.state->localToWorld, position);
        velocity = ParticleMultiplyVector(data.state->localToWorld, velocity);
    }
}

void ParticleSystem::TriggerSubEmitter(ParticleEmissionState& random, const ParticleSubEmitterLink& entry, const ParticleSystemUpdateData& data,
    ParticleSystemParticles& p, int kind, int entryIndex, size_t index, float windowStart, float windowEnd, float eventTime,
    float windowParameter)
{
    ParticleSystem& child = *entry.system;
    const EmissionModule& emission = child.m_Modules->emission;
    const int32_t maxParticles = child.m_Modules->initial.GetMaxNumParticles();
    const float duration = child.m_MainSettings->lengthInSec;
    Vector3f position;
    Vector3f velocity;
    GetParticleWorldPositionAndVelocity(data, p, index, position, velocity);
    // Distance emission is counted on this copy, so its draws do not advance the caller's
    // generator before the count over time is taken.
    ParticleEmissionState copy = random;
    size_t a = 0;
    size_t b = 0;
    size_t c = 0;
    if (kind == kSubEmitterEventBirth)
    {
        a = emission.EmissionCountOverDistance(copy.accumulators, copy.random, velocity, windowStart, windowEnd - windowStart, duration);
        // Rewinds the copy's generator to the caller's state, which is still untouched here, while
        // its accumulators keep the distance result.
        copy.random = random.random;
        (void)windowParameter;
        b = emission.EmissionCountOverTime(random.accumulators, random.random, &c, windowStart, windowEnd, duration, maxParticles);
    }
    else if (emission.GetBurstCount() > 0)
        b = EmissionModule::EvaluateBurstCount(random.random, emission.bursts[0].countCurve, eventTime, maxParticles);
    if (a == 0 && b == 0 && c == 0)
        return;

    // The flags lie in one array ordered births, collisions, deaths. With 2 births and 1
    // collision, death entry 0 is found at index 3.
    int flagsIndex = entryIndex;
    if (kind == kSubEmitterEventCollision)
        flagsIndex += data.birthCount;
    else if (kind == kSubEmitterEventDeath)
        flagsIndex += data.birthCount + data.collisionCount;
    const int32_t flags = data.subEmitters[static_cast<size_t>(flagsIndex)].properties;

    SubEmitterEmitRequest request;
    request.position = position;
    request.velocity = velocity;
    if ((flags & kParticleSubEmitterInheritColor) != 0)
        request.color = p.color[index];
    if ((flags & kParticleSubEmitterInheritSize) != 0)
    {
        // The current size is used if the particles store one, otherwise the start size; a
        // single-axis size is spread over x, y and z.
        const ParticleFloatArray* sizes = p.hasSize ? p.size : p.startSize;
        const float x = sizes[0][index];
        request.size = p.has3DSize ? Vector3f(x, sizes[1][index], sizes[2][index]) : Vector3f(x, x, x);
    }
    if ((flags & kParticleSubEmitterInheritRotation) != 0)
    {
        const float z = p.rotation[2][index];
        request.rotation = p.has3DRotation ? Vector3f(p.rotation[0][index], p.rotation[1][index], z) : Vector3f(z, z, z);
        if (p.hasRotationAxis)
            request.rotationAxis = Vector3f(p.rotationAxis[0][index], p.rotationAxis[1][index], p.rotationAxis[2][index]);
    }
    // This is the parent's remaining life: at 25 percent age with an inverse lifetime of 0.5, 0.75
    // / 0.5 gives 1.5 of its 2 seconds.
    if ((flags & kParticleSubEmitterInheritLifetime) != 0)
        request.lifetimeFactor = (1.0f - p.agePercent[index] * 0.01f) / p.invStartLifetime[index];
    request.subEmitterIndex = flagsIndex;
    request.timeSpan = windowEnd - windowStart;
    request.eventTime = eventTime;
    request.parentSeed = p.randomSeed[index];
    request.timeToSimulate = data.state->accumulatedTime;

    // Both batches share the request and differ only in generator and counts. For collisions and
    // deaths a is 0, so the first call returns at once.
    request.random = &copy;
    request.count = request.secondaryCount = a;
    EmitFromParent(child, request);
    request.random = &random;
    request.count = b;
    request.secondaryCount = c;
    EmitFromParent(child, request);
}

void ParticleSystem::KillParticleWithDeathSubEmitters(const ParticleSystemUpdateData& data, ParticleSystemParticles& p, size_t index, int* count)
{
    const ParticleSubEmitterLink* deaths = data.GetDeathSubEmitters();
    for (int k = 0; k < data.deathCount; ++k)
    {
        // Every death sub-emitter of the particle gets a generator with the same seed.
        ParticleEmissionState state;
        state.random.SetSeed(p.randomSeed[index] + data.state->random.x);
        TriggerSubEmitter(state, deaths[k], data, p, kSubEmitterEventDeath, k, index, 0.0f, 0.0f, 1.0f, 0.0f);
    }
    // Removal must follow the loop, because the triggers read the particle's arrays at this index.
    p.RemoveParticle(index);
    if (count != nullptr)
        --*count;
}

void ParticleSystem::EmitFromParent(ParticleSystem& child, const SubEmitterEmitRequest& request)
{
    const ParticleSystemMainSettings& settings = *child.m_MainSettings;
    const ParticleSystemState& childState = *child.m_State;
    InitialModule& initial = child.m_Modules->initial;
    // Only the primary count decides here: a request with count 0 emits nothing, whatever its
    // secondaryCount.
    if (request.count == 0 || request.timeToSimulate >= initial.startLifetime.scalar)
        return;
    ParticleSystemUpdateData data(kMemTempJobAlloc);
    data.system = &child;
    data.settings = child.m_MainSettings;
    data.state = child.m_State;

    const float speed = SubEmitterLength(request.velocity);
    const Vector3f d = speed > 0.00001f ? request.velocity * (1.0f / speed) : Vector3f(0.0f, 0.0f, 0.0f);
    // The up vector shifts with the direction to stay clear of it on the main axes: flight along z
    // gives up (0, 1, 0), flight along y gives (0, 0, 1).
    const float m = std::fabs(d.z);
    Matrix4x4f spawn = SubEmitterLookRotation(d, Vector3f(0.0f, m, 1.0f - m));
    Matrix4x4f localRotation;
    QuaternionToMatrix(childState.localRotation, localRotation);
    spawn *= localRotation;
    spawn.m_Data[12] = request.position.x;
    spawn.m_Data[13] = request.position.y;
    spawn.m_Data[14] = request.position.z;
    Vector3f velocity = request.velocity;
    // Mirrors the conversion in GetParticleWorldPositionAndVelocity: a child that does not store
    // world-space particles needs the matrix and velocity in its own space.
    if (settings.moveWithTransform != 1)
    {
        Matrix4x4f local;
        MultiplyMatrices3x4(childState.worldToLocal, spawn, local);
        spawn = local;
        velocity = ParticleMultiplyVector(childState.worldToLocal, velocity);
    }
    spawn.Scale(childState.emitterScale);

    // Long catch-ups use coarser steps to limit their number. For 12 seconds with a step of 0.02
    // and a child duration of 5, w becomes 1, so 12 steps run instead of about 600.
    float w = data.fixedDeltaTime;
    if (request.timeToSimulate > 10.0f)
        w = w > 1.0f ? w : std::min(settings.lengthInSec, 1.0f);
    else if (request.timeToSimulate > 5.0f)
        w = w > 0.2f ? w : std::min(settings.lengthInSec, 0.2f);

    // The overrides sit in the child's own InitialModule, so they must be reset once the new
    // particles are initialized, or its later emissions would pick them up too.
    initial.SetEmitOverrides(request.color, request.size, request.rotation, request.rotationAxis, request.parentSeed, request.lifetimeFactor);
    ParticleSystemParticles& particles = *child.m_Particles;
    const size_t oldCount = particles.GetParticleCount();
    size_t first = 0;
    const size_t n = child.PrepareEmission(request.count, &first);
    int alive = static_cast<int>(n);
    if (n > 0)
        child.InitializeNewParticles(data, request.random->accumulators, first, request.eventTime, request.timeSpan,
            0.0f, request.secondaryCount, &alive, true, velocity, spawn);
    initial.ResetEmitOverrides();
    float remaining = request.timeToSimulate;
    // A step of 0 would never reduce the remaining time, hence the first test. Only whole steps
    // run: 0.05 seconds at 0.02 makes two steps and leaves 0.01 unsimulated here. The loop also
    // ends once no particle is left from first onwards.
    while (w > 0.0f && remaining >= w && particles.GetParticleCount() > first)
    {
        child.UpdateParticlesStep(data, first, &alive, w);
        remaining -= w;
    }
    // The clamp matters because a negative alive count would turn into a huge size_t.
    particles.CompactNew(first, oldCount, static_cast<size_t>(std::max(alive, 0)));
}
