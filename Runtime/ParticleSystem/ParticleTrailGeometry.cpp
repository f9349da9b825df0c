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
#include <type_traits>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleRenderPreparation.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/BoundedRangeWriter.h"

#include "Runtime/Utilities/ProcessorFeatures.h"

#if defined(__SSE2__) || defined(_M_X64)
#define ONDREL_TRAILS_SSE2 1
#include <emmintrin.h>
#if ONDREL_RUNTIME_AVX
#define ONDREL_TRAILS_AVX 1
#include <immintrin.h>
#endif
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
// Four lanes of three coordinates.
struct Lanes3
{
    __m128 x, y, z;
};

// Modulate of four colours at once, each channel (x (y + 1)) >> 8 as the scalar form.
inline __m128i Modulate4(__m128i a, __m128i b)
{
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_add_epi16(_mm_unpacklo_epi8(b, zero), one)), 8);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_add_epi16(_mm_unpackhi_epi8(b, zero), one)), 8);
    return _mm_packus_epi16(low, high);
}

#if defined(ONDREL_TRAILS_AVX)
// [a7, b0, …, b6]: lane by lane the value before b's, a being the block before.
[[gnu::target("avx"), gnu::always_inline]] inline __m256 ShiftInLast8(__m256 a, __m256 b)
{
    const __m256 t = _mm256_permute2f128_ps(a, b, 0x21);
    return _mm256_shuffle_ps(_mm256_shuffle_ps(t, b, _MM_SHUFFLE(0, 0, 3, 3)), b, _MM_SHUFFLE(2, 1, 2, 0));
}

// The ribbon order of a run that storage may hold in order or in reverse, checked while its strip
// is built instead of in a pass of its own: the segments' loop waits on its running sum and has
// room for the keys' divisions. Along the strip the keys (age / inverse lifetime, the sort's keys)
// must not rise. They are compared as floats, which order them as their bits while none has its
// sign bit set or is NaN; such a key fails the check, and the caller then takes the exact order
// check and the sort.
struct RibbonOrderCheck8
{
    const float* age;
    const float* inverse;
    ptrdiff_t base; // point m at storage index base + step × m
    ptrdiff_t step; // 1 or −1
    __m256 previous; // the keys of the block before, point 0's in every lane before the first
    __m256 failed;   // sign bit: a key that rose, is NaN or has its sign bit set

    [[gnu::target("avx")]] void Start(ptrdiff_t storageBase, ptrdiff_t storageStep, const float* ages, const float* inverses)
    {
        age = ages, inverse = inverses, base = storageBase, step = storageStep;
        previous = _mm256_set1_ps(ages[base] / inverses[base]);
        failed = previous;
    }
    [[gnu::target("avx"), gnu::always_inline]] __m256 Keys(ptrdiff_t at) const
    {
        return _mm256_div_ps(_mm256_loadu_ps(age + at), _mm256_loadu_ps(inverse + at));
    }
    // Points k … k + 7 against the points before them.
    [[gnu::target("avx"), gnu::always_inline]] void Block(size_t k)
    {
        __m256 keys, before;
        if (step > 0)
        {
            // Lane j: point k + j; before it, lane j − 1 and the last block's lane 7.
            keys = Keys(base + static_cast<ptrdiff_t>(k));
            before = ShiftInLast8(previous, keys);
        }
        else
        {
            // Lane j: point k + 7 − j; before it, lane j + 1 and the last block's lane 0.
            keys = Keys(base - static_cast<ptrdiff_t>(k) - 7);
            const __m256 t = _mm256_permute2f128_ps(keys, previous, 0x21);
            before = _mm256_shuffle_ps(keys, _mm256_shuffle_ps(keys, t, _MM_SHUFFLE(0, 0, 3, 3)), _MM_SHUFFLE(2, 0, 2, 1));
        }
        failed = _mm256_or_ps(failed, _mm256_or_ps(keys, _mm256_cmp_ps(before, keys, _CMP_NGE_UQ)));
        previous = keys;
    }
    [[gnu::target("avx")]] bool Failed() const { return _mm256_movemask_ps(failed) != 0; }
    // The points from `first` on that no block checked, one at a time and exactly.
    bool Rest(size_t first, size_t f) const
    {
        auto key = [&](size_t m) {
            const ptrdiff_t i = base + step * static_cast<ptrdiff_t>(m);
            const float q = age[i] / inverse[i];
            uint32_t bits;
            std::memcpy(&bits, &q, 4);
            return bits;
        };
        for (size_t m = first; m < f; ++m)
            if (key(m - 1) < key(m))
                return false;
        return true;
    }
};

// One block of segments k … k + 7 from their points' differences. carry's lane 0 is the running
// length so far; only that lane is read, so the sum's chain is the additions alone.
[[gnu::target("avx"), gnu::always_inline]] inline void PlainSegmentBlock8(__m256 dx, __m256 dy, __m256 dz, size_t k, float* run, float* sx, float* sy,
    __m128& carry)
{
    const __m256 one = _mm256_set1_ps(1.0f), tiny = _mm256_set1_ps(1e-20f), negative = _mm256_set1_ps(-0.0f);
    const __m256 l2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
    const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(l2, _mm256_mul_ps(dz, dz)));
    const __m256 inv = _mm256_div_ps(one, _mm256_sqrt_ps(l2));
    _mm256_storeu_ps(sx + k, _mm256_mul_ps(_mm256_xor_ps(dy, negative), inv));
    _mm256_storeu_ps(sy + k, _mm256_mul_ps(dx, inv));
    for (int half = 0; half < 2; ++half)
    {
        const __m128 l = half == 0 ? _mm256_castps256_ps128(length) : _mm256_extractf128_ps(length, 1);
        const __m128 r0 = _mm_add_ss(carry, l);
        const __m128 r1 = _mm_add_ss(r0, _mm_shuffle_ps(l, l, _MM_SHUFFLE(1, 1, 1, 1)));
        const __m128 r2 = _mm_add_ss(r1, _mm_shuffle_ps(l, l, _MM_SHUFFLE(2, 2, 2, 2)));
        const __m128 r3 = _mm_add_ss(r2, _mm_shuffle_ps(l, l, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm_storeu_ps(run + k + 4 * half, _mm_movelh_ps(_mm_unpacklo_ps(r0, r1), _mm_unpacklo_ps(r2, r3)));
        carry = r3;
    }
    // A segment along the view has no side of its own: it keeps the one before.
    const int own = _mm256_movemask_ps(_mm256_cmp_ps(l2, tiny, _CMP_GT_OS));
    if (own != 0xFF)
        for (size_t q = 0; q < 8; ++q)
            if (!(own & (1 << q)))
            {
                sx[k + q] = k + q > 1 ? sx[k + q - 1] : 1.0f;
                sy[k + q] = k + q > 1 ? sy[k + q - 1] : 0.0f;
            }
}

// The segments of a built strip's points eight at a time where the processor has AVX: the
// four-lane loop's operations lane for lane, the running length summed in the same order. Takes
// the whole blocks of eight from segment `first` (1 or where the last call stopped) on whose
// points lie below `placed`, and returns the first segment it left. With `order`, checks the
// ribbon order of the same points.
[[gnu::target("avx")]] size_t PlainSegments8(const float* x, const float* y, const float* z, float* run, float* sx, float* sy, size_t first,
    size_t placed, float& total, RibbonOrderCheck8* order)
{
    // The check's state in registers: the stores could otherwise be taken to change it.
    RibbonOrderCheck8 check{};
    if (order != nullptr)
        check = *order;
    __m128 carry = _mm_set_ss(total);
    size_t k = first;
    for (; k + 8 <= placed; k += 8)
    {
        const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(x + k), _mm256_loadu_ps(x + k - 1));
        const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(y + k), _mm256_loadu_ps(y + k - 1));
        const __m256 dz = _mm256_sub_ps(_mm256_loadu_ps(z + k), _mm256_loadu_ps(z + k - 1));
        PlainSegmentBlock8(dx, dy, dz, k, run, sx, sy, carry);
        if (order != nullptr)
            check.Block(k);
    }
    if (order != nullptr)
        *order = check;
    total = _mm_cvtss_f32(carry);
    return k;
}
#endif

