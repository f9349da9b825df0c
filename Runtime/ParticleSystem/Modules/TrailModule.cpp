// The per-particle trail recording (expiry by the point lifetime, recording by distance, rings
// that double up to their cap) and the trail module's bindings.
#include "Runtime/ParticleSystem/Modules/TrailModule.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleMatrixMath.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// The arrays and values the usual recording reads: one lifetime for every point, everyone
// recording, positions kept in their own space.
struct PlainTrailRecording
{
    uint64_t* starts;
    uint64_t* lasts;
    uint64_t* counts;
    ParticleTrailHistory::Point* points;
    uint64_t mask;
    const float* invStartLifetimes;
    const float* ages;
    const float* px;
    const float* py;
    const float* pz;
    float now;
    float minDistanceSquared;
    float pointLifetime;
};

// The usual recording of particles [first, count) in a loop that carries none of the general
// loop's other cases, so that its few values stay in registers; the same expiry, distance test
// and ring writes as the general loop.
// Returns where it stopped: count, or the first particle whose ring is full (the general loop
// grows the rings).
size_t RecordUsualTrailPoints(const PlainTrailRecording r, size_t first, size_t count)
{
    uint64_t* __restrict starts = r.starts;
    uint64_t* __restrict lasts = r.lasts;
    uint64_t* __restrict counts = r.counts;
    const uint64_t mask = r.mask;
    for (size_t i = first; i < count; ++i)
    {
        uint64_t tail = starts[i];
        const uint64_t head = lasts[i];
        uint64_t held = counts[i];
        ParticleTrailHistory::Point* ring = r.points + i * (mask + 1);
        if (held > 0)
        {
            const float pointLifetime = r.pointLifetime / r.invStartLifetimes[i];
            while (held > 0 && r.now > ring[tail].w + pointLifetime)
            {
                tail = (tail + 1) & mask;
                --held;
            }
        }
        starts[i] = tail;
        counts[i] = held;
        if (r.ages[i] >= 100.0f)
            continue;
        const float x = r.px[i], y = r.py[i], z = r.pz[i];
        if (held > 0)
        {
            const ParticleTrailHistory::Point& newest = ring[head];
            const float dx = x - newest.x, dy = y - newest.y, dz = z - newest.z;
            if (!(dx * dx + dy * dy + dz * dz > r.minDistanceSquared))
                continue;
        }
        if (held == mask + 1)
            return i;
        const uint64_t next = (head + 1) & mask;
        ring[next] = ParticleTrailHistory::Point{x, y, z, r.now};
        lasts[i] = next;
        counts[i] = held + 1;
    }
    return count;
}
} // namespace

