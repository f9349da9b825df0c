// Particle trail geometry: the trail batch's job. One job per renderer writes that system's trails
// as camera-facing triangle strips without indices (two vertices per point, every strip opened
// and closed by a repeated vertex so that consecutive strips join by degenerate triangles only)
// into its reserved range of the trail chunk, then drops its reference on the storage. Ribbons
// run through the particles ordered by age; per-particle trails through each particle's recorded
// points. Strips are built in camera space and written back in world space.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleRenderPreparation.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/BoundedRangeWriter.h"

#if defined(__SSE2__) || defined(_M_X64)
#define ONDREL_TRAILS_SSE2 1
#include <emmintrin.h>
#endif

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

[[gnu::always_inline]] inline void EvaluateTrailParticleAttributes(TrailParticleAttributes& out, const ParticleSystemParticles& particles, size_t i, const TrailModule& trail,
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

// The plain 24-byte layout's writer: strips are built four points at a time in their own arrays
// and their vertices written through a bounded range writer. Every value is computed with the same
// operations in the same order as the general path above, so both give the same bytes.
struct PlainStripScratch
{
    dynamic_array<float> storage{kMemTempAlloc};
    float* x = nullptr; // camera-space points
    float* y = nullptr;
    float* z = nullptr;
    float* run = nullptr; // running length up to each point
    float* sx = nullptr;  // sx[k], sy[k]: the unit side of segment k-1..k (k ≥ 1); [0] = [1]
    float* sy = nullptr;

    // Room for strips of up to `points` points, with the lanes a block of four reads past the end.
    void Reserve(size_t points)
    {
        const size_t lane = (points + 8) & ~size_t(3);
        storage.resize_uninitialized(6 * lane);
        float* at = storage.data();
        x = at, y = at + lane, z = at + 2 * lane, run = at + 3 * lane, sx = at + 4 * lane, sy = at + 5 * lane;
    }
};

struct PlainWriter
{
    BoundedRangeWriter stream;
    size_t room; // vertices the reserve still takes
    const Matrix4x4f* cameraToWorld;
    size_t written = 0;

    PlainWriter(uint8_t* begin, size_t vertices, const Matrix4x4f* m) : stream(begin, vertices * kPlainStride), room(vertices), cameraToWorld(m) {}

    // One vertex at a camera-space point: the general path's Put.
    [[gnu::always_inline]] void Put(uint8_t* at, V3 cameraPoint, uint32_t colour, float u, float v) const
    {
        const V3 p = ApplyMatrix(*cameraToWorld, cameraPoint);
        std::memcpy(at, &p, 12);
        std::memcpy(at + 12, &colour, 4);
        std::memcpy(at + 16, &u, 4);
        std::memcpy(at + 20, &v, 4);
    }
    void Degenerate()
    {
        uint8_t* at = stream.Reserve(4 * kPlainStride);
        for (int k = 0; k < 4; ++k)
            Put(at + k * kPlainStride, V3{0.0f, 0.0f, 0.0f}, 0xFFFFFFFFu, 0.0f, 0.0f);
        stream.Commit(4 * kPlainStride);
        room -= 4, written += 4;
    }
};

#if defined(ONDREL_TRAILS_SSE2)
// Camera-space points, running lengths and sides of the f ≥ 2 points position(m) gives.
template<class Position>
float BuildPlainStrip(PlainStripScratch& s, const Matrix4x4f& m, size_t f, Position&& position)
{
    const __m128 m0 = _mm_set1_ps(m[0]), m1 = _mm_set1_ps(m[1]), m2 = _mm_set1_ps(m[2]);
    const __m128 m4 = _mm_set1_ps(m[4]), m5 = _mm_set1_ps(m[5]), m6 = _mm_set1_ps(m[6]);
    const __m128 m8 = _mm_set1_ps(m[8]), m9 = _mm_set1_ps(m[9]), m10 = _mm_set1_ps(m[10]);
    const __m128 m12 = _mm_set1_ps(m[12]), m13 = _mm_set1_ps(m[13]), m14 = _mm_set1_ps(m[14]);
    // Lanes past the last point repeat it, so that every lane a block reads is defined.
    const size_t padded = (f + 7) & ~size_t(3);
    for (size_t k = 0; k < padded; k += 4)
    {
        V3 w[4];
        for (size_t q = 0; q < 4; ++q)
            w[q] = position(std::min(k + q, f - 1));
        const __m128 wx = _mm_setr_ps(w[0].x, w[1].x, w[2].x, w[3].x);
        const __m128 wy = _mm_setr_ps(w[0].y, w[1].y, w[2].y, w[3].y);
        const __m128 wz = _mm_setr_ps(w[0].z, w[1].z, w[2].z, w[3].z);
        _mm_storeu_ps(s.x + k, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, wx), _mm_mul_ps(m4, wy)), _mm_mul_ps(m8, wz)), m12));
        _mm_storeu_ps(s.y + k, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m1, wx), _mm_mul_ps(m5, wy)), _mm_mul_ps(m9, wz)), m13));
        _mm_storeu_ps(s.z + k, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m2, wx), _mm_mul_ps(m6, wy)), _mm_mul_ps(m10, wz)), m14));
    }
    float total = 0.0f;
    s.run[0] = 0.0f;
    const __m128 one = _mm_set1_ps(1.0f), tiny = _mm_set1_ps(1e-20f);
    for (size_t k = 1; k < f; k += 4)
    {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(s.x + k), _mm_loadu_ps(s.x + k - 1));
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(s.y + k), _mm_loadu_ps(s.y + k - 1));
        const __m128 dz = _mm_sub_ps(_mm_loadu_ps(s.z + k), _mm_loadu_ps(s.z + k - 1));
        const __m128 l2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        alignas(16) float length[4];
        _mm_store_ps(length, _mm_sqrt_ps(_mm_add_ps(l2, _mm_mul_ps(dz, dz))));
        const __m128 inv = _mm_div_ps(one, _mm_sqrt_ps(l2));
        const __m128 negative = _mm_set1_ps(-0.0f);
        _mm_storeu_ps(s.sx + k, _mm_mul_ps(_mm_xor_ps(dy, negative), inv));
        _mm_storeu_ps(s.sy + k, _mm_mul_ps(dx, inv));
        const size_t lanes = std::min<size_t>(4, f - k);
        for (size_t q = 0; q < lanes; ++q)
        {
            total += length[q];
            s.run[k + q] = total;
        }
        // A segment along the view has no side of its own: it keeps the one before.
        const int own = _mm_movemask_ps(_mm_cmpgt_ps(l2, tiny));
        if ((own | (~0 << lanes)) != ~0)
            for (size_t q = 0; q < lanes; ++q)
                if (!(own & (1 << q)))
                {
                    s.sx[k + q] = k + q > 1 ? s.sx[k + q - 1] : 1.0f;
                    s.sy[k + q] = k + q > 1 ? s.sy[k + q - 1] : 0.0f;
                }
    }
    s.sx[0] = s.sx[1], s.sy[0] = s.sy[1];
    // The side and length past the last segment repeat it (read by the last block's lanes only).
    for (size_t k = f; k < ((f + 7) & ~size_t(3)); ++k)
        s.sx[k] = s.sx[f - 1], s.sy[k] = s.sy[f - 1], s.run[k] = total;
    return total;
}