// No eight-lane form of a strip's world points, half widths or colours: they are taken four at a time.
struct NoLanes8
{
};

struct RibbonOrderCheck8;

#if defined(ONDREL_TRAILS_AVX)
// a at points m … m + 7 of a run that storage holds from `base` on in order (kStep 1) or in
// reverse (kStep −1).
template<int kStep>
[[gnu::target("avx")]] inline __m256 LoadRun8(const void* a, ptrdiff_t base, size_t m)
{
    static_assert(kStep == 1 || kStep == -1, "runs in storage");
    const float* at = static_cast<const float*>(a);
    if (kStep == 1)
        return _mm256_loadu_ps(at + base + static_cast<ptrdiff_t>(m));
    // Loaded into a register first: a swap of halves that reads memory (what the compiler would
    // make of the two shuffles) is much slower than one between registers.
    __m256 v = _mm256_loadu_ps(at + base - static_cast<ptrdiff_t>(m) - 7);
    __asm__("" : "+x"(v));
    const __m256 r = _mm256_permute_ps(v, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm256_permute2f128_ps(r, r, 1);
}

// The world points of such a run eight at a time.
template<int kStepOfRun>
struct RibbonPoints8
{
    static constexpr int kStep = kStepOfRun;
    const float *px, *py, *pz;
    ptrdiff_t base;
    size_t f;
};
#endif

// Camera-space points eight at a time where the processor has AVX, the four-lane loop's
// operations lane for lane; points(k) as for BuildPlainStrip, points8 (when not NoLanes8) the
// same run's points eight at a time. Places the whole blocks of eight from `first` (a multiple
// of eight) below `end` and returns the first point it left.
template<class Points, class Points8>
[[gnu::target("avx")]] size_t PlacePlainPoints8(float* x, float* y, float* z, const Matrix4x4f& m, size_t first, size_t end, const Points& points,
    const Points8& points8)
{
    const __m256 m0 = _mm256_set1_ps(m[0]), m1 = _mm256_set1_ps(m[1]), m2 = _mm256_set1_ps(m[2]);
    const __m256 m4 = _mm256_set1_ps(m[4]), m5 = _mm256_set1_ps(m[5]), m6 = _mm256_set1_ps(m[6]);
    const __m256 m8 = _mm256_set1_ps(m[8]), m9 = _mm256_set1_ps(m[9]), m10 = _mm256_set1_ps(m[10]);
    const __m256 m12 = _mm256_set1_ps(m[12]), m13 = _mm256_set1_ps(m[13]), m14 = _mm256_set1_ps(m[14]);
    size_t k = first;
    for (; k + 8 <= end; k += 8)
    {
        __m256 wx = _mm256_setzero_ps(), wy = wx, wz = wx;
        bool whole = false;
        if constexpr (!std::is_same_v<Points8, NoLanes8>)
            if (k + 8 <= points8.f)
            {
                wx = LoadRun8<Points8::kStep>(points8.px, points8.base, k);
                wy = LoadRun8<Points8::kStep>(points8.py, points8.base, k);
                wz = LoadRun8<Points8::kStep>(points8.pz, points8.base, k);
                whole = true;
            }
        if (!whole)
        {
            const Lanes3 low = points(k), high = points(k + 4);
            wx = _mm256_insertf128_ps(_mm256_castps128_ps256(low.x), high.x, 1);
            wy = _mm256_insertf128_ps(_mm256_castps128_ps256(low.y), high.y, 1);
            wz = _mm256_insertf128_ps(_mm256_castps128_ps256(low.z), high.z, 1);
        }
        _mm256_storeu_ps(x + k, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m0, wx), _mm256_mul_ps(m4, wy)), _mm256_mul_ps(m8, wz)), m12));
        _mm256_storeu_ps(y + k, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m1, wx), _mm256_mul_ps(m5, wy)), _mm256_mul_ps(m9, wz)), m13));
        _mm256_storeu_ps(z + k, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m2, wx), _mm256_mul_ps(m6, wy)), _mm256_mul_ps(m10, wz)), m14));
    }
    return k;
}

