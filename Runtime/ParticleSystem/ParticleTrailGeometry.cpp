// Particle trail geometry: the trail batch's job. One job per renderer writes that system's trails
// as camera-facing triangle strips without indices (two vertices per point, every strip opened
// and closed by a repeated vertex so that consecutive strips join by degenerate triangles only)
// into its reserved range of the trail chunk, then drops its reference on the storage. Ribbons
// run through the particles ordered by age; per-particle trails through each particle's recorded
// points. Strips are built in camera space and written back in world space.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleRenderPreparation.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace ParticleTrailGeometryDetail
{
constexpr uint32_t kWidthRandomOffset = 0xFEDC345Bu;
constexpr uint32_t kColorRandomOffset = 0x6CF2AC20u;
constexpr uint32_t kLifetimeColorOffset = 0x591BC05Cu;
constexpr size_t kPlainStride = 24;
constexpr size_t kLitStride = 52;

struct V3
{
    float x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 ApplyMatrix(const Matrix4x4f& m, V3 p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
        m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

inline uint32_t Modulate(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t x = (a >> (8 * k)) & 0xFFu, y = (b >> (8 * k)) & 0xFFu;
        out |= ((x * (y + 1)) >> 8) << (8 * k);
    }
    return out;
}
inline uint32_t Bits(ColorRGBA32 c)
{
    uint32_t out;
    std::memcpy(&out, &c, 4);
    return out;
}

// The trail's curves that take the same value at every point (a single colour, a constant width)
// are evaluated once per job; a white colour modulates nothing.
struct TrailCurveValues
{
    bool lifetimeColourFixed;
    uint32_t lifetimeColour;
    bool trailColourFixed;
    uint32_t trailColour;
    bool widthFixed;
    float width;
};

inline bool GradientIsOneColour(const MinMaxGradient& g)
{
    const uint16_t mode = g.minMaxState;
    return mode != kMinMaxGradientGradient && mode != kMinMaxGradientTwoColors && mode != kMinMaxGradientTwoGradients &&
        mode != kMinMaxGradientRandomColor;
}

TrailCurveValues EvaluateFixedTrailCurves(const TrailModule& trail)
{
    TrailCurveValues out;
    out.lifetimeColourFixed = GradientIsOneColour(trail.colorOverLifetime);
    out.lifetimeColour = out.lifetimeColourFixed ? Bits(trail.colorOverLifetime.Evaluate(0.0f, 0.0f)) : 0u;
    out.trailColourFixed = GradientIsOneColour(trail.colorOverTrail);
    out.trailColour = out.trailColourFixed ? Bits(trail.colorOverTrail.Evaluate(0.0f, 0.0f)) : 0u;
    out.widthFixed = trail.widthOverTrail.minMaxState == kMinMaxCurveConstant;
    out.width = out.widthFixed ? trail.widthOverTrail.scalar : 0.0f;
    return out;
}

// a modulated by b; b white leaves a as it is (both orders of a white operand are exact).
inline uint32_t ModulateUnlessWhite(uint32_t a, uint32_t b)
{
    return b == 0xFFFFFFFFu ? a : (a == 0xFFFFFFFFu ? b : Modulate(a, b));
}

// One particle's trail attributes.
struct TrailParticleAttributes
{
    float widthRandom;
    float colourRandom;
    float width;
    uint32_t colour;
};

void EvaluateTrailParticleAttributes(TrailParticleAttributes& out, const ParticleSystemParticles& particles, size_t i, const TrailModule& trail,
    const TrailCurveValues& fixed, const uint32_t* colours, float uniformScale, bool meshMode)
{
    const uint32_t seed = particles.randomSeed[i];
    float factor = 1.0f;
    if (trail.sizeAffectsWidth)
    {
        const ParticleFloatArray* sizes = particles.hasSize ? particles.size : particles.startSize;
        factor = sizes[0][i];
        if (particles.has3DSize)
            factor = meshMode ? std::cbrt(sizes[0][i] * sizes[1][i] * sizes[2][i]) : std::sqrt(sizes[0][i] * sizes[1][i]);
    }
    out.width = factor * uniformScale;
    const uint32_t colour = trail.inheritParticleColor ? colours[i] : 0xFFFFFFFFu;
    if (fixed.lifetimeColourFixed)
        out.colour = ModulateUnlessWhite(colour, fixed.lifetimeColour);
    else
    {
        const float inverse = particles.invStartLifetime[i];
        const float t = inverse > 0.0f && std::isfinite(inverse) ? particles.agePercent[i] * 0.01f : 0.0f;
        out.colour = Modulate(colour, Bits(trail.colorOverLifetime.Evaluate(t, ParticleStreamRandom(seed, kLifetimeColorOffset))));
    }
    // Fixed curves read no random value.
    out.widthRandom = fixed.widthFixed ? 0.0f : ParticleStreamRandom(seed, kWidthRandomOffset);
    out.colourRandom = fixed.trailColourFixed ? 0.0f : ParticleStreamRandom(seed, kColorRandomOffset);
}

// The strip builder's record: camera-space points, segment lengths and per-segment sides.
struct Strip
{
    dynamic_array<V3> points{kMemTempAlloc};
    dynamic_array<float> lengths{kMemTempAlloc}; // lengths[k]: segment k-1..k, lengths[0] = 0
    dynamic_array<V3> sides{kMemTempAlloc};      // sides[k]: the unit side of segment k-1..k in x-y (k ≥ 1)
    float total = 0.0f;
};

void BuildStrip(Strip& strip, const Matrix4x4f& pointMatrix, const V3* world, size_t f)
{
    strip.points.resize_uninitialized(f);
    strip.lengths.resize_uninitialized(f);
    strip.sides.resize_uninitialized(f);
    for (size_t m = 0; m < f; ++m)
        strip.points[m] = ApplyMatrix(pointMatrix, world[m]);
    strip.total = 0.0f;
    strip.lengths[0] = 0.0f;
    V3 previous = {1.0f, 0.0f, 0.0f};
    for (size_t k = 1; k < f; ++k)
    {
        const V3 d = strip.points[k] - strip.points[k - 1];
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        strip.lengths[k] = length;
        strip.total += length;
        const float l2 = d.x * d.x + d.y * d.y;
        // A segment along the view has no side of its own: it keeps the one before.
        V3 side = previous;
        if (l2 > 1e-20f)
        {
            const float inv = 1.0f / std::sqrt(l2);
            side = V3{-d.y * inv, d.x * inv, 0.0f};
        }
        strip.sides[k] = side;
        previous = side;
    }
    strip.sides[0] = f > 1 ? strip.sides[1] : previous;
}

struct Writer
{
    uint8_t* cursor;
    uint8_t* end;
    bool lit;
    const Matrix4x4f* cameraToWorld;
    size_t written = 0;

    // Inlined: two calls a point, and a call each costs about what the vertex does.
    [[gnu::always_inline]] void Put(V3 cameraPoint, uint32_t colour, float u, float v, V3 side)
    {
        const size_t stride = lit ? kLitStride : kPlainStride;
        if (cursor + stride > end)
            return; // never past the reserve
        const Matrix4x4f& m = *cameraToWorld;
        const V3 p = ApplyMatrix(m, cameraPoint);
        uint8_t* at = cursor;
        std::memcpy(at, &p, 12);
        at += 12;
        if (lit)
        {
            const V3 normal = {m[8], m[9], m[10]};
            std::memcpy(at, &normal, 12);
            at += 12;
        }
        std::memcpy(at, &colour, 4);
        std::memcpy(at + 4, &u, 4);
        std::memcpy(at + 8, &v, 4);
        at += 12;
        if (lit)
        {
            const float tangent[4] = {m[0] * side.y - m[4] * side.x, m[1] * side.y - m[5] * side.x, m[2] * side.y - m[6] * side.x, 1.0f};
            std::memcpy(at, tangent, 16);
        }
        cursor += stride;
        ++written;
    }
};

// The f ≥ 2 points of a built strip; attributes(m) gives point m's particle attributes.
template<class Attributes>
void EmitStrip(Writer& out, const Strip& strip, size_t f, const TrailModule& trail, const TrailCurveValues& fixed, Attributes&& attributes)
{
    const size_t c = f - 1;
    const float inverseLength = strip.total > 0.0f ? 1.0f / strip.total : 0.0f;
    const float inverseSegments = 1.0f / static_cast<float>(c);
    float running = 0.0f;
    for (size_t m = 0; m < f; ++m)
    {
        running += strip.lengths[m];
        float t, u;
        switch (trail.textureMode)
        {
            case 1:
                t = running * inverseLength;
                u = t * strip.total;
                break;
            case 2:
                t = static_cast<float>(m) * inverseSegments;
                u = t;
                break;
            case 3:
                t = static_cast<float>(m) * inverseSegments;
                u = static_cast<float>(m);
                break;
            default:
                t = running * inverseLength;
                u = t;
                break;
        }
        const TrailParticleAttributes& a = attributes(m);
        const float tc = std::clamp(t, 0.0f, 1.0f);
        const float width = a.width * (fixed.widthFixed ? fixed.width : trail.widthOverTrail.Evaluate(tc, a.widthRandom));
        const uint32_t colour = fixed.trailColourFixed ? ModulateUnlessWhite(fixed.trailColour, a.colour)
                                                       : Modulate(Bits(trail.colorOverTrail.Evaluate(tc, a.colourRandom)), a.colour);
        const float h = width * 0.5f;
        const V3 p = strip.points[m];
        const V3 endSide = strip.sides[std::min(c, m + 1)];
        if (m == 0 || m == c)
        {
            const V3 A = p + endSide * h, B = p - endSide * h;
            out.Put(A, colour, u, 1.0f, endSide);
            if (m == 0)
                out.Put(A, colour, u, 1.0f, endSide);
            out.Put(B, colour, u, 0.0f, endSide);
            if (m == c)
                out.Put(B, colour, u, 0.0f, endSide);
            continue;
        }
        // Interior points sit on the bisector of their two segments' sides, lengthened so that
        // the strip keeps its width across the corner (at most twice, for sharp turns).
        // With b = s0 + s1 the unit bisector is b / |b| and its cosine to s0 is (b · s0) / |b|,
        // so the miter (b / |b|) × h / max(cosine, ½) is b × h / (b · s0) while the cosine is at
        // least ½ (4 (b · s0)² ≥ |b|²), and b × 2 h / |b| beyond: one division, and a square
        // root only at sharp turns.
        const V3 s0 = strip.sides[m], s1 = strip.sides[m + 1];
        const V3 b = s0 + s1;
        const float l2 = b.x * b.x + b.y * b.y;
        V3 miter;
        if (l2 > 1e-12f)
        {
            const float along = b.x * s0.x + b.y * s0.y;
            miter = along > 0.0f && 4.0f * along * along >= l2 ? b * (h / along) : b * (2.0f * h / std::sqrt(l2));
        }
        else
            miter = s0 * (h / std::max(s0.x * s0.x + s0.y * s0.y, 0.5f));
        out.Put(p + miter, colour, u, 1.0f, endSide);
        out.Put(p - miter, colour, u, 0.0f, endSide);
    }
}

struct RibbonSortEntry
{
    uint32_t index;
    uint64_t key;
};

// Puts the entries in falling key order (equal keys in no particular order). Particles mostly
// sit in storage by birth, so ages usually arrive ordered one way or the other: either costs one
// pass. Anything else takes a least-significant-digit radix sort over the key bytes that differ
// between entries (one byte pass each; a plain ribbon's keys have four).
void SortRibbonEntries(dynamic_array<RibbonSortEntry>& entries)
{
    const size_t c = entries.size();
    if (c < 2)
        return;
    RibbonSortEntry* e = entries.data();
    bool falling = true, rising = true;
    for (size_t i = 1; i < c && (falling || rising); ++i)
    {
        falling &= e[i - 1].key >= e[i].key;
        rising &= e[i - 1].key <= e[i].key;
    }
    if (falling)
        return;
    if (rising)
    {
        std::reverse(e, e + c);
        return;
    }
    // Rising order of the complemented key is falling order of the key.
    uint32_t histogram[8][256] = {};
    for (size_t i = 0; i < c; ++i)
    {
        const uint64_t k = ~e[i].key;
        for (int d = 0; d < 8; ++d)
            ++histogram[d][(k >> (8 * d)) & 0xFFu];
    }
    dynamic_array<RibbonSortEntry> spare(kMemTempAlloc);
    spare.resize_uninitialized(c);
    RibbonSortEntry* from = e;
    RibbonSortEntry* to = spare.data();
    for (int d = 0; d < 8; ++d)
    {
        uint32_t* counts = histogram[d];
        // A byte that every entry shares orders nothing.
        if (counts[(~from[0].key >> (8 * d)) & 0xFFu] == c)
            continue;
        uint32_t offset = 0;
        for (int b = 0; b < 256; ++b)
        {
            const uint32_t n = counts[b];
            counts[b] = offset;
            offset += n;
        }
        for (size_t i = 0; i < c; ++i)
            to[counts[(~from[i].key >> (8 * d)) & 0xFFu]++] = from[i];
        std::swap(from, to);
    }
    if (from != e)
        std::memcpy(e, from, c * sizeof(RibbonSortEntry));
}

void BuildRibbons(Writer& out, const ParticleTrailJobData& job, const ParticleSystemParticles& particles, const TrailModule& trail,
    const TrailCurveValues& fixed, const uint32_t* colours, float uniformScale)
{
    const size_t c = particles.GetParticleCount();
    const bool split = trail.splitSubEmitterRibbons && particles.hasRibbonGroup;
    dynamic_array<RibbonSortEntry> entries(kMemTempAlloc);
    entries.resize_uninitialized(c);
    for (size_t i = 0; i < c; ++i)
    {
        const float age = particles.agePercent[i] / particles.invStartLifetime[i];
        uint32_t bits;
        std::memcpy(&bits, &age, 4);
        const uint64_t group = split ? particles.ribbonGroup[i] : 0u;
        entries[i] = RibbonSortEntry{static_cast<uint32_t>(i), (group << 32) | bits};
    }
    // Groups with higher ids first, the oldest particle of a group first (ties in no particular order).
    SortRibbonEntries(entries);

    const size_t ribbons = trail.ribbonCount > 0 ? static_cast<size_t>(trail.ribbonCount) : 1u;
    // Room for the longest run (every ribbons-th entry) up front: the points are written in place.
    const size_t longest = (c + ribbons - 1) / ribbons;
    dynamic_array<V3> world(kMemTempAlloc);
    dynamic_array<TrailParticleAttributes> attributes(kMemTempAlloc);
    world.resize_uninitialized(longest);
    attributes.resize_uninitialized(longest);
    Strip strip;
    for (size_t n = 0; n < ribbons && n < c; ++n)
    {
        size_t j = n;
        while (j < c)
        {
            size_t f = 0;
            size_t next = j;
            uint64_t group = entries[j].key >> 32;
            for (; next < c; next += ribbons, ++f)
            {
                if (split && (entries[next].key >> 32) != group)
                    break;
                const size_t i = entries[next].index;
                world[f] = V3{particles.position[0][i], particles.position[1][i], particles.position[2][i]};
                EvaluateTrailParticleAttributes(attributes[f], particles, i, trail, fixed, colours, uniformScale, job.meshMode);
            }
            if (f == 1)
            {
                // A single point has no area: four degenerate vertices at the camera keep the count.
                for (int k = 0; k < 4; ++k)
                    out.Put(V3{0.0f, 0.0f, 0.0f}, 0xFFFFFFFFu, 0.0f, 0.0f, V3{1.0f, 0.0f, 0.0f});
            }
            else if (f >= 2)
            {
                BuildStrip(strip, job.pointMatrix, world.data(), f);
                EmitStrip(out, strip, f, trail, fixed, [&](size_t m) -> const TrailParticleAttributes& { return attributes[m]; });
            }
            // A run that stopped at a group change goes on from there; otherwise the ribbon is done.
            if (next < c && split && (entries[next].key >> 32) != group)
                j = next;
            else
                break;
        }
    }
}

void BuildPerParticleTrails(Writer& out, const ParticleTrailJobData& job, const ParticleSystemParticles& particles, const TrailModule& trail,
    const TrailCurveValues& fixed, const uint32_t* colours, float uniformScale)
{
    if (!particles.hasTrailHistory)
        return;
    const ParticleTrailHistory& history = particles.trailHistory;
    const size_t c = particles.GetParticleCount();
    dynamic_array<V3> world(kMemTempAlloc);
    world.resize_uninitialized(static_cast<size_t>(history.capacityPerParticle) + 1);
    Strip strip;
    for (size_t i = 0; i < c && i < history.count.size(); ++i)
    {
        const uint64_t q = std::min<uint64_t>(history.count[i], history.capacityPerParticle);
        if (q == 0)
            continue;
        // Slot 0 is the head; slots 1 … q the recorded points, newest first.
        for (uint64_t m = 1; m <= q; ++m)
        {
            const ParticleTrailHistory::Point& p = history.GetPoint(i, q - m);
            world[m] = V3{p.x, p.y, p.z};
        }
        V3 head = {particles.position[0][i], particles.position[1][i], particles.position[2][i]};
        if (job.headTransform)
            head = particles.agePercent[i] > 100.0f ? world[1] : ApplyMatrix(job.localToWorld, head);
        world[0] = head;
        TrailParticleAttributes a;
        EvaluateTrailParticleAttributes(a, particles, i, trail, fixed, colours, uniformScale, job.meshMode);
        const size_t f = static_cast<size_t>(q) + 1;
        BuildStrip(strip, job.pointMatrix, world.data(), f);
        EmitStrip(out, strip, f, trail, fixed, [&](size_t) -> const TrailParticleAttributes& { return a; });
    }
}
} // namespace ParticleTrailGeometryDetail

using namespace ParticleTrailGeometryDetail;

void ParticleTrailGeometryJob(void* userData, unsigned jobIndex)
{
    ParticleTrailJobBatch& batch = *static_cast<ParticleTrailJobBatch*>(userData);
    DynamicVBOJobRecord& e = batch.records[jobIndex];
    ParticleTrailJobData& r = batch.data[jobIndex];
    if (e.vertexWritePointer != nullptr && r.particles != nullptr && r.modules != nullptr)
    {
        const ParticleSystemParticles& particles = *r.particles;
        const TrailModule& trail = r.modules->trail;
        const float sx = r.emitterScale.x, sy = r.emitterScale.y, sz = r.emitterScale.z;
        const float uniformScale = std::pow(std::fabs(sx * sy * sz), 0.33333334f);
        const size_t count = particles.GetParticleCount();
        dynamic_array<uint32_t> colours(kMemTempAlloc);
        colours.resize_uninitialized(((count + 3) & ~size_t(3)) + 4);
        ParticleSystem::ComputeParticleColors(*r.modules, colours.data(), particles);

        uint8_t* begin = static_cast<uint8_t*>(e.vertexWritePointer);
        Writer out{begin, begin + size_t(e.vertexCount) * e.vertexStride, e.vertexStride == kLitStride, &r.cameraToWorld};
        const TrailCurveValues fixed = EvaluateFixedTrailCurves(trail);
        if (trail.mode == TrailModule::kModeRibbon)
            BuildRibbons(out, r, particles, trail, fixed, colours.data(), uniformScale);
        else
            BuildPerParticleTrails(out, r, particles, trail, fixed, colours.data(), uniformScale);
        // Split ribbons reserve an upper bound: the rest of the range draws nothing.
        if (out.cursor < out.end)
            std::memset(out.cursor, 0, static_cast<size_t>(out.end - out.cursor));
#ifndef NDEBUG
        if (!(trail.mode == TrailModule::kModeRibbon && trail.splitSubEmitterRibbons))
            AssertMsg(out.written == e.vertexCount, "particle trails wrote a vertex count other than their reserve");
#endif
    }
    if (r.particles != nullptr)
    {
        ParticleSystem::ReleaseParticleData(r.particles, r.modules, r.label);
        r.particles = nullptr;
        r.modules = nullptr;
    }
}