// The general path's EmitStrip for a plain strip built by BuildPlainStrip.
template<class Attributes>
void EmitPlainStrip(PlainWriter& out, const PlainStripScratch& s, float total, size_t f, const TrailModule& trail, const TrailCurveValues& fixed,
    Attributes&& attributes)
{
    const size_t c = f - 1;
    const float inverseLength = total > 0.0f ? 1.0f / total : 0.0f;
    const float inverseSegments = 1.0f / static_cast<float>(c);
    const int mode = trail.textureMode;
    const bool fixedPoints = fixed.widthFixed && fixed.trailColourFixed;
    // Point m's u, and its half width and colour from its attributes and t.
    auto point = [&](size_t m, float& u, float& h, uint32_t& colour) {
        float t;
        switch (mode)
        {
            case 1:
                t = s.run[m] * inverseLength;
                u = t * total;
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
                t = s.run[m] * inverseLength;
                u = t;
                break;
        }
        const TrailParticleAttributes& a = attributes(m);
        const float tc = std::clamp(t, 0.0f, 1.0f);
        const float width = a.width * (fixed.widthFixed ? fixed.width : trail.widthOverTrail.Evaluate(tc, a.widthRandom));
        colour = fixed.trailColourFixed ? ModulateUnlessWhite(fixed.trailColour, a.colour)
                                        : Modulate(Bits(trail.colorOverTrail.Evaluate(tc, a.colourRandom)), a.colour);
        h = width * 0.5f;
    };
    // The two end points: three vertices each.
    auto end = [&](size_t m) {
        float u, h;
        uint32_t colour;
        point(m, u, h, colour);
        const size_t e = std::min(c, m + 1);
        const V3 p = {s.x[m], s.y[m], s.z[m]};
        const V3 side = {s.sx[e], s.sy[e], 0.0f};
        const V3 A = p + side * h, B = p - side * h;
        uint8_t* at = out.stream.Reserve(3 * kPlainStride);
        out.Put(at, A, colour, u, 1.0f);
        out.Put(at + kPlainStride, m == 0 ? A : B, colour, u, m == 0 ? 1.0f : 0.0f);
        out.Put(at + 2 * kPlainStride, B, colour, u, 0.0f);
        out.stream.Commit(3 * kPlainStride);
    };
    end(0);

    const Matrix4x4f& w = *out.cameraToWorld;
    const __m128 w0 = _mm_set1_ps(w[0]), w1 = _mm_set1_ps(w[1]), w2 = _mm_set1_ps(w[2]);
    const __m128 w4 = _mm_set1_ps(w[4]), w5 = _mm_set1_ps(w[5]), w6 = _mm_set1_ps(w[6]);
    const __m128 w8 = _mm_set1_ps(w[8]), w9 = _mm_set1_ps(w[9]), w10 = _mm_set1_ps(w[10]);
    const __m128 w12 = _mm_set1_ps(w[12]), w13 = _mm_set1_ps(w[13]), w14 = _mm_set1_ps(w[14]);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), four = _mm_set1_ps(4.0f);
    const __m128 half = _mm_set1_ps(0.5f), tiny = _mm_set1_ps(1e-12f);
    // Interior points four at a time (lanes past the last interior point are computed, not written).
    for (size_t m = 1; m < c; m += 4)
    {
        const size_t lanes = std::min<size_t>(4, c - m);
        alignas(16) float hs[4] = {0.0f, 0.0f, 0.0f, 0.0f}, us[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        alignas(16) uint32_t colours[4] = {0u, 0u, 0u, 0u};
        __m128 u;
        if (fixedPoints)
        {
            // Width and colour do not depend on t: only the particle's attributes, and u by lanes.
            for (size_t q = 0; q < lanes; ++q)
            {
                const TrailParticleAttributes& a = attributes(m + q);
                hs[q] = a.width * fixed.width * 0.5f;
                colours[q] = ModulateUnlessWhite(fixed.trailColour, a.colour);
            }
            const __m128 index = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(static_cast<int>(m)), _mm_setr_epi32(0, 1, 2, 3)));
            switch (mode)
            {
                case 1:
                    u = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(s.run + m), _mm_set1_ps(inverseLength)), _mm_set1_ps(total));
                    break;
                case 2:
                    u = _mm_mul_ps(index, _mm_set1_ps(inverseSegments));
                    break;
                case 3:
                    u = index;
                    break;
                default:
                    u = _mm_mul_ps(_mm_loadu_ps(s.run + m), _mm_set1_ps(inverseLength));
                    break;
            }
        }
        else
        {
            for (size_t q = 0; q < lanes; ++q)
                point(m + q, us[q], hs[q], colours[q]);
            u = _mm_load_ps(us);
        }
        const __m128 h = _mm_load_ps(hs);
        const __m128 s0x = _mm_loadu_ps(s.sx + m), s0y = _mm_loadu_ps(s.sy + m);
        const __m128 s1x = _mm_loadu_ps(s.sx + m + 1), s1y = _mm_loadu_ps(s.sy + m + 1);
        // The capped miter of the general path, its three cases chosen per lane.
        const __m128 bx = _mm_add_ps(s0x, s1x), by = _mm_add_ps(s0y, s1y), bz = _mm_add_ps(zero, zero);
        const __m128 l2 = _mm_add_ps(_mm_mul_ps(bx, bx), _mm_mul_ps(by, by));
        const __m128 along = _mm_add_ps(_mm_mul_ps(bx, s0x), _mm_mul_ps(by, s0y));
        const __m128 turned = _mm_cmpgt_ps(l2, tiny);
        const __m128 gentle = _mm_and_ps(_mm_cmpgt_ps(along, zero), _mm_cmpge_ps(_mm_mul_ps(_mm_mul_ps(four, along), along), l2));
        const __m128 scaleGentle = _mm_div_ps(h, along);
        const __m128 scaleSharp = _mm_div_ps(_mm_mul_ps(two, h), _mm_sqrt_ps(l2));
        __m128 q = _mm_or_ps(_mm_and_ps(gentle, scaleGentle), _mm_andnot_ps(gentle, scaleSharp));
        __m128 mx = _mm_mul_ps(bx, q), my = _mm_mul_ps(by, q), mz = _mm_mul_ps(bz, q);
        if (_mm_movemask_ps(turned) != 0xF)
        {
            // A full reversal keeps the first segment's side.
            const __m128 reversal = _mm_div_ps(h, _mm_max_ps(half, _mm_add_ps(_mm_mul_ps(s0x, s0x), _mm_mul_ps(s0y, s0y))));
            const __m128 zeroSide = _mm_add_ps(zero, zero);
            mx = _mm_or_ps(_mm_and_ps(turned, mx), _mm_andnot_ps(turned, _mm_mul_ps(s0x, reversal)));
            my = _mm_or_ps(_mm_and_ps(turned, my), _mm_andnot_ps(turned, _mm_mul_ps(s0y, reversal)));
            mz = _mm_or_ps(_mm_and_ps(turned, mz), _mm_andnot_ps(turned, _mm_mul_ps(zeroSide, reversal)));
        }
        const __m128 px = _mm_loadu_ps(s.x + m), py = _mm_loadu_ps(s.y + m), pz = _mm_loadu_ps(s.z + m);
        const __m128 colour = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(colours)));
        uint8_t* at = out.stream.Reserve(4 * 2 * kPlainStride);
        for (int side = 0; side < 2; ++side)
        {
            // A = p + miter (v = 1) first, then B = p − miter (v = 0).
            const __m128 ax = side == 0 ? _mm_add_ps(px, mx) : _mm_sub_ps(px, mx);
            const __m128 ay = side == 0 ? _mm_add_ps(py, my) : _mm_sub_ps(py, my);
            const __m128 az = side == 0 ? _mm_add_ps(pz, mz) : _mm_sub_ps(pz, mz);
            __m128 X = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, ax), _mm_mul_ps(w4, ay)), _mm_mul_ps(w8, az)), w12);
            __m128 Y = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(w1, ax), _mm_mul_ps(w5, ay)), _mm_mul_ps(w9, az)), w13);
            __m128 Z = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(w2, ax), _mm_mul_ps(w6, ay)), _mm_mul_ps(w10, az)), w14);
            __m128 C = colour;
            _MM_TRANSPOSE4_PS(X, Y, Z, C);
            const __m128 v = side == 0 ? one : zero;
            const __m128 uvLow = _mm_unpacklo_ps(u, v), uvHigh = _mm_unpackhi_ps(u, v);
            uint8_t* vertex = at + side * kPlainStride;
            _mm_storeu_ps(reinterpret_cast<float*>(vertex), X);
            _mm_storel_pi(reinterpret_cast<__m64*>(vertex + 16), uvLow);
            _mm_storeu_ps(reinterpret_cast<float*>(vertex + 48), Y);
            _mm_storeh_pi(reinterpret_cast<__m64*>(vertex + 64), uvLow);
            _mm_storeu_ps(reinterpret_cast<float*>(vertex + 96), Z);
            _mm_storel_pi(reinterpret_cast<__m64*>(vertex + 112), uvHigh);
            _mm_storeu_ps(reinterpret_cast<float*>(vertex + 144), C);
            _mm_storeh_pi(reinterpret_cast<__m64*>(vertex + 160), uvHigh);
        }
        out.stream.Commit(lanes * 2 * kPlainStride);
    }
    end(c);
    out.room -= 2 * f + 2, out.written += 2 * f + 2;
}
#endif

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