// Camera-space points, running lengths and sides of the f ≥ 2 points of a strip; points(k) gives
// the world positions of points k … k + 3, lanes past the last point repeating it. With `order`
// (only for f ≥ 9 where the processor has AVX), also checks the ribbon order of the run; a strip
// whose order fails is left unfinished and `ordered` cleared.
template<class Points, class Points8 = NoLanes8>
float BuildPlainStrip(PlainStripScratch& s, const Matrix4x4f& m, size_t f, Points&& points, const Points8& points8 = Points8{},
    RibbonOrderCheck8* order = nullptr, bool* ordered = nullptr)
{
    const __m128 m0 = _mm_set1_ps(m[0]), m1 = _mm_set1_ps(m[1]), m2 = _mm_set1_ps(m[2]);
    const __m128 m4 = _mm_set1_ps(m[4]), m5 = _mm_set1_ps(m[5]), m6 = _mm_set1_ps(m[6]);
    const __m128 m8 = _mm_set1_ps(m[8]), m9 = _mm_set1_ps(m[9]), m10 = _mm_set1_ps(m[10]);
    const __m128 m12 = _mm_set1_ps(m[12]), m13 = _mm_set1_ps(m[13]), m14 = _mm_set1_ps(m[14]);
    // The scratch's arrays, read once: their own stores could otherwise be taken to move them.
    float *const x = s.x, *const y = s.y, *const z = s.z, *const run = s.run, *const sx = s.sx, *const sy = s.sy;
    // Lanes past the last point repeat it, so that every lane a block reads is defined.
    const size_t padded = (f + 7) & ~size_t(3);
    size_t placed = 0, start = 1;
    float total = 0.0f;
    run[0] = 0.0f;
#if !defined(ONDREL_TRAILS_AVX)
    (void)order, (void)ordered;
#else
    if (order != nullptr && !(f >= 9 && ProcessorHasAvx()))
    {
        *ordered = false; // checked only by the eight-lane segments
        return 0.0f;
    }
    if (f >= 9 && ProcessorHasAvx())
    {
        // A piece of the strip at a time, placed and then summed while its points are still in the
        // first-level cache (each pass over the whole strip would find them in the last level).
        constexpr size_t kPiece = 1024;
        for (size_t piece = 0; piece + 8 <= padded; piece += kPiece)
        {
            placed = PlacePlainPoints8(x, y, z, m, placed, std::min(padded, piece + kPiece), points, points8);
            start = PlainSegments8(x, y, z, run, sx, sy, start, std::min(f, placed), total, order);
            if (order != nullptr && order->Failed())
            {
                *ordered = false;
                return 0.0f;
            }
        }
        if (order != nullptr && !order->Rest(start, f))
        {
            *ordered = false;
            return 0.0f;
        }
    }
#endif
    for (size_t k = placed; k < padded; k += 4)
    {
        const Lanes3 w = points(k);
        const __m128 wx = w.x, wy = w.y, wz = w.z;
        _mm_storeu_ps(x + k, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, wx), _mm_mul_ps(m4, wy)), _mm_mul_ps(m8, wz)), m12));
        _mm_storeu_ps(y + k, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m1, wx), _mm_mul_ps(m5, wy)), _mm_mul_ps(m9, wz)), m13));
        _mm_storeu_ps(z + k, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m2, wx), _mm_mul_ps(m6, wy)), _mm_mul_ps(m10, wz)), m14));
    }
    const __m128 one = _mm_set1_ps(1.0f), tiny = _mm_set1_ps(1e-20f);
    for (size_t k = start; k < f; k += 4)
    {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(x + k), _mm_loadu_ps(x + k - 1));
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(y + k), _mm_loadu_ps(y + k - 1));
        const __m128 dz = _mm_sub_ps(_mm_loadu_ps(z + k), _mm_loadu_ps(z + k - 1));
        const __m128 l2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(l2, _mm_mul_ps(dz, dz)));
        const __m128 inv = _mm_div_ps(one, _mm_sqrt_ps(l2));
        const __m128 negative = _mm_set1_ps(-0.0f);
        _mm_storeu_ps(sx + k, _mm_mul_ps(_mm_xor_ps(dy, negative), inv));
        _mm_storeu_ps(sy + k, _mm_mul_ps(dx, inv));
        const size_t lanes = std::min<size_t>(4, f - k);
        if (lanes == 4)
        {
            // The running length one segment after another, as the scalar sum, in registers.
            const __m128 r0 = _mm_add_ss(_mm_set_ss(total), length);
            const __m128 r1 = _mm_add_ss(r0, _mm_shuffle_ps(length, length, _MM_SHUFFLE(1, 1, 1, 1)));
            const __m128 r2 = _mm_add_ss(r1, _mm_shuffle_ps(length, length, _MM_SHUFFLE(2, 2, 2, 2)));
            const __m128 r3 = _mm_add_ss(r2, _mm_shuffle_ps(length, length, _MM_SHUFFLE(3, 3, 3, 3)));
            _mm_storeu_ps(run + k, _mm_movelh_ps(_mm_unpacklo_ps(r0, r1), _mm_unpacklo_ps(r2, r3)));
            total = _mm_cvtss_f32(r3);
        }
        else
        {
            alignas(16) float each[4];
            _mm_store_ps(each, length);
            for (size_t q = 0; q < lanes; ++q)
            {
                total += each[q];
                run[k + q] = total;
            }
        }
        // A segment along the view has no side of its own: it keeps the one before.
        const int own = _mm_movemask_ps(_mm_cmpgt_ps(l2, tiny));
        if ((own | (~0 << lanes)) != ~0)
            for (size_t q = 0; q < lanes; ++q)
                if (!(own & (1 << q)))
                {
                    sx[k + q] = k + q > 1 ? sx[k + q - 1] : 1.0f;
                    sy[k + q] = k + q > 1 ? sy[k + q - 1] : 0.0f;
                }
    }
    sx[0] = sx[1], sy[0] = sy[1];
    // The side and length past the last segment repeat it (read by the last block's lanes only).
    for (size_t k = f; k < ((f + 7) & ~size_t(3)); ++k)
        sx[k] = sx[f - 1], sy[k] = sy[f - 1], run[k] = total;
    return total;
}

#if defined(ONDREL_TRAILS_AVX)
// Points m … m + 7 as floats, for the texture modes by segment only.
[[gnu::target("avx")]] inline __m256 PointIndices8(size_t m)
{
    const __m128i first = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(m)), _mm_setr_epi32(0, 1, 2, 3));
    return _mm256_cvtepi32_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(first), _mm_add_epi32(first, _mm_set1_epi32(4)), 1));
}