void TrailModule::PostUpdate(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p,
    size_t first, const float dt[4], int32_t ownerInstanceID)
{
    ParticleTrailHistory& history = p.trailHistory;
    if (m_ResetTrails)
    {
        history.ResetAll();
        m_ResetTrails = false;
    }
    // The geometry reads the clock from other threads: it is stored sequentially consistent.
    const float now = m_TrailTime.load(std::memory_order_seq_cst) + dt[0];
    m_TrailTime.store(now, std::memory_order_seq_cst);
    if (!p.hasTrailHistory || history.capacityPerParticle == 0)
        return;
    // The recording wraps ring indices by mask: a ring laid out at another size is brought up to
    // the next power of two (its points kept).
    if ((history.capacityPerParticle & (history.capacityPerParticle - 1)) != 0)
    {
        uint64_t ring = 4;
        while (ring < history.capacityPerParticle)
            ring *= 2;
        if (!history.Resize(static_cast<size_t>(history.rows), static_cast<int64_t>(ring)))
            return;
    }

    const float d2 = minVertexDistance * minVertexDistance;
    const bool toWorld = worldSpace && settings.moveWithTransform != 1;
    const ParticleFloatArray* sizes = p.hasSize ? p.size : p.startSize;
    const size_t count = std::min<size_t>(p.GetParticleCount(), static_cast<size_t>(history.rows));
    // A constant lifetime needs no per-particle value, and a share of 1 or more takes everyone.
    const bool constantLifetime = lifetime.minMaxState == kMinMaxCurveConstant;
    const bool everyone = ratio >= 1.0f;
    bool capped = false;
    // The ring indices live in locals while a particle is handled: stores through the history's
    // own 64-bit arrays would otherwise make every read of them, and of the ring size, a reload.
    uint64_t* starts = history.start.data();
    uint64_t* lasts = history.last.data();
    uint64_t* counts = history.count.data();
    ParticleTrailHistory::Point* points = history.points;
    uint64_t mask = history.capacityPerParticle - 1;
    const uint32_t* seeds = p.randomSeed.data();
    const float* ages = p.agePercent.data();
    const float* invStartLifetimes = p.invStartLifetime.data();
    const float* px = p.position[0].data();
    const float* py = p.position[1].data();
    const float* pz = p.position[2].data();
    const float constantPointLifetime = lifetime.scalar;
    size_t i = first;
    if (constantLifetime && !sizeAffectsLifetime && everyone && !toWorld)
        i = RecordUsualTrailPoints(PlainTrailRecording{starts, lasts, counts, points, mask, invStartLifetimes, ages, px, py, pz, now, d2,
                                       constantPointLifetime},
            first, count);
    for (; i < count; ++i)
    {
        const uint32_t seed = seeds[i];
        // Rings hold a power of two of points (4 doubled up to the cap), so indices wrap by mask.
        uint64_t tail = starts[i];
        uint64_t head = lasts[i];
        uint64_t held = counts[i];
        if (held > 0)
        {
            float v = constantLifetime ? constantPointLifetime : lifetime.Evaluate(ages[i] * 0.01f, GenerateParticleRandom(seed, kLifetimeSeedOffset));
            if (sizeAffectsLifetime)
            {
                float size = sizes[0][i];
                if (p.has3DSize)
                    size = std::max(size, std::max(sizes[1][i], sizes[2][i]));
                v *= size;
            }
            const float pointLifetime = v / invStartLifetimes[i];
            const ParticleTrailHistory::Point* ring = points + i * (mask + 1);
            while (held > 0 && now > ring[tail].w + pointLifetime)
            {
                tail = (tail + 1) & mask;
                --held;
            }
            starts[i] = tail;
            counts[i] = held;
        }
        if (ratio == 0.0f || (!everyone && GenerateParticleRandom(seed, kRatioSeedOffset) > ratio) || ages[i] >= 100.0f)
            continue;
        Vector3f q(px[i], py[i], pz[i]);
        if (toWorld)
            q = ParticleMultiplyPoint(state.localToWorld, q);
        if (held > 0)
        {
            const ParticleTrailHistory::Point& newest = points[i * (mask + 1) + head];
            const float dx = q.x - newest.x, dy = q.y - newest.y, dz = q.z - newest.z;
            if (!(dx * dx + dy * dy + dz * dz > d2))
                continue;
        }
        if (held == mask + 1)
        {
            // A full ring doubles every particle's ring (kept oldest first) up to the cap; at the
            // cap, or when the memory is refused, it overwrites its oldest point.
            const uint64_t grown = (mask + 1) * 2;
            if (grown > kMaxTrailPointsPerParticle || !history.Resize(static_cast<size_t>(history.rows), static_cast<int64_t>(grown)))
            {
                capped = true;
                tail = (tail + 1) & mask;
                --held;
            }
            else
            {
                // The resize laid every ring out again: take its arrays and this ring's indices anew.
                starts = history.start.data();
                lasts = history.last.data();
                counts = history.count.data();
                points = history.points;
                tail = starts[i];
                head = lasts[i];
                held = counts[i];
            }
            mask = history.capacityPerParticle - 1;
        }
        head = (head + 1) & mask;
        points[i * (mask + 1) + head] = ParticleTrailHistory::Point{q.x, q.y, q.z, now};
        ++held;
        starts[i] = tail;
        lasts[i] = head;
        counts[i] = held;
    }
    if (capped && !m_ReportedPointCap)
    {
        m_ReportedPointCap = true;
        WarningStringObject(Format("A particle trail reached %u points; its oldest points are overwritten from now on.",
                                static_cast<unsigned>(kMaxTrailPointsPerParticle)),
            ownerInstanceID);
    }
}

// ---- bindings ------------------------------------------------------------------------------------