void BuildRibbons(Writer& out, PlainWriter* plain, const ParticleTrailJobData& job, const ParticleSystemParticles& particles,
    const TrailModule& trail, const TrailCurveValues& fixed, const uint32_t* colours, float uniformScale)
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
#if defined(ONDREL_TRAILS_SSE2)
    if (plain != nullptr)
    {
        PlainStripScratch scratch;
        scratch.Reserve(longest);
        const RibbonSortEntry* sorted = entries.data();
        for (size_t n = 0; n < ribbons && n < c; ++n)
        {
            size_t j = n;
            while (j < c)
            {
                const uint64_t group = sorted[j].key >> 32;
                size_t f = 0, next = j;
                if (split)
                    for (; next < c && (sorted[next].key >> 32) == group; next += ribbons)
                        ++f;
                else
                    f = (c - j + ribbons - 1) / ribbons, next = c;
                const size_t first = j;
                const size_t needed = f == 1 ? 4 : 2 * f + 2;
                if (needed > plain->room)
                    plain->room = 0; // never past the reserve: this run and the rest are dropped
                else if (f == 1)
                    plain->Degenerate();
                else
                {
                    const float total = BuildPlainStrip(scratch, job.pointMatrix, f, [&](size_t m) {
                        const size_t i = sorted[first + ribbons * m].index;
                        return V3{particles.position[0][i], particles.position[1][i], particles.position[2][i]};
                    });
                    TrailParticleAttributes a;
                    EmitPlainStrip(*plain, scratch, total, f, trail, fixed, [&](size_t m) -> const TrailParticleAttributes& {
                        EvaluateTrailParticleAttributes(a, particles, sorted[first + ribbons * m].index, trail, fixed, colours, uniformScale,
                            job.meshMode);
                        return a;
                    });
                }
                if (next < c && split && (sorted[next].key >> 32) != group)
                    j = next;
                else
                    break;
            }
        }
        return;
    }