// One block of eight points' sixteen vertices from their world-space sides A (v 1) and B (v 0),
// shared colour bits and u: each point's 48 bytes are x y z colour | u 1 x y | z colour u 0 (A's
// record, then B's), so three 4 × 4 transposes in each half give the three 16-byte quarters of
// points k and k + 4, and pairs of quarters make twelve whole 32-byte stores.
[[gnu::target("avx")]] inline void StorePlainBlock8(uint8_t* at, __m256 XA, __m256 YA, __m256 ZA, __m256 XB, __m256 YB, __m256 ZB, __m256 colour, __m256 u)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 t0 = _mm256_unpacklo_ps(XA, YA), t1 = _mm256_unpackhi_ps(XA, YA);
    const __m256 t2 = _mm256_unpacklo_ps(ZA, colour), t3 = _mm256_unpackhi_ps(ZA, colour);
    const __m256 a0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)), a1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 a2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)), a3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u0 = _mm256_unpacklo_ps(u, one), u1 = _mm256_unpackhi_ps(u, one);
    const __m256 t4 = _mm256_unpacklo_ps(XB, YB), t5 = _mm256_unpackhi_ps(XB, YB);
    const __m256 b0 = _mm256_shuffle_ps(u0, t4, _MM_SHUFFLE(1, 0, 1, 0)), b1 = _mm256_shuffle_ps(u0, t4, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 b2 = _mm256_shuffle_ps(u1, t5, _MM_SHUFFLE(1, 0, 1, 0)), b3 = _mm256_shuffle_ps(u1, t5, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 t6 = _mm256_unpacklo_ps(ZB, colour), t7 = _mm256_unpackhi_ps(ZB, colour);
    // u 0 pairs: u 1 pairs with the 1 replaced by 0.
    const __m256 z0 = _mm256_blend_ps(u0, zero, 0xAA), z1 = _mm256_blend_ps(u1, zero, 0xAA);
    const __m256 c0 = _mm256_shuffle_ps(t6, z0, _MM_SHUFFLE(1, 0, 1, 0)), c1 = _mm256_shuffle_ps(t6, z0, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 c2 = _mm256_shuffle_ps(t7, z1, _MM_SHUFFLE(1, 0, 1, 0)), c3 = _mm256_shuffle_ps(t7, z1, _MM_SHUFFLE(3, 2, 3, 2));
    float* o = reinterpret_cast<float*>(at);
    _mm256_storeu_ps(o + 0, _mm256_permute2f128_ps(a0, b0, 0x20));
    _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(c0, a1, 0x20));
    _mm256_storeu_ps(o + 16, _mm256_permute2f128_ps(b1, c1, 0x20));
    _mm256_storeu_ps(o + 24, _mm256_permute2f128_ps(a2, b2, 0x20));
    _mm256_storeu_ps(o + 32, _mm256_permute2f128_ps(c2, a3, 0x20));
    _mm256_storeu_ps(o + 40, _mm256_permute2f128_ps(b3, c3, 0x20));
    _mm256_storeu_ps(o + 48, _mm256_permute2f128_ps(a0, b0, 0x31));
    _mm256_storeu_ps(o + 56, _mm256_permute2f128_ps(c0, a1, 0x31));
    _mm256_storeu_ps(o + 64, _mm256_permute2f128_ps(b1, c1, 0x31));
    _mm256_storeu_ps(o + 72, _mm256_permute2f128_ps(a2, b2, 0x31));
    _mm256_storeu_ps(o + 80, _mm256_permute2f128_ps(c2, a3, 0x31));
    _mm256_storeu_ps(o + 88, _mm256_permute2f128_ps(b3, c3, 0x31));
}

// The interior loop for one texture mode (chosen once per strip, not per block), over the blocks
// from point m while a whole block is left below `stop`. kDirect: the blocks are known to fit in
// the range and go straight into it from a local cursor (the range writer's own cursor, which
// every vertex store may be taken to change, is read and moved once); otherwise each goes through
// the range writer. lanesOf is held by value: the vertex stores could otherwise be taken to change
// what it reads.
template<int kMode, bool kDirect, class Lanes, class Lanes8>
[[gnu::target("avx")]] size_t EmitPlainInterior8Mode(PlainWriter& out, const PlainStripScratch& s, float total, size_t m, size_t stop,
    float inverseLength, float inverseSegments, Lanes lanesOf, Lanes8 lanes8)
{
    constexpr size_t kBlock = 8 * 2 * kPlainStride;
    uint8_t* const first = kDirect ? out.stream.Cursor() : nullptr;
    uint8_t* direct = first;
    const Matrix4x4f& w = *out.cameraToWorld;
    const __m256 w0 = _mm256_set1_ps(w[0]), w1 = _mm256_set1_ps(w[1]), w2 = _mm256_set1_ps(w[2]);
    const __m256 w4 = _mm256_set1_ps(w[4]), w5 = _mm256_set1_ps(w[5]), w6 = _mm256_set1_ps(w[6]);
    const __m256 w8 = _mm256_set1_ps(w[8]), w9 = _mm256_set1_ps(w[9]), w10 = _mm256_set1_ps(w[10]);
    const __m256 w12 = _mm256_set1_ps(w[12]), w13 = _mm256_set1_ps(w[13]), w14 = _mm256_set1_ps(w[14]);
    const __m256 zero = _mm256_setzero_ps(), two = _mm256_set1_ps(2.0f), four = _mm256_set1_ps(4.0f);
    const __m256 half = _mm256_set1_ps(0.5f), tiny = _mm256_set1_ps(1e-12f);
    const __m256 lengthScale = _mm256_set1_ps(inverseLength), tile = _mm256_set1_ps(total), segmentScale = _mm256_set1_ps(inverseSegments);
    const float *const x = s.x, *const y = s.y, *const z = s.z, *const run = s.run, *const sx = s.sx, *const sy = s.sy;
    for (; m + 8 <= stop; m += 8)
    {
        __m256 h, colour;
        if constexpr (std::is_same_v<Lanes8, NoLanes8>)
        {
            __m128 h0, h1;
            __m128i c0, c1;
            lanesOf(m, h0, c0);
            lanesOf(m + 4, h1, c1);
            h = _mm256_insertf128_ps(_mm256_castps128_ps256(h0), h1, 1);
            colour = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castsi128_ps(c0)), _mm_castsi128_ps(c1), 1);
        }
        else
            lanes8(m, h, colour);
        __m256 u;
        if (kMode == 1)
            u = _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(run + m), lengthScale), tile);
        else if (kMode == 2)
            u = _mm256_mul_ps(PointIndices8(m), segmentScale);
        else if (kMode == 3)
            u = PointIndices8(m);
        else
            u = _mm256_mul_ps(_mm256_loadu_ps(run + m), lengthScale);
        const __m256 s0x = _mm256_loadu_ps(sx + m), s0y = _mm256_loadu_ps(sy + m);
        const __m256 s1x = _mm256_loadu_ps(sx + m + 1), s1y = _mm256_loadu_ps(sy + m + 1);
        const __m256 bx = _mm256_add_ps(s0x, s1x), by = _mm256_add_ps(s0y, s1y), bz = _mm256_add_ps(zero, zero);
        const __m256 l2 = _mm256_add_ps(_mm256_mul_ps(bx, bx), _mm256_mul_ps(by, by));
        const __m256 along = _mm256_add_ps(_mm256_mul_ps(bx, s0x), _mm256_mul_ps(by, s0y));
        const __m256 turned = _mm256_cmp_ps(l2, tiny, _CMP_GT_OS);
        const __m256 gentle = _mm256_and_ps(_mm256_cmp_ps(along, zero, _CMP_GT_OS),
            _mm256_cmp_ps(_mm256_mul_ps(_mm256_mul_ps(four, along), along), l2, _CMP_GE_OS));
        __m256 q = _mm256_div_ps(h, along);
        if (_mm256_movemask_ps(gentle) != 0xFF)
        {
            const __m256 scaleSharp = _mm256_div_ps(_mm256_mul_ps(two, h), _mm256_sqrt_ps(l2));
            q = _mm256_or_ps(_mm256_and_ps(gentle, q), _mm256_andnot_ps(gentle, scaleSharp));
        }
        __m256 mx = _mm256_mul_ps(bx, q), my = _mm256_mul_ps(by, q), mz = _mm256_mul_ps(bz, q);
        if (_mm256_movemask_ps(turned) != 0xFF)
        {
            const __m256 reversal = _mm256_div_ps(h, _mm256_max_ps(half, _mm256_add_ps(_mm256_mul_ps(s0x, s0x), _mm256_mul_ps(s0y, s0y))));
            const __m256 zeroSide = _mm256_add_ps(zero, zero);
            mx = _mm256_or_ps(_mm256_and_ps(turned, mx), _mm256_andnot_ps(turned, _mm256_mul_ps(s0x, reversal)));
            my = _mm256_or_ps(_mm256_and_ps(turned, my), _mm256_andnot_ps(turned, _mm256_mul_ps(s0y, reversal)));
            mz = _mm256_or_ps(_mm256_and_ps(turned, mz), _mm256_andnot_ps(turned, _mm256_mul_ps(zeroSide, reversal)));
        }
        const __m256 px = _mm256_loadu_ps(x + m), py = _mm256_loadu_ps(y + m), pz = _mm256_loadu_ps(z + m);
        // Side A = p + miter (v 1), side B = p − miter (v 0), each back to world space.
        const __m256 ax = _mm256_add_ps(px, mx), ay = _mm256_add_ps(py, my), az = _mm256_add_ps(pz, mz);
        const __m256 bxw = _mm256_sub_ps(px, mx), byw = _mm256_sub_ps(py, my), bzw = _mm256_sub_ps(pz, mz);
        const __m256 XA = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, ax), _mm256_mul_ps(w4, ay)), _mm256_mul_ps(w8, az)), w12);
        const __m256 YA = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w1, ax), _mm256_mul_ps(w5, ay)), _mm256_mul_ps(w9, az)), w13);
        const __m256 ZA = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w2, ax), _mm256_mul_ps(w6, ay)), _mm256_mul_ps(w10, az)), w14);
        const __m256 XB = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, bxw), _mm256_mul_ps(w4, byw)), _mm256_mul_ps(w8, bzw)), w12);
        const __m256 YB = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w1, bxw), _mm256_mul_ps(w5, byw)), _mm256_mul_ps(w9, bzw)), w13);
        const __m256 ZB = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w2, bxw), _mm256_mul_ps(w6, byw)), _mm256_mul_ps(w10, bzw)), w14);
        if constexpr (kDirect)
        {
            StorePlainBlock8(direct, XA, YA, ZA, XB, YB, ZB, colour, u);
            direct += kBlock;
        }
        else
        {
            uint8_t* at = out.stream.Reserve(kBlock);
            StorePlainBlock8(at, XA, YA, ZA, XB, YB, ZB, colour, u);
            out.stream.Commit(kBlock);
        }
    }
    if constexpr (kDirect)
        out.stream.Advance(static_cast<size_t>(direct - first));
    return m;
}

