// The external-forces module: the main-thread snapshot of the wind sources, the four-wide wind
// step, and its bindings.
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleMatrixMath.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/Terrain/Wind.h"
#include "Runtime/Transform/Transform.h"

// Turns the scene's wind sources into per-step records and adds their push to the particles'
// velocities. PrepareUpdate fills data.windSnapshots, Update reads only those records with the
// system's state, and EndUpdate empties them, so the three run in that order within a step. Update
// brings each record into the simulation space, gathers pushes in batches and hands each batch to
// ApplyWindPushes, which works four particles at a time and finishes the remainder one by one. The
// bindings at the end reach the enabled flag and the multiplier by row index.
bool ExternalForcesModule::MakeSnapshot(const WindZoneEntry& source, float time, WindSnapshot& out)
{
    Transform* transform = source.m_GameObject != nullptr ? source.m_GameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return false;
    const Matrix4x4f m = transform->GetLocalToWorldMatrix();
    const Vector3f position = m.GetPosition();
    // The axis is not normalized here, so whatever length it has carries into the push of a
    // directional source.
    const Vector3f forward = m.GetAxisZ();
    out.position[0] = position.x, out.position[1] = position.y, out.position[2] = position.z;
    out.direction[0] = forward.x, out.direction[1] = forward.y, out.direction[2] = forward.z;
    out.mode = source.m_Mode;
    out.radius = source.m_Radius;
    // The fastest cosine completes a cycle each time time × frequency grows by 2. A frequency of 0
    // holds theta at 0, which leaves a constant pulse of 0.999.
    const float theta = time * 3.1415927f * source.m_WindPulseFrequency;
    // Three cosines at unequal rates make the gusts repeat slowly, and the factor keeps the sum
    // within ±0.999. At time 0 with main 2 and magnitude 0.5, the strength is 2 × (1 + 0.5 ×
    // 0.999) = 2.999.
    const float pulse = (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f;
    const float strength = source.m_WindMain * (1.0f + source.m_WindPulseMagnitude * pulse);
    // A source whose strength is not a number (or endless) pushes nothing rather than poisoning
    // every particle it reaches.
    out.strength = std::isfinite(strength) ? strength : 0.0f;
    return true;
}

void ExternalForcesModule::PrepareUpdate(ParticleSystemUpdateData& data)
{
    PrepareUpdate(data, GetWindZoneList());
}

void ExternalForcesModule::PrepareUpdate(ParticleSystemUpdateData& data, const WindZoneList* sources)
{
    // Cleared before the null check, so a step without a list ends with no records instead of the
    // previous step's.
    data.windSnapshots.clear();
    TimeManager* time = GetTimeManagerIfExists();
    // Read once, so all sources of a step pulse at the same moment; without a time manager they
    // pulse as at time 0.
    data.windTime = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    if (sources == nullptr)
        return;
    // The list is walked twice so that the array is reserved once. The count is an upper bound,
    // since sources without a transform are left out below.
    size_t count = 0;
    for (const ListNode<WindZoneEntry>* node = sources->front(); node; node = sources->next(*node))
        ++count;
    data.windSnapshots.reserve(count);
    for (const ListNode<WindZoneEntry>* node = sources->front(); node; node = sources->next(*node))
    {
        WindSnapshot record;
        if (MakeSnapshot(*node->GetOwner(), data.windTime, record))
            data.windSnapshots.push_back(record);
    }
}

void ExternalForcesModule::EndUpdate(ParticleSystemUpdateData& data)
{
    // The array's memory goes with the step's data.
    data.windSnapshots.clear();
}

namespace
{
// One source's push over the particles: directional (a fixed direction) or spherical (towards
// the centre, fading as 1 − (distance / radius)² to nothing at the radius; nothing for a particle
// at the centre). The step is dt × strength × multiplier per lane of four.
struct WindPush
{
    bool spherical;
    float x, y, z; // the direction, or the centre
    float inverseRadius;
    // One value per lane, because dt may differ between the four particles of a group.
    float step[4];
};

// The scalar form of one push on particle i (lane `lane`).
inline void ApplyWindPush(const WindPush& push, float px, float py, float pz, float& vx, float& vy, float& vz, size_t lane)
{
    const float step = push.step[lane];
    if (!push.spherical)
    {
        vx += push.x * step;
        vy += push.y * step;
        vz += push.z * step;
        return;
    }
    const float dx = push.x - px, dy = push.y - py, dz = push.z - pz;
    const float s = dx * dx + dy * dy + dz * dz;
    // Written as a negated test so that a distance that is not a number also leaves here, along
    // with the zero distance that has no direction to push in.
    if (!(s > 1e-30f))
        return;
    const float h = 1.0f / std::sqrt(s);
    // s × h is the distance. At distance 3 from a centre of radius 6, s is 9, h is 1/3 and the
    // ratio 0.5, so the velocity gains 0.75 × step towards the centre. Beyond the radius the clamp
    // to 1 makes the gain 0.
    const float ratio = std::min(std::max(s * h * push.inverseRadius, 0.0f), 1.0f);
    const float scale = h * step * (1.0f - ratio * ratio);
    vx += dx * scale;
    vy += dy * scale;
    vz += dz * scale;
}

// Every push on the particles from..to, each particle taking them in order: one pass over the
// arrays whatever the number of sources.
void ApplyWindPushes(ParticleSystemParticles& p, size_t from, size_t to, const WindPush* pushes, size_t count)
{
    float* vx = p.velocity[0].data();
    float* vy = p.velocity[1].data();
    float* vz = p.velocity[2].data();
    const float* px = p.position[0].data();
    const float* py = p.position[1].data();
    const float* pz = p.position[2].data();
    size_t i = from;
#if defined(__SSE2__)
    {
        const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
        const __m128 tiny = _mm_set1_ps(1e-30f);
        // Groups count from `from`, not from a multiple of four, hence the unaligned loads. For 2
        // to 9, one group takes particles 2 to 5 and the loop below takes 6, 7 and 8.
        for (; i + 4 <= to; i += 4)
        {
            const __m128 x = _mm_loadu_ps(px + i), y = _mm_loadu_ps(py + i), z = _mm_loadu_ps(pz + i);
            // The velocities stay in registers across all the sources and are stored once per
            // group. Positions do not change here, so no source alters the distance another one
            // sees.
            __m128 ax = _mm_loadu_ps(vx + i), ay = _mm_loadu_ps(vy + i), az = _mm_loadu_ps(vz + i);
            for (size_t k = 0; k < count; ++k)
            {
                const WindPush& push = pushes[k];
                const __m128 steps = _mm_loadu_ps(push.step);
                if (!push.spherical)
                {
                    ax = _mm_add_ps(ax, _mm_mul_ps(_mm_set1_ps(push.x), steps));
                    ay = _mm_add_ps(ay, _mm_mul_ps(_mm_set1_ps(push.y), steps));
                    az = _mm_add_ps(az, _mm_mul_ps(_mm_set1_ps(push.z), steps));
                    continue;
                }
                const __m128 dx = _mm_sub_ps(_mm_set1_ps(push.x), x);
                const __m128 dy = _mm_sub_ps(_mm_set1_ps(push.y), y);
                const __m128 dz = _mm_sub_ps(_mm_set1_ps(push.z), z);
                const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
                const __m128 far = _mm_cmpgt_ps(s, tiny);
                // The distance and its reciprocal as the one-particle form takes them (the same
                // bits); lanes at the centre push nothing.
                const __m128 root = _mm_sqrt_ps(_mm_max_ps(s, tiny));
                const __m128 h = _mm_div_ps(one, root);
                const __m128 distance = _mm_mul_ps(s, h);
                const __m128 ratio = _mm_min_ps(_mm_max_ps(_mm_mul_ps(distance, _mm_set1_ps(push.inverseRadius)), zero), one);
                const __m128 fade = _mm_sub_ps(one, _mm_mul_ps(ratio, ratio));
                // The mask zeroes the scale of lanes at the centre, whose root was raised to a
                // tiny value only to keep the division finite. The factors are grouped as in the
                // scalar form so that both round alike.
                const __m128 scale = _mm_and_ps(far, _mm_mul_ps(_mm_mul_ps(h, steps), fade));
                ax = _mm_add_ps(ax, _mm_mul_ps(dx, scale));
                ay = _mm_add_ps(ay, _mm_mul_ps(dy, scale));
                az = _mm_add_ps(az, _mm_mul_ps(dz, scale));
            }
            _mm_storeu_ps(vx + i, ax);
            _mm_storeu_ps(vy + i, ay);
            _mm_storeu_ps(vz + i, az);
        }
    }
#endif
    // The lane is counted from `from`, so a particle takes the same dt entry here as it would in a
    // group of four.
    for (; i < to; ++i)
        for (size_t k = 0; k < count; ++k)
            ApplyWindPush(pushes[k], px[i], py[i], pz[i], vx[i], vy[i], vz[i], (i - from) & 3);
}
} // namespace

void ExternalForcesModule::Update(const ParticleSystemUpdateData& data, const ParticleSystemMainSettings& settings,
    const ParticleSystemState& state, ParticleSystemParticles& particles, size_t from, size_t to, const float dt[4]) const
{
    to = std::min(to, particles.GetParticleCount());
    if (data.windSnapshots.empty() || from >= to)
        return;
    // The state holds the minimum corner in 0 to 2 and the maximum corner in 3 to 5, while the box
    // is built from centre and half size: -2 to 4 becomes centre 1, half size 3.
    const float* b = state.bounds;
    const AABB bounds(Vector3f((b[0] + b[3]) * 0.5f, (b[1] + b[4]) * 0.5f, (b[2] + b[5]) * 0.5f),
        Vector3f((b[3] - b[0]) * 0.5f, (b[4] - b[1]) * 0.5f, (b[5] - b[2]) * 0.5f));
    // Snapshots are in world space. In any other simulation space they must pass through
    // worldToLocal before they can be compared with the particles and the bounds.
    const bool world = settings.moveWithTransform == 1;
    // The sources that reach the system, in the list's order, a batch at a time.
    constexpr size_t kBatch = 16;
    WindPush pushes[kBatch];
    size_t count = 0;
    const size_t sources = data.windSnapshots.size();
    for (size_t n = 0; n < sources; ++n)
    {
        const WindSnapshot& source = data.windSnapshots[n];
        if (source.mode == 0 || source.mode == 1)
        {
            Vector3f position(source.position[0], source.position[1], source.position[2]);
            Vector3f direction(source.direction[0], source.direction[1], source.direction[2]);
            if (!world)
            {
                position = ParticleMultiplyPoint(state.worldToLocal, position);
                direction = ParticleMultiplyVector(state.worldToLocal, direction);
            }
            const float k = source.strength * multiplier;
            // The slot is claimed only when count goes up, so a sphere that misses the bounds
            // leaves it to be overwritten by the next source.
            WindPush& push = pushes[count];
            push.step[0] = dt[0] * k, push.step[1] = dt[1] * k, push.step[2] = dt[2] * k, push.step[3] = dt[3] * k;
            // A directional source reaches the system wherever it stands; a spherical one is kept
            // only if its sphere meets the bounds.
            if (source.mode == 0)
            {
                push.spherical = false;
                push.x = direction.x, push.y = direction.y, push.z = direction.z;
                push.inverseRadius = 0.0f;
                ++count;
            }
            else if (SphereIntersectsBox(position, source.radius, bounds))
            {
                push.spherical = true;
                push.x = position.x, push.y = position.y, push.z = position.z;
                push.inverseRadius = 1.0f / source.radius;
                ++count;
            }
        }
        // This test stays outside the mode check, so a last source that is skipped still flushes
        // what was gathered before it. Twenty directional sources go out as 16 and then 4.
        if (count == kBatch || (n + 1 == sources && count > 0))
        {
            ApplyWindPushes(particles, from, to, pushes, count);
            count = 0;
        }
    }
}

// ---- bindings ------------------------------------------------------------------------------------

const char* const ExternalForcesModulePropertyBindings::kNames[kRowCount] = {
    "ExternalForcesModule.enabled",
    "ExternalForcesModule.multiplier",
};

void ExternalForcesModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    // The row number is registered with the name, so the order of kNames must match the indices
    // used in GetValue and SetValue.
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float ExternalForcesModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    const ExternalForcesModule& m = system.GetModules().externalForces;
    // An index outside the two rows reads as 0.
    return index == 0 ? (m.enabled ? 1.0f : 0.0f) : (index == 1 ? m.multiplier : 0.0f);
}

void ExternalForcesModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    // Comes before the write, as the system's job may still be reading the module. Unknown rows
    // have already returned and cause no sync.
    SyncParticleSystemForSet(system);
    ExternalForcesModule& m = system.GetModules().externalForces;
    if (index == 0)
        m.enabled = ParticleBindingBoolValue(value);
    else
        m.multiplier = value;
}