#endif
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

void BuildPerParticleTrails(Writer& out, PlainWriter* plain, const ParticleTrailJobData& job, const ParticleSystemParticles& particles,
    const TrailModule& trail, const TrailCurveValues& fixed, const uint32_t* colours, float uniformScale)
{
    if (!particles.hasTrailHistory)
        return;
    const ParticleTrailHistory& history = particles.trailHistory;
    const size_t c = particles.GetParticleCount();
    dynamic_array<V3> world(kMemTempAlloc);
    world.resize_uninitialized(static_cast<size_t>(history.capacityPerParticle) + 1);
    Strip strip;
#if defined(ONDREL_TRAILS_SSE2)
    PlainStripScratch scratch;
    if (plain != nullptr)
        scratch.Reserve(world.size());
#endif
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
#if defined(ONDREL_TRAILS_SSE2)
        if (plain != nullptr)
        {
            if (2 * f + 2 > plain->room)
            {
                plain->room = 0; // never past the reserve: this trail and the rest are dropped
                continue;
            }
            const float total = BuildPlainStrip(scratch, job.pointMatrix, f, [&](size_t m) { return world[m]; });
            EmitPlainStrip(*plain, scratch, total, f, trail, fixed, [&](size_t) -> const TrailParticleAttributes& { return a; });
            continue;
        }
#endif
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
        std::optional<PlainWriter> plainWriter;
#if defined(ONDREL_TRAILS_SSE2)
        // The plain layout takes the four-lane writer; the lit one the general path.
        if (e.vertexStride == kPlainStride)
            plainWriter.emplace(begin, e.vertexCount, &r.cameraToWorld);
#endif
        PlainWriter* plain = plainWriter ? &*plainWriter : nullptr;
        if (trail.mode == TrailModule::kModeRibbon)
            BuildRibbons(out, plain, r, particles, trail, fixed, colours.data(), uniformScale);
        else
            BuildPerParticleTrails(out, plain, r, particles, trail, fixed, colours.data(), uniformScale);
        if (plain != nullptr)
        {
            out.cursor = begin + plain->written * kPlainStride;
            out.written = plain->written;
        }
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