// The blocks that fit in what the range still holds straight into it, any others through it.
template<int kMode, class Lanes, class Lanes8>
[[gnu::target("avx")]] size_t EmitPlainInterior8Blocks(PlainWriter& out, const PlainStripScratch& s, float total, size_t c, float inverseLength,
    float inverseSegments, Lanes& lanesOf, const Lanes8& lanes8)
{
    constexpr size_t kBlock = 8 * 2 * kPlainStride;
    const size_t fit = out.stream.Left() / kBlock;
    const size_t blocks = (c - 1) / 8;
    size_t m = 1;
    if (fit > 0)
        m = EmitPlainInterior8Mode<kMode, true>(out, s, total, m, 1 + 8 * std::min(fit, blocks), inverseLength, inverseSegments, lanesOf, lanes8);
    if (fit < blocks)
        m = EmitPlainInterior8Mode<kMode, false>(out, s, total, m, c, inverseLength, inverseSegments, lanesOf, lanes8);
    return m;
}

// Eight interior points at a time where the processor has AVX, for strips whose width and colour
// do not depend on t: the four-lane loop's operations lane for lane and in its order (no fused
// products), so the same bits. Takes the whole blocks of eight from point 1 on and returns the
// first point it left for the four-lane loop.
template<class Lanes, class Lanes8>
size_t EmitPlainInterior8(PlainWriter& out, const PlainStripScratch& s, float total, size_t c, int mode, float inverseLength,
    float inverseSegments, Lanes& lanesOf, const Lanes8& lanes8)
{
    switch (mode)
    {
        case 1:
            return EmitPlainInterior8Blocks<1>(out, s, total, c, inverseLength, inverseSegments, lanesOf, lanes8);
        case 2:
            return EmitPlainInterior8Blocks<2>(out, s, total, c, inverseLength, inverseSegments, lanesOf, lanes8);
        case 3:
            return EmitPlainInterior8Blocks<3>(out, s, total, c, inverseLength, inverseSegments, lanesOf, lanes8);
        default:
            return EmitPlainInterior8Blocks<0>(out, s, total, c, inverseLength, inverseSegments, lanesOf, lanes8);
    }
}
#endif

// The general path's EmitStrip for a plain strip built by BuildPlainStrip. attributes(m) gives
// point m's particle attributes; while the trail's width and colour are fixed, lanes(m, h, colour)
// gives the half widths and colours of points m … m + 3 at once (lanes past the last point are
// computed, not written), each as the scalar path computes it from attributes(m).
template<class Attributes, class Lanes, class Lanes8 = NoLanes8>
void EmitPlainStrip(PlainWriter& out, const PlainStripScratch& s, float total, size_t f, const TrailModule& trail, const TrailCurveValues& fixed,
    Attributes&& attributes, Lanes&& lanesOf, const Lanes8& lanes8 = Lanes8{})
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
    size_t start = 1;
#if defined(ONDREL_TRAILS_AVX)
    if (fixedPoints && c >= 9 && ProcessorHasAvx())
        start = EmitPlainInterior8(out, s, total, c, mode, inverseLength, inverseSegments, lanesOf, lanes8);
#endif
    // Interior points four at a time (lanes past the last interior point are computed, not written).
    for (size_t m = start; m < c; m += 4)
    {
        const size_t lanes = std::min<size_t>(4, c - m);
        __m128 u, h;
        __m128 colour;
        if (fixedPoints)
        {
            // Width and colour do not depend on t: only the particle's attributes, and u by lanes.
            __m128i laneColours;
            lanesOf(m, h, laneColours);
            colour = _mm_castsi128_ps(laneColours);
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
            alignas(16) float hs[4] = {0.0f, 0.0f, 0.0f, 0.0f}, us[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            alignas(16) uint32_t colours[4] = {0u, 0u, 0u, 0u};
            for (size_t q = 0; q < lanes; ++q)
                point(m + q, us[q], hs[q], colours[q]);
            u = _mm_load_ps(us);
            h = _mm_load_ps(hs);
            colour = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(colours)));
        }
        const __m128 s0x = _mm_loadu_ps(s.sx + m), s0y = _mm_loadu_ps(s.sy + m);
        const __m128 s1x = _mm_loadu_ps(s.sx + m + 1), s1y = _mm_loadu_ps(s.sy + m + 1);
        // The capped miter of the general path, its three cases chosen per lane.
        const __m128 bx = _mm_add_ps(s0x, s1x), by = _mm_add_ps(s0y, s1y), bz = _mm_add_ps(zero, zero);
        const __m128 l2 = _mm_add_ps(_mm_mul_ps(bx, bx), _mm_mul_ps(by, by));
        const __m128 along = _mm_add_ps(_mm_mul_ps(bx, s0x), _mm_mul_ps(by, s0y));
        const __m128 turned = _mm_cmpgt_ps(l2, tiny);
        const __m128 gentle = _mm_and_ps(_mm_cmpgt_ps(along, zero), _mm_cmpge_ps(_mm_mul_ps(_mm_mul_ps(four, along), along), l2));
        __m128 q = _mm_div_ps(h, along);
        if (_mm_movemask_ps(gentle) != 0xF)
        {
            // Sharp turns: the square root, only where some lane takes it.
            const __m128 scaleSharp = _mm_div_ps(_mm_mul_ps(two, h), _mm_sqrt_ps(l2));
            q = _mm_or_ps(_mm_and_ps(gentle, q), _mm_andnot_ps(gentle, scaleSharp));
        }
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