const char* const TrailModulePropertyBindings::kNames[kRowCount] = {
    "TrailModule.enabled",
    "TrailModule.ratio",
    "TrailModule.lifetime.scalar",
    "TrailModule.lifetime.minScalar",
    "TrailModule.minVertexDistance",
    "TrailModule.dieWithParticles",
    "TrailModule.sizeAffectsWidth",
    "TrailModule.sizeAffectsLifetime",
    "TrailModule.inheritParticleColor",
    "TrailModule.colorOverLifetime.minColor.r",
    "TrailModule.colorOverLifetime.minColor.g",
    "TrailModule.colorOverLifetime.minColor.b",
    "TrailModule.colorOverLifetime.minColor.a",
    "TrailModule.colorOverLifetime.maxColor.r",
    "TrailModule.colorOverLifetime.maxColor.g",
    "TrailModule.colorOverLifetime.maxColor.b",
    "TrailModule.colorOverLifetime.maxColor.a",
    "TrailModule.widthOverTrail.scalar",
    "TrailModule.widthOverTrail.minScalar",
    "TrailModule.colorOverTrail.minColor.r",
    "TrailModule.colorOverTrail.minColor.g",
    "TrailModule.colorOverTrail.minColor.b",
    "TrailModule.colorOverTrail.minColor.a",
    "TrailModule.colorOverTrail.maxColor.r",
    "TrailModule.colorOverTrail.maxColor.g",
    "TrailModule.colorOverTrail.maxColor.b",
    "TrailModule.colorOverTrail.maxColor.a",
};

namespace
{
bool* TrailBoolRow(TrailModule& m, int32_t index)
{
    switch (index)
    {
        case 0:
            return &m.enabled;
        case 5:
            return &m.dieWithParticles;
        case 6:
            return &m.sizeAffectsWidth;
        case 7:
            return &m.sizeAffectsLifetime;
        case 8:
            return &m.inheritParticleColor;
        default:
            return nullptr;
    }
}

// The float of a non-bool row.
float* TrailFloatRow(TrailModule& m, int32_t index)
{
    auto channel = [](ColorRGBAf& c, int k) { return k == 0 ? &c.r : (k == 1 ? &c.g : (k == 2 ? &c.b : &c.a)); };
    switch (index)
    {
        case 1:
            return &m.ratio;
        case 2:
            return &m.lifetime.scalar;
        case 3:
            return &m.lifetime.minScalar;
        case 4:
            return &m.minVertexDistance;
        case 17:
            return &m.widthOverTrail.scalar;
        case 18:
            return &m.widthOverTrail.minScalar;
        default:
            break;
    }
    if (index >= 9 && index <= 16)
        return channel(index < 13 ? m.colorOverLifetime.minColor : m.colorOverLifetime.maxColor, (index - 9) % 4);
    if (index >= 19 && index <= 26)
        return channel(index < 23 ? m.colorOverTrail.minColor : m.colorOverTrail.maxColor, (index - 19) % 4);
    return nullptr;
}
} // namespace

void TrailModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, (i == 0 || (i >= 5 && i <= 8)) ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float TrailModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    TrailModule& m = const_cast<ParticleSystem&>(system).GetModules().trail;
    if (const bool* flag = TrailBoolRow(m, index))
        return *flag ? 1.0f : 0.0f;
    const float* value = TrailFloatRow(m, index);
    return value != nullptr ? *value : 0.0f;
}

void TrailModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    SyncParticleSystemForSet(system);
    TrailModule& m = system.GetModules().trail;
    if (bool* flag = TrailBoolRow(m, index))
    {
        *flag = ParticleBindingBoolValue(value);
        return;
    }
    float* target = TrailFloatRow(m, index);
    if (target == nullptr)
        return;
    *target = value;
    switch (index)
    {
        case 1:
            m.ratio = ClampParticleValue(m.ratio, 0.0f, 1.0f);
            break;
        case 2:
        case 3:
            ValidateMinMaxCurveUnit(m.lifetime);
            break;
        case 4:
            m.minVertexDistance = ClampParticleValue(m.minVertexDistance, 0.0f, INFINITY);
            break;
        case 17:
        case 18:
            ValidateMinMaxCurveNonNegative(m.widthOverTrail);
            break;
        default: // colour channels are stored as they are
            break;
    }
}