#if defined(ONDREL_TRAILS_SSE2)
enum RibbonStorageOrder
{
    kRibbonOrderFalling, // storage order is falling age (ties kept in storage order)
    kRibbonOrderRising,  // its reverse
    kRibbonOrderNeither,
};

#if defined(ONDREL_TRAILS_AVX)
// The order check's blocks of eight where the processor has AVX: one eight-lane division gives the
// keys of two four-lane blocks, compared as the four-lane loop compares them. Goes from particle 0
// while eight more remain and returns where it stopped, or 0 once the keys are in neither order.
[[gnu::target("avx")]] size_t RibbonOrderBlocks8(const float* age, const float* inverse, size_t c, __m128i bias, __m128i& previous,
    __m128i& notFalling, __m128i& notRising)
{
    __m128i last = previous, rises = notFalling, falls = notRising;
    size_t i = 0;
    for (; i + 8 <= c; i += 8)
    {
        const __m256 q = _mm256_div_ps(_mm256_loadu_ps(age + i), _mm256_loadu_ps(inverse + i));
        const __m128i low = _mm_xor_si128(_mm_castps_si128(_mm256_castps256_ps128(q)), bias);
        const __m128i high = _mm_xor_si128(_mm_castps_si128(_mm256_extractf128_ps(q, 1)), bias);
        const __m128i beforeLow = _mm_or_si128(_mm_slli_si128(low, 4), _mm_srli_si128(last, 12));
        const __m128i beforeHigh = _mm_or_si128(_mm_slli_si128(high, 4), _mm_srli_si128(low, 12));
        rises = _mm_or_si128(rises, _mm_or_si128(_mm_cmpgt_epi32(low, beforeLow), _mm_cmpgt_epi32(high, beforeHigh)));
        falls = _mm_or_si128(falls, _mm_or_si128(_mm_cmpgt_epi32(beforeLow, low), _mm_cmpgt_epi32(beforeHigh, high)));
        last = high;
        if ((i & 63) == 0 && _mm_movemask_epi8(rises) != 0 && _mm_movemask_epi8(falls) != 0)
            return 0;
    }
    previous = last, notFalling = rises, notRising = falls;
    return i;
}
#endif

// How the ribbon order (falling age, as the sort's keys compare) relates to storage order: the same
// answer SortRibbonEntries' own checks give, four (or eight) particles at a time.
RibbonStorageOrder FindRibbonStorageOrder(const ParticleSystemParticles& particles, size_t c)
{
    if (c < 2)
        return kRibbonOrderFalling;
    const float* age = particles.agePercent.data();
    const float* inverse = particles.invStartLifetime.data();
    // Keys compare unsigned: biased by the sign bit they compare signed.
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    auto keys = [&](size_t i) { return _mm_xor_si128(_mm_castps_si128(_mm_div_ps(_mm_loadu_ps(age + i), _mm_loadu_ps(inverse + i))), bias); };
    __m128i notFalling = _mm_setzero_si128(), notRising = _mm_setzero_si128();
    size_t i = 0;
    uint32_t last = 0;
    if (c >= 4)
    {
        __m128i previous = _mm_shuffle_epi32(keys(0), 0); // lane 3: the first key, compared with itself
#if defined(ONDREL_TRAILS_AVX)
        if (c >= 16 && ProcessorHasAvx())
        {
            i = RibbonOrderBlocks8(age, inverse, c, bias, previous, notFalling, notRising);
            if (i == 0)
                return kRibbonOrderNeither;
        }
#endif
        for (; i + 4 <= c; i += 4)
        {
            const __m128i k = keys(i);
            const __m128i before = _mm_or_si128(_mm_slli_si128(k, 4), _mm_srli_si128(previous, 12));
            notFalling = _mm_or_si128(notFalling, _mm_cmpgt_epi32(k, before));
            notRising = _mm_or_si128(notRising, _mm_cmpgt_epi32(before, k));
            previous = k;
            if ((i & 63) == 0 && _mm_movemask_epi8(notFalling) != 0 && _mm_movemask_epi8(notRising) != 0)
                return kRibbonOrderNeither;
        }
        last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(previous, 3))) ^ 0x80000000u;
    }
    bool falling = _mm_movemask_epi8(notFalling) == 0, rising = _mm_movemask_epi8(notRising) == 0;
    for (; i < c; ++i)
    {
        const float a = age[i] / inverse[i];
        uint32_t bits;
        std::memcpy(&bits, &a, 4);
        if (i > 0)
        {
            falling &= last >= bits;
            rising &= last <= bits;
        }
        last = bits;
    }
    return falling ? kRibbonOrderFalling : (rising ? kRibbonOrderRising : kRibbonOrderNeither);
}

// Where the points of one ribbon run sit in storage. Point m is storage index base + kStep × m
// for a run stored in order (kStep 1) or in reverse (kStep −1); for kStep 0 it is entry
// base + step × m of the sorted entries, or storage index base + step × m without them.
template<int kStep>
struct RibbonRun
{
    const RibbonSortEntry* sorted;
    ptrdiff_t base, step;
    size_t f;

    size_t Index(size_t m) const
    {
        if (kStep != 0)
            return static_cast<size_t>(base + kStep * static_cast<ptrdiff_t>(m));
        const ptrdiff_t j = base + step * static_cast<ptrdiff_t>(m);
        return sorted != nullptr ? sorted[j].index : static_cast<size_t>(j);
    }
    // a at points k … k + 3, lanes past the last point repeating it.
    template<class T>
    __m128i Load(const T* a, size_t k) const
    {
        static_assert(sizeof(T) == 4, "four-byte lanes");
        if (kStep != 0 && k + 3 < f)
        {
            if (kStep == 1)
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + base + static_cast<ptrdiff_t>(k)));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + base - static_cast<ptrdiff_t>(k) - 3));
            return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
        }
        int32_t lane[4];
        for (size_t q = 0; q < 4; ++q)
            std::memcpy(&lane[q], &a[Index(std::min(k + q, f - 1))], 4);
        return _mm_setr_epi32(lane[0], lane[1], lane[2], lane[3]);
    }
    __m128 LoadFloats(const float* a, size_t k) const { return _mm_castsi128_ps(Load(a, k)); }
};

#if defined(ONDREL_TRAILS_AVX)
// The half widths and colours of eight points of a run that storage holds in order (kStep 1) or
// in reverse (kStep −1), all eight within the run: the four-lane form's operations lane for lane,
// from eight-lane loads of the sizes and colours. For attributes that take no scalar step (no
// colour over lifetime, no cube roots).
template<int kStep>
struct RibbonLanes8
{
    static_assert(kStep == 1 || kStep == -1, "runs in storage");
    const float* sizes0;
    const float* sizes1;
    const uint32_t* colours;
    ptrdiff_t base;
    float scale, width;
    uint32_t lifetimeColour, trailColour;
    bool sizeWidth, size3D, inherit, lifetimeWhite, trailWhite;

    [[gnu::target("avx")]] __m256 Load(const void* a, size_t m) const { return LoadRun8<kStep>(a, base, m); }
    [[gnu::target("avx")]] void operator()(size_t m, __m256& h, __m256& colour) const
    {
        __m256 factor = _mm256_set1_ps(1.0f);
        if (sizeWidth)
        {
            factor = Load(sizes0, m);
            if (size3D)
                factor = _mm256_sqrt_ps(_mm256_mul_ps(factor, Load(sizes1, m)));
        }
        h = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(factor, _mm256_set1_ps(scale)), _mm256_set1_ps(width)), _mm256_set1_ps(0.5f));
        colour = inherit ? Load(colours, m) : _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        if (!lifetimeWhite || !trailWhite)
        {
            __m128i low = _mm_castps_si128(_mm256_castps256_ps128(colour)), high = _mm_castps_si128(_mm256_extractf128_ps(colour, 1));
            if (!lifetimeWhite)
            {
                const __m128i by = _mm_set1_epi32(static_cast<int>(lifetimeColour));
                low = Modulate4(low, by), high = Modulate4(high, by);
            }
            if (!trailWhite)
            {
                const __m128i by = _mm_set1_epi32(static_cast<int>(trailColour));
                low = Modulate4(by, low), high = Modulate4(by, high);
            }
            colour = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castsi128_ps(low)), _mm_castsi128_ps(high), 1);
        }
    }
};
#endif

// The ribbon runs through the plain writer. sorted: the order through sorted entries, or null
// when storage holds it (reversed when `reversed`). With `order` (a run in storage, AVX, at least
// nine points), the run is written only if its points are in ribbon order; returns whether it was.
template<int kStep>
bool PlainRibbonRun(PlainWriter& plain, PlainStripScratch& scratch, const ParticleTrailJobData& job, const ParticleSystemParticles& particles,
    const TrailModule& trail, const TrailCurveValues& fixed, const uint32_t* colours, float uniformScale, const RibbonRun<kStep>& where,
    RibbonOrderCheck8* order = nullptr)
{
    const RibbonRun<kStep> run = where; // a local copy: the output's stores leave it alone
    const size_t f = run.f;
    const float *const px = particles.position[0].data(), *const py = particles.position[1].data(), *const pz = particles.position[2].data();
    auto points = [=](size_t k) __attribute__((always_inline)) { return Lanes3{run.LoadFloats(px, k), run.LoadFloats(py, k), run.LoadFloats(pz, k)}; };
#if defined(ONDREL_TRAILS_AVX)
    float total;
    if constexpr (kStep != 0)
    {
        bool ordered = true;
        total = BuildPlainStrip(scratch, job.pointMatrix, f, points, RibbonPoints8<kStep>{px, py, pz, run.base, f}, order, &ordered);
        if (!ordered)
            return false;
    }
    else
        total = BuildPlainStrip(scratch, job.pointMatrix, f, points);
#else
    (void)order;
    const float total = BuildPlainStrip(scratch, job.pointMatrix, f, points);
#endif
    TrailParticleAttributes a;
    auto attributes = [&](size_t m) -> const TrailParticleAttributes& {
        EvaluateTrailParticleAttributes(a, particles, run.Index(m), trail, fixed, colours, uniformScale, job.meshMode);
        return a;
    };
    // The attributes the four-lane form takes as the scalar one does; a cube root of 3D sizes and
    // a colour over lifetime that reads the age take the scalar one lane by lane.
    const bool size3D = trail.sizeAffectsWidth && particles.has3DSize;
    const bool laneWise = (size3D && job.meshMode) || !fixed.lifetimeColourFixed;
    // Read once: the output's stores could otherwise be taken to change them.
    const ParticleFloatArray* sizes = particles.hasSize ? particles.size : particles.startSize;
    const float* const sizes0 = sizes[0].data();
    const float* const sizes1 = size3D ? sizes[1].data() : nullptr;
    const bool sizeWidth = trail.sizeAffectsWidth, inherit = trail.inheritParticleColor;
    const float fixedWidth = fixed.width;
    const uint32_t fixedTrailColour = fixed.trailColour;
    const __m128 scale = _mm_set1_ps(uniformScale), width = _mm_set1_ps(fixed.width), half = _mm_set1_ps(0.5f);
    const __m128i lifetimeColour = _mm_set1_epi32(static_cast<int>(fixed.lifetimeColour));
    const __m128i trailColour = _mm_set1_epi32(static_cast<int>(fixed.trailColour));
    // A white colour modulates nothing (either operand): the default trail skips both modulations.
    const bool lifetimeWhite = fixed.lifetimeColour == 0xFFFFFFFFu, trailWhite = fixed.trailColour == 0xFFFFFFFFu;
    // Captured by value: the vertex stores could otherwise be taken to change what it reads.
    auto lanes = [=](size_t m, __m128& h, __m128i& colour) __attribute__((always_inline)) {
        if (laneWise)
        {
            alignas(16) float hs[4];
            alignas(16) uint32_t cs[4];
            for (size_t q = 0; q < 4; ++q)
            {
                const TrailParticleAttributes& each = attributes(std::min(m + q, f - 1));
                hs[q] = each.width * fixedWidth * 0.5f;
                cs[q] = ModulateUnlessWhite(fixedTrailColour, each.colour);
            }
            h = _mm_load_ps(hs);
            colour = _mm_load_si128(reinterpret_cast<const __m128i*>(cs));
            return;
        }
        __m128 factor = _mm_set1_ps(1.0f);
        if (sizeWidth)
        {
            factor = run.LoadFloats(sizes0, m);
            if (size3D)
                factor = _mm_sqrt_ps(_mm_mul_ps(factor, run.LoadFloats(sizes1, m)));
        }
        h = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(factor, scale), width), half);
        // A white operand modulates nothing, so the scalar path's tests for white are not needed.
        colour = inherit ? run.Load(colours, m) : _mm_set1_epi32(-1);
        if (!lifetimeWhite)
            colour = Modulate4(colour, lifetimeColour);
        if (!trailWhite)
            colour = Modulate4(trailColour, colour);
    };
#if defined(ONDREL_TRAILS_AVX)
    if constexpr (kStep != 0)
        if (!laneWise)
        {
            const RibbonLanes8<kStep> lanes8{sizes0, sizes1, colours, run.base, uniformScale, fixedWidth, fixed.lifetimeColour, fixedTrailColour,
                sizeWidth, size3D, inherit, lifetimeWhite, trailWhite};
            EmitPlainStrip(plain, scratch, total, f, trail, fixed, attributes, lanes, lanes8);
            return true;
        }
#endif
    EmitPlainStrip(plain, scratch, total, f, trail, fixed, attributes, lanes);
    return true;
}

void PlainRibbons(PlainWriter& plain, const ParticleTrailJobData& job, const ParticleSystemParticles& particles, const TrailModule& trail,
    const TrailCurveValues& fixed, const uint32_t* colours, float uniformScale, const RibbonSortEntry* sorted, size_t c, size_t ribbons,
    bool split, size_t longest, bool reversed = false)
{
    PlainStripScratch scratch;
    scratch.Reserve(longest);
    for (size_t n = 0; n < ribbons && n < c; ++n)
    {
        size_t j = n;
        while (j < c)
        {
            const uint64_t group = split ? sorted[j].key >> 32 : 0u;
            size_t f = 0, next = j;
            if (split)
                for (; next < c && (sorted[next].key >> 32) == group; next += ribbons)
                    ++f;
            else
                f = (c - j + ribbons - 1) / ribbons, next = c;
            const size_t needed = f == 1 ? 4 : 2 * f + 2;
            if (needed > plain.room)
                plain.room = 0; // never past the reserve: this run and the rest are dropped
            else if (f == 1)
                plain.Degenerate();
            else if (sorted == nullptr && ribbons == 1)
            {
                if (reversed)
                    PlainRibbonRun(plain, scratch, job, particles, trail, fixed, colours, uniformScale,
                        RibbonRun<-1>{nullptr, static_cast<ptrdiff_t>(c - 1), -1, f});
                else
                    PlainRibbonRun(plain, scratch, job, particles, trail, fixed, colours, uniformScale, RibbonRun<1>{nullptr, 0, 1, f});
            }
            else
            {
                // Point m: entry j + ribbons × m, in storage (either way) or through the sorted entries.
                const ptrdiff_t r = static_cast<ptrdiff_t>(ribbons);
                RibbonRun<0> run{sorted, static_cast<ptrdiff_t>(j), r, f};
                if (sorted == nullptr && reversed)
                    run.base = static_cast<ptrdiff_t>(c - 1 - j), run.step = -r;
                PlainRibbonRun(plain, scratch, job, particles, trail, fixed, colours, uniformScale, run);
            }
            if (split && next < c && (sorted[next].key >> 32) != group)
                j = next;
            else
                break;
        }
    }
}
#endif

void BuildRibbons(Writer& out, PlainWriter* plain, const ParticleTrailJobData& job, const ParticleSystemParticles& particles,
    const TrailModule& trail, const TrailCurveValues& fixed, const uint32_t* colours, float uniformScale)
{
    const size_t c = particles.GetParticleCount();
    const bool split = trail.splitSubEmitterRibbons && particles.hasRibbonGroup;
    const size_t ribbons = trail.ribbonCount > 0 ? static_cast<size_t>(trail.ribbonCount) : 1u;
    // Room for the longest run (every ribbons-th entry) up front: the points are written in place.
    const size_t longest = (c + ribbons - 1) / ribbons;
#if defined(ONDREL_TRAILS_SSE2)
    // Storage usually holds the particles by age already: the plain writer then reads them in
    // place, one way or the other, without entries.
    if (plain != nullptr && !split)
    {
#if defined(ONDREL_TRAILS_AVX)
        // One ribbon whose ends differ in age can only be in storage order one way: built that way
        // while its order is checked, and written if it holds.
        if (ribbons == 1 && c >= 16 && 2 * c + 2 <= plain->room && ProcessorHasAvx())
        {
            const float* age = particles.agePercent.data();
            const float* inverse = particles.invStartLifetime.data();
            const float firstKey = age[0] / inverse[0], lastKey = age[c - 1] / inverse[c - 1];
            uint32_t first, last;
            std::memcpy(&first, &firstKey, 4);
            std::memcpy(&last, &lastKey, 4);
            if (first != last)
            {
                PlainStripScratch scratch;
                scratch.Reserve(c);
                RibbonOrderCheck8 check;
                const bool rising = first < last;
                bool written;
                if (rising)
                {
                    check.Start(static_cast<ptrdiff_t>(c - 1), -1, age, inverse);
                    written = PlainRibbonRun(*plain, scratch, job, particles, trail, fixed, colours, uniformScale,
                        RibbonRun<-1>{nullptr, static_cast<ptrdiff_t>(c - 1), -1, c}, &check);
                }
                else
                {
                    check.Start(0, 1, age, inverse);
                    written = PlainRibbonRun(*plain, scratch, job, particles, trail, fixed, colours, uniformScale, RibbonRun<1>{nullptr, 0, 1, c}, &check);
                }
                if (written)
                    return;
            }
        }
#endif
        const RibbonStorageOrder order = FindRibbonStorageOrder(particles, c);
        if (order != kRibbonOrderNeither)
        {
            PlainRibbons(*plain, job, particles, trail, fixed, colours, uniformScale, nullptr, c, ribbons, false, longest, order == kRibbonOrderRising);
            return;
        }
    }
#endif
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

#if defined(ONDREL_TRAILS_SSE2)
    if (plain != nullptr)
    {
        PlainRibbons(*plain, job, particles, trail, fixed, colours, uniformScale, entries.data(), c, ribbons, split, longest);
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
            const float total = BuildPlainStrip(scratch, job.pointMatrix, f, [&](size_t k) {
                V3 w[4];
                for (size_t q = 0; q < 4; ++q)
                    w[q] = world[std::min(k + q, f - 1)];
                return Lanes3{_mm_setr_ps(w[0].x, w[1].x, w[2].x, w[3].x), _mm_setr_ps(w[0].y, w[1].y, w[2].y, w[3].y),
                    _mm_setr_ps(w[0].z, w[1].z, w[2].z, w[3].z)};
            });
            // One particle's trail: every point has its half width and colour.
            const __m128 h = _mm_set1_ps(a.width * fixed.width * 0.5f);
            const __m128i colour = _mm_set1_epi32(static_cast<int>(ModulateUnlessWhite(fixed.trailColour, a.colour)));
            EmitPlainStrip(
                *plain, scratch, total, f, trail, fixed, [&](size_t) -> const TrailParticleAttributes& { return a; },
                [&](size_t, __m128& hs, __m128i& colours) { hs = h, colours = colour; });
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
        // Without a colour module the particles' colours are the stored ones, read in place.
        dynamic_array<uint32_t> computed(kMemTempAlloc);
        const uint32_t* colours = particles.color.data();
        if (r.modules->color.enabled || r.modules->colorBySpeed.enabled)
        {
            computed.resize_uninitialized(((count + 3) & ~size_t(3)) + 4);
            ParticleSystem::ComputeParticleColors(*r.modules, computed.data(), particles);
            colours = computed.data();
        }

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
            BuildRibbons(out, plain, r, particles, trail, fixed, colours, uniformScale);
        else
            BuildPerParticleTrails(out, plain, r, particles, trail, fixed, colours, uniformScale);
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
