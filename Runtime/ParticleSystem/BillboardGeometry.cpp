#include "Runtime/ParticleSystem/BillboardGeometry.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#define ONDREL_BILLBOARDS_SSE2 1
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ReciprocalSqrtEstimate.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleGeometryParams.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"
#include "Runtime/Utilities/ProcessorFeatures.h"

#if defined(ONDREL_BILLBOARDS_SSE2) && ONDREL_RUNTIME_AVX
#include <immintrin.h>
#else
#undef ONDREL_RUNTIME_AVX
#define ONDREL_RUNTIME_AVX 0
#endif

namespace BillboardGeometryDetail
{
constexpr uint32_t kFlipUOffset = 0x294FB5C7u;
constexpr uint32_t kFlipVOffset = 0x00D4CB82u;
constexpr size_t kDefaultVertexSize = 36;
// Record buffers up to this size live on the stack.
constexpr size_t kStackRecordBytes = 1999;

// The quad families sharing the per-group steps: camera-facing billboards, quads stretched along
// the motion relative to the camera, and quads flat in a world plane (horizontal or vertical).
enum QuadKind
{
    kQuadBillboard = 0,
    kQuadStretched = 1,
    kQuadFlat = 2,
};

enum AlignmentKind
{
    kAlignMatrix = 0,
    kAlignFacing = 1,
    kAlignVelocity = 2,
};

struct V3
{
    float x, y, z;
};
inline V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The fallback when the squared length is at most 1e-30.
inline V3 Normalize(V3 v, V3 fallback)
{
    const float l2 = Dot(v, v);
    if (!(l2 > 1e-30f))
        return fallback;
    return v * (1.0f / std::sqrt(l2));
}
inline V3 Column(const Matrix4x4f& m, int c)
{
    return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]};
}
inline V3 Rotate(const Matrix4x4f& m, V3 v)
{
    return Column(m, 0) * v.x + Column(m, 1) * v.y + Column(m, 2) * v.z;
}
inline V3 TransformPoint(const Matrix4x4f& m, V3 p)
{
    return Rotate(m, p) + Column(m, 3);
}

inline float Nearest(float u)
{
    // Adding and subtracting 2^23 with the value's sign rounds to the nearest integer.
    const float big = std::copysign(8388608.0f, u);
    return (u + big) - big;
}
inline float SinePolynomial(float x)
{
    const float x2 = x * x;
    return x * (6.283185f + x2 * (-41.34166f + x2 * (81.60182f + x2 * (-76.56862f + x2 * 39.657032f))));
}

inline void Put(uint8_t*& out, const void* data, size_t bytes)
{
    std::memcpy(out, data, bytes);
    out += bytes;
}

// The four UV corners of one set (third and fourth components for the second set's blend data).
struct UVSet
{
    float uv[4][4];
};

void DefaultUVs(UVSet& set)
{
    static const float kCorners[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (int j = 0; j < 4; ++j)
    {
        set.uv[j][0] = kCorners[j][0];
        set.uv[j][1] = kCorners[j][1];
        set.uv[j][2] = set.uv[j][3] = 0.0f;
    }
}

void RectUVs(UVSet& set, float u0, float v0, float u1, float v1)
{
    set.uv[0][0] = u0, set.uv[0][1] = v1;
    set.uv[1][0] = u1, set.uv[1][1] = v1;
    set.uv[2][0] = u1, set.uv[2][1] = v0;
    set.uv[3][0] = u0, set.uv[3][1] = v0;
}

void GridUVs(UVSet& set, float frame, float row, int tilesX, float invX, float invY)
{
    const float uL = (frame - static_cast<float>(tilesX) * row) * invX;
    const float vB = 1.0f - invY - row * invY;
    RectUVs(set, uL, vB, uL + invX, vB + invY);
}

// The texture-sheet UVs of one particle at frame value f.
void SheetUVs(const ParticleGeometryParams& params, const UVModule& uv, bool spriteMode, bool secondSet, float f, UVSet& first,
    UVSet& second)
{
    const uint32_t mask = params.UVChannelMask();
    const float g = std::floor(f);
    const int tilesX = params.TilesX() > 0 ? params.TilesX() : 1;
    const size_t sprites = uv.spriteFrameInfos.size();
    auto spriteRect = [&](float frame, UVSet& set) {
        if (sprites == 0)
            return;
        size_t k = frame < 0.0f ? 0 : static_cast<size_t>(frame);
        if (k >= sprites)
            k = sprites - 1;
        const SpriteFrameInfo& s = uv.spriteFrameInfos[k];
        RectUVs(set, s.uvMin[0], s.uvMin[1], s.uvMax[0], s.uvMax[1]);
    };
    if (mask & 1u)
    {
        if (spriteMode)
            spriteRect(g, first);
        else
            GridUVs(first, g, std::floor(f * params.invTilesX), tilesX, params.invTilesX, params.invTilesY);
    }
    if ((mask & 2u) && secondSet)
    {
        if (spriteMode)
            spriteRect(g + 1.0f >= params.frameCount ? 0.0f : g + 1.0f, second);
        else
            GridUVs(second, g + 1.0f, std::floor((f + 1.0f) * params.invTilesX), tilesX, params.invTilesX, params.invTilesY);
        for (int j = 0; j < 4; ++j)
        {
            second.uv[j][2] = f - g;
            second.uv[j][3] = f;
        }
    }
}

// Step 5: the half extents after the on-screen size clamp (0 for particles at the end of life).
inline void ClampedHalfExtents(float sizeX, float sizeY, float age, float m0, float m1, float& hx, float& hy)
{
    const float q = std::fmax(std::fmax(sizeX, sizeY), 1e-6f);
    const float lo = m0 >= 0.0f ? std::fmax(q, m0) * 0.5f : 0.0f;
    const float h = m1 >= 0.0f ? std::fmin(lo, m1 * 0.5f) : lo;
    // The larger size scales to h itself (the four-lane quads skip the division that way).
    hx = sizeX == q ? h : sizeX * h / q;
    hy = sizeY == q ? h : sizeY * h / q;
    if (!(age < 100.0f))
        hx = hy = 0.0f;
}

#if defined(ONDREL_BILLBOARDS_SSE2)
// Four lanes of SSE for the common case: plain family, roll, a matrix basis, the default
// streams, no sheet and no flip. Positions take the scalar path's operations in its order (the
// same bits); normals normalise by a refined reciprocal square root estimate.
inline __m128 Nearest4(__m128 u)
{
    const __m128 sign = _mm_and_ps(u, _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u))));
    const __m128 big = _mm_or_ps(_mm_set1_ps(8388608.0f), sign);
    return _mm_sub_ps(_mm_add_ps(u, big), big);
}
inline __m128 Abs4(__m128 x)
{
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}
inline __m128 SinePolynomial4(__m128 x)
{
    const __m128 x2 = _mm_mul_ps(x, x);
    __m128 r = _mm_add_ps(_mm_set1_ps(-76.56862f), _mm_mul_ps(x2, _mm_set1_ps(39.657032f)));
    r = _mm_add_ps(_mm_set1_ps(81.60182f), _mm_mul_ps(x2, r));
    r = _mm_add_ps(_mm_set1_ps(-41.34166f), _mm_mul_ps(x2, r));
    r = _mm_add_ps(_mm_set1_ps(6.283185f), _mm_mul_ps(x2, r));
    return _mm_mul_ps(x, r);
}
struct V3x4
{
    __m128 x, y, z;
};
inline V3x4 Mul(const V3x4& a, __m128 s)
{
    return {_mm_mul_ps(a.x, s), _mm_mul_ps(a.y, s), _mm_mul_ps(a.z, s)};
}
inline V3x4 Add(const V3x4& a, const V3x4& b)
{
    return {_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z)};
}
inline V3x4 Sub(const V3x4& a, const V3x4& b)
{
    return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}
inline V3x4 Broadcast(V3 v)
{
    return {_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z)};
}
// Normalised, or zero where the squared length is at most 1e-30.
inline V3x4 Normalize0(const V3x4& v)
{
    const __m128 l2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)), _mm_mul_ps(v.z, v.z));
    const __m128 ok = _mm_cmpgt_ps(l2, _mm_set1_ps(1e-30f));
    // A reciprocal square root estimate refined by two Newton steps.
    __m128 inv = _mm_rsqrt_ps(l2);
    const __m128 halfL2 = _mm_mul_ps(l2, _mm_set1_ps(0.5f));
    inv = _mm_mul_ps(inv, _mm_sub_ps(_mm_set1_ps(1.5f), _mm_mul_ps(halfL2, _mm_mul_ps(inv, inv))));
    inv = _mm_and_ps(ok, _mm_mul_ps(inv, _mm_sub_ps(_mm_set1_ps(1.5f), _mm_mul_ps(halfL2, _mm_mul_ps(inv, inv)))));
    return {_mm_and_ps(ok, _mm_mul_ps(v.x, inv)), _mm_and_ps(ok, _mm_mul_ps(v.y, inv)), _mm_and_ps(ok, _mm_mul_ps(v.z, inv))};
}

// v normalised and scaled by `scale`, or zero where the squared length is at most 1e-30: a
// reciprocal square root estimate refined by one Newton step (about 23 bits, ample for a bend).
inline V3x4 ScaledUnit0(const V3x4& v, __m128 scale)
{
    const __m128 l2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)), _mm_mul_ps(v.z, v.z));
    const __m128 ok = _mm_cmpgt_ps(l2, _mm_set1_ps(1e-30f));
    __m128 inv = _mm_rsqrt_ps(l2);
    inv = _mm_mul_ps(inv, _mm_sub_ps(_mm_set1_ps(1.5f), _mm_mul_ps(_mm_mul_ps(l2, _mm_set1_ps(0.5f)), _mm_mul_ps(inv, inv))));
    // The components of a vector that short are tiny and finite: a zero factor zeroes them.
    const __m128 k = _mm_and_ps(ok, _mm_mul_ps(inv, scale));
    return {_mm_mul_ps(v.x, k), _mm_mul_ps(v.y, k), _mm_mul_ps(v.z, k)};
}

// The four quads of four particles: centre c, the corner offsets o0 (corners 0 and 2) and o1
// (corners 1 and 3), their bends nA and nB. Each lane's first four floats of a corner are
// (c, base x) ± (offset, bend x): three transposes give those pairs for all four corners. Floats
// 4 to 7 are the pairs (base y, base z) ± (bend y, bend z), the colour and u; v follows. Vertex j
// of lane l is at out + (4 l + j) × 36. The default UVs: (0, 1), (1, 1), (1, 0), (0, 0).
inline void WritePlainQuads4(uint8_t* out, const V3x4& c, __m128 baseX, __m128 baseYZ, const V3x4& o0, const V3x4& o1, const V3x4& nA,
    const V3x4& nB, __m128 colorBits)
{
    constexpr size_t kLane = 4 * kDefaultVertexSize / sizeof(float);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 c0 = c.x, c1 = c.y, c2 = c.z, c3 = baseX;
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    __m128 p0 = o0.x, p1 = o0.y, p2 = o0.z, p3 = nA.x;
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    __m128 q0 = o1.x, q1 = o1.y, q2 = o1.z, q3 = nB.x;
    _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
    const __m128 aLo = _mm_unpacklo_ps(nA.y, nA.z), aHi = _mm_unpackhi_ps(nA.y, nA.z);
    const __m128 bLo = _mm_unpacklo_ps(nB.y, nB.z), bHi = _mm_unpackhi_ps(nB.y, nB.z);
    const __m128 cu0lo = _mm_unpacklo_ps(colorBits, zero), cu0hi = _mm_unpackhi_ps(colorBits, zero);
    const __m128 cu1lo = _mm_unpacklo_ps(colorBits, one), cu1hi = _mm_unpackhi_ps(colorBits, one);
    auto writeCorner = [out](int j, __m128 f0, __m128 f1, __m128 f2, __m128 f3, __m128 nLo, __m128 nHi, __m128 culo, __m128 cuhi, float v) {
        float* vertex = reinterpret_cast<float*>(out + static_cast<size_t>(j) * kDefaultVertexSize);
        _mm_storeu_ps(vertex, f0);
        _mm_storeu_ps(vertex + 4, _mm_movelh_ps(nLo, culo));
        vertex[8] = v;
        _mm_storeu_ps(vertex + kLane, f1);
        _mm_storeu_ps(vertex + kLane + 4, _mm_movehl_ps(culo, nLo));
        vertex[kLane + 8] = v;
        _mm_storeu_ps(vertex + 2 * kLane, f2);
        _mm_storeu_ps(vertex + 2 * kLane + 4, _mm_movelh_ps(nHi, cuhi));
        vertex[2 * kLane + 8] = v;
        _mm_storeu_ps(vertex + 3 * kLane, f3);
        _mm_storeu_ps(vertex + 3 * kLane + 4, _mm_movehl_ps(cuhi, nHi));
        vertex[3 * kLane + 8] = v;
    };
    writeCorner(0, _mm_add_ps(c0, p0), _mm_add_ps(c1, p1), _mm_add_ps(c2, p2), _mm_add_ps(c3, p3), _mm_add_ps(baseYZ, aLo), _mm_add_ps(baseYZ, aHi),
        cu0lo, cu0hi, 1.0f);
    writeCorner(2, _mm_sub_ps(c0, p0), _mm_sub_ps(c1, p1), _mm_sub_ps(c2, p2), _mm_sub_ps(c3, p3), _mm_sub_ps(baseYZ, aLo), _mm_sub_ps(baseYZ, aHi),
        cu1lo, cu1hi, 0.0f);
    writeCorner(1, _mm_add_ps(c0, q0), _mm_add_ps(c1, q1), _mm_add_ps(c2, q2), _mm_add_ps(c3, q3), _mm_add_ps(baseYZ, bLo), _mm_add_ps(baseYZ, bHi),
        cu1lo, cu1hi, 1.0f);
    writeCorner(3, _mm_sub_ps(c0, q0), _mm_sub_ps(c1, q1), _mm_sub_ps(c2, q2), _mm_sub_ps(c3, q3), _mm_sub_ps(baseYZ, bLo), _mm_sub_ps(baseYZ, bHi),
        cu0lo, cu0hi, 0.0f);
}

// Quads of more bytes than this are written past the caches: a core's caches hold a few MiB, and
// larger outputs would only evict lines there (and read each line before writing it) for an
// upload that finds them gone anyway.
constexpr size_t kStreamedQuadBytes = size_t(4) << 20;

// One particle's four vertices (corner j: floats 0 to 3 fj, 4 to 7 nj, 8 v) as WritePlainQuads4
// lays them out, written past the caches: the 144 bytes are nine aligned blocks of 16 (quad
// aligned to 16), stored without reading their cache lines first.
inline void StreamParticleQuad(float* quad, __m128 f0, __m128 n0, __m128 f1, __m128 n1, __m128 f2, __m128 n2, __m128 f3, __m128 n3)
{
    const __m128 one = _mm_set1_ps(1.0f);
    // Vertex 0 (v 1), 1 (v 1), 2 (v 0), 3 (v 0): floats 0 to 3 of each are f, 4 to 7 n, 8 v.
    const __m128 r1 = _mm_shuffle_ps(f1, f1, _MM_SHUFFLE(2, 1, 0, 3)); // f1[3] f1[0] f1[1] f1[2]
    const __m128 rn1 = _mm_shuffle_ps(n1, n1, _MM_SHUFFLE(2, 1, 0, 3)); // n1[3] n1[0] n1[1] n1[2]
    const __m128 t3 = _mm_shuffle_ps(f3, n3, _MM_SHUFFLE(0, 0, 3, 2)); // f3[2] f3[3] n3[0] n3[0]
    _mm_stream_ps(quad, f0);
    _mm_stream_ps(quad + 4, n0);
    _mm_stream_ps(quad + 8, _mm_move_ss(r1, one));
    _mm_stream_ps(quad + 12, _mm_move_ss(rn1, r1));
    _mm_stream_ps(quad + 16, _mm_movelh_ps(_mm_unpacklo_ps(rn1, one), f2));
    _mm_stream_ps(quad + 20, _mm_shuffle_ps(f2, n2, _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_stream_ps(quad + 24, _mm_shuffle_ps(n2, _mm_unpacklo_ps(_mm_setzero_ps(), f3), _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_stream_ps(quad + 28, _mm_shuffle_ps(f3, t3, _MM_SHUFFLE(2, 1, 2, 1)));
    _mm_stream_ps(quad + 32, _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(n3), 4)));
}

// WritePlainQuads4 with streamed stores, particle by particle (out aligned to 16). Its first steps
// are WritePlainQuads4's, written out again: handed over in a struct of rows they ran slower.
inline void StreamPlainQuads4(uint8_t* out, const V3x4& c, __m128 baseX, __m128 baseYZ, const V3x4& o0, const V3x4& o1, const V3x4& nA,
    const V3x4& nB, __m128 colorBits)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 c0 = c.x, c1 = c.y, c2 = c.z, c3 = baseX;
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    __m128 p0 = o0.x, p1 = o0.y, p2 = o0.z, p3 = nA.x;
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    __m128 q0 = o1.x, q1 = o1.y, q2 = o1.z, q3 = nB.x;
    _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
    const __m128 aLo = _mm_unpacklo_ps(nA.y, nA.z), aHi = _mm_unpackhi_ps(nA.y, nA.z);
    const __m128 bLo = _mm_unpacklo_ps(nB.y, nB.z), bHi = _mm_unpackhi_ps(nB.y, nB.z);
    const __m128 cu0lo = _mm_unpacklo_ps(colorBits, zero), cu0hi = _mm_unpackhi_ps(colorBits, zero);
    const __m128 cu1lo = _mm_unpacklo_ps(colorBits, one), cu1hi = _mm_unpackhi_ps(colorBits, one);
    // Corners 0 and 3 carry u 0, corners 1 and 2 u 1 (the colour rows cu0 and cu1).
    const __m128 nA0lo = _mm_add_ps(baseYZ, aLo), nA0hi = _mm_add_ps(baseYZ, aHi);
    const __m128 nA2lo = _mm_sub_ps(baseYZ, aLo), nA2hi = _mm_sub_ps(baseYZ, aHi);
    const __m128 nB1lo = _mm_add_ps(baseYZ, bLo), nB1hi = _mm_add_ps(baseYZ, bHi);
    const __m128 nB3lo = _mm_sub_ps(baseYZ, bLo), nB3hi = _mm_sub_ps(baseYZ, bHi);
    float* quad = reinterpret_cast<float*>(out);
    constexpr size_t kQuad = 4 * kDefaultVertexSize / sizeof(float);
    StreamParticleQuad(quad, _mm_add_ps(c0, p0), _mm_movelh_ps(nA0lo, cu0lo), _mm_add_ps(c0, q0), _mm_movelh_ps(nB1lo, cu1lo),
        _mm_sub_ps(c0, p0), _mm_movelh_ps(nA2lo, cu1lo), _mm_sub_ps(c0, q0), _mm_movelh_ps(nB3lo, cu0lo));
    StreamParticleQuad(quad + kQuad, _mm_add_ps(c1, p1), _mm_movehl_ps(cu0lo, nA0lo), _mm_add_ps(c1, q1), _mm_movehl_ps(cu1lo, nB1lo),
        _mm_sub_ps(c1, p1), _mm_movehl_ps(cu1lo, nA2lo), _mm_sub_ps(c1, q1), _mm_movehl_ps(cu0lo, nB3lo));
    StreamParticleQuad(quad + 2 * kQuad, _mm_add_ps(c2, p2), _mm_movelh_ps(nA0hi, cu0hi), _mm_add_ps(c2, q2), _mm_movelh_ps(nB1hi, cu1hi),
        _mm_sub_ps(c2, p2), _mm_movelh_ps(nA2hi, cu1hi), _mm_sub_ps(c2, q2), _mm_movelh_ps(nB3hi, cu0hi));
    StreamParticleQuad(quad + 3 * kQuad, _mm_add_ps(c3, p3), _mm_movehl_ps(cu0hi, nA0hi), _mm_add_ps(c3, q3), _mm_movehl_ps(cu1hi, nB1hi),
        _mm_sub_ps(c3, p3), _mm_movehl_ps(cu1hi, nA2hi), _mm_sub_ps(c3, q3), _mm_movehl_ps(cu0hi, nB3hi));
}

#if ONDREL_RUNTIME_AVX
// Eight lanes of AVX for the same quads where the processor has it: the four-lane kernel's
// operations, lane for lane and in its order (no fused products), so the same bits; each half
// of eight is then written as four.
struct V3x8
{
    __m256 x, y, z;
};
[[gnu::target("avx")]] inline __m256 Nearest8(__m256 u)
{
    const __m256 sign = _mm256_and_ps(u, _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(0x80000000u))));
    const __m256 big = _mm256_or_ps(_mm256_set1_ps(8388608.0f), sign);
    return _mm256_sub_ps(_mm256_add_ps(u, big), big);
}
[[gnu::target("avx")]] inline __m256 Abs8(__m256 x)
{
    return _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
}
[[gnu::target("avx")]] inline __m256 SinePolynomial8(__m256 x)
{
    const __m256 x2 = _mm256_mul_ps(x, x);
    __m256 r = _mm256_add_ps(_mm256_set1_ps(-76.56862f), _mm256_mul_ps(x2, _mm256_set1_ps(39.657032f)));
    r = _mm256_add_ps(_mm256_set1_ps(81.60182f), _mm256_mul_ps(x2, r));
    r = _mm256_add_ps(_mm256_set1_ps(-41.34166f), _mm256_mul_ps(x2, r));
    r = _mm256_add_ps(_mm256_set1_ps(6.283185f), _mm256_mul_ps(x2, r));
    return _mm256_mul_ps(x, r);
}
[[gnu::target("avx")]] inline V3x8 Mul(const V3x8& a, __m256 s)
{
    return {_mm256_mul_ps(a.x, s), _mm256_mul_ps(a.y, s), _mm256_mul_ps(a.z, s)};
}
[[gnu::target("avx")]] inline V3x8 Add(const V3x8& a, const V3x8& b)
{
    return {_mm256_add_ps(a.x, b.x), _mm256_add_ps(a.y, b.y), _mm256_add_ps(a.z, b.z)};
}
[[gnu::target("avx")]] inline V3x8 Sub(const V3x8& a, const V3x8& b)
{
    return {_mm256_sub_ps(a.x, b.x), _mm256_sub_ps(a.y, b.y), _mm256_sub_ps(a.z, b.z)};
}
[[gnu::target("avx")]] inline V3x8 Broadcast8(V3 v)
{
    return {_mm256_set1_ps(v.x), _mm256_set1_ps(v.y), _mm256_set1_ps(v.z)};
}
// As ScaledUnit0, eight lanes.
[[gnu::target("avx")]] inline V3x8 ScaledUnit0(const V3x8& v, __m256 scale)
{
    const __m256 l2 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(v.x, v.x), _mm256_mul_ps(v.y, v.y)), _mm256_mul_ps(v.z, v.z));
    const __m256 ok = _mm256_cmp_ps(l2, _mm256_set1_ps(1e-30f), _CMP_GT_OQ);
    __m256 inv = _mm256_rsqrt_ps(l2);
    inv = _mm256_mul_ps(inv, _mm256_sub_ps(_mm256_set1_ps(1.5f), _mm256_mul_ps(_mm256_mul_ps(l2, _mm256_set1_ps(0.5f)), _mm256_mul_ps(inv, inv))));
    const __m256 k = _mm256_and_ps(ok, _mm256_mul_ps(inv, scale));
    return {_mm256_mul_ps(v.x, k), _mm256_mul_ps(v.y, k), _mm256_mul_ps(v.z, k)};
}
[[gnu::target("avx")]] inline V3x4 Low(const V3x8& v)
{
    return {_mm256_castps256_ps128(v.x), _mm256_castps256_ps128(v.y), _mm256_castps256_ps128(v.z)};
}
[[gnu::target("avx")]] inline V3x4 High(const V3x8& v)
{
    return {_mm256_extractf128_ps(v.x, 1), _mm256_extractf128_ps(v.y, 1), _mm256_extractf128_ps(v.z, 1)};
}

// The particles of whole groups of eight in storage order from the first; returns how many it
// wrote (a multiple of 8). The rest go four at a time.
template<bool kEvenBasis, bool kStream>
[[gnu::target("avx")]] size_t GeneratePlainRollBillboards8T(uint8_t* out, const ParticleGeometryParams& params, V3 b1, V3 b2,
    const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch)
{
    const size_t count = particles.GetParticleCount() / 8 * 8;
    const float* px = particles.position[0].data();
    const float* py = particles.position[1].data();
    const float* pz = particles.position[2].data();
    const float* rz = particles.rotation[2].data();
    const float* sizes = (particles.hasSize ? particles.size : particles.startSize)[0].data();
    const float* ages = particles.agePercent.data();
    const uint32_t* colors = scratch.colors != nullptr ? scratch.colors : particles.color.data();
    const Matrix4x4f& m = params.particleToWorld;
    const __m256 m0 = _mm256_set1_ps(m[0]), m1 = _mm256_set1_ps(m[1]), m2 = _mm256_set1_ps(m[2]);
    const __m256 m4 = _mm256_set1_ps(m[4]), m5 = _mm256_set1_ps(m[5]), m6 = _mm256_set1_ps(m[6]);
    const __m256 m8 = _mm256_set1_ps(m[8]), m9 = _mm256_set1_ps(m[9]), m10 = _mm256_set1_ps(m[10]);
    const __m256 m12 = _mm256_set1_ps(m[12]), m13 = _mm256_set1_ps(m[13]), m14 = _mm256_set1_ps(m[14]);
    const __m256 dx = _mm256_set1_ps(params.depthPlane[0]), dy = _mm256_set1_ps(params.depthPlane[1]);
    const __m256 dz = _mm256_set1_ps(params.depthPlane[2]), dw = _mm256_set1_ps(params.depthPlane[3]);
    const __m256 orthoMin = _mm256_set1_ps(params.orthoMin), perspectiveMin = _mm256_set1_ps(params.perspectiveMin);
    const __m256 orthoMax = _mm256_set1_ps(params.orthoMax), perspectiveMax = _mm256_set1_ps(params.perspectiveMax);
    const V3x8 e1 = Broadcast8(b1), e2 = Broadcast8(b2);
    const __m128 baseX = _mm_set1_ps(params.baseNormal[0]);
    const __m128 baseYZ = _mm_setr_ps(params.baseNormal[1], params.baseNormal[2], params.baseNormal[1], params.baseNormal[2]);
    const __m256 bend = _mm256_set1_ps(params.normalBendFactor);
    const float e11 = Dot(b1, b1), e22 = Dot(b2, b2);
    const __m256 evenBend = _mm256_set1_ps(kEvenBasis ? params.normalBendFactor / std::sqrt(e11 + e22) : 0.0f);
    const __m256 evenMinHalfExtent2 = _mm256_set1_ps(kEvenBasis ? 1e-30f / (e11 + e22) : 0.0f);
    const __m256 signBit = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(0x80000000u)));
    const __m256 zero = _mm256_setzero_ps();
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 quarter = _mm256_set1_ps(0.25f);
    const __m256 minSize = _mm256_set1_ps(1e-6f);
    const __m256 fullAge = _mm256_set1_ps(100.0f);
    const __m256 inverseTwoPi = _mm256_set1_ps(0.15915494f);
    for (size_t s = 0; s < count; s += 8)
    {
        const __m256 x = _mm256_loadu_ps(px + s), y = _mm256_loadu_ps(py + s), z = _mm256_loadu_ps(pz + s);
        const __m256 roll = _mm256_loadu_ps(rz + s), size = _mm256_loadu_ps(sizes + s), age = _mm256_loadu_ps(ages + s);
        const __m256 colorBits = _mm256_loadu_ps(reinterpret_cast<const float*>(colors + s));
        const V3x8 c = {_mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m0, x), _mm256_mul_ps(m4, y)), _mm256_mul_ps(m8, z)), m12),
            _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m1, x), _mm256_mul_ps(m5, y)), _mm256_mul_ps(m9, z)), m13),
            _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m2, x), _mm256_mul_ps(m6, y)), _mm256_mul_ps(m10, z)), m14)};
        const __m256 d = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, x), _mm256_mul_ps(dy, y)), _mm256_mul_ps(dz, z)), dw);
        const __m256 lowLimit = _mm256_add_ps(orthoMin, _mm256_mul_ps(perspectiveMin, d));
        const __m256 highLimit = _mm256_add_ps(orthoMax, _mm256_mul_ps(perspectiveMax, d));
        const __m256 q = _mm256_max_ps(size, minSize);
        const __m256 lo = _mm256_and_ps(_mm256_cmp_ps(lowLimit, zero, _CMP_GE_OQ), _mm256_mul_ps(_mm256_max_ps(lowLimit, q), half));
        const __m256 capped = _mm256_min_ps(_mm256_mul_ps(highLimit, half), lo);
        const __m256 useMax = _mm256_cmp_ps(highLimit, zero, _CMP_GE_OQ);
        const __m256 h = _mm256_or_ps(_mm256_and_ps(useMax, capped), _mm256_andnot_ps(useMax, lo));
        const __m256 sizeIsQ = _mm256_cmp_ps(size, q, _CMP_EQ_OQ);
        __m256 scaled = h;
        if (_mm256_movemask_ps(sizeIsQ) != 0xFF)
            scaled = _mm256_or_ps(_mm256_and_ps(sizeIsQ, h), _mm256_andnot_ps(sizeIsQ, _mm256_div_ps(_mm256_mul_ps(size, h), q)));
        const __m256 hx = _mm256_and_ps(_mm256_cmp_ps(age, fullAge, _CMP_LT_OQ), scaled);
        const __m256 u = _mm256_mul_ps(roll, inverseTwoPi);
        const __m256 cosZ = SinePolynomial8(_mm256_sub_ps(quarter, Abs8(_mm256_sub_ps(u, Nearest8(u)))));
        const __m256 w = _mm256_sub_ps(u, quarter);
        const __m256 sinZ = SinePolynomial8(_mm256_sub_ps(quarter, Abs8(_mm256_sub_ps(w, Nearest8(w)))));
        const V3x8 a1 = Sub(Mul(e1, cosZ), Mul(e2, sinZ));
        const V3x8 a2 = Add(Mul(e1, sinZ), Mul(e2, cosZ));
        const V3x8 A = Mul(a1, hx);
        const V3x8 B = Mul(a2, hx);
        const V3x8 o0 = Sub(B, A);
        const V3x8 o1 = Add(A, B);
        V3x8 nA, nB;
        if (kEvenBasis)
        {
            const __m256 ok = _mm256_cmp_ps(_mm256_mul_ps(hx, hx), evenMinHalfExtent2, _CMP_GT_OQ);
            const __m256 k = _mm256_and_ps(ok, _mm256_xor_ps(evenBend, _mm256_and_ps(hx, signBit)));
            nA = Mul(Sub(a2, a1), k);
            nB = Mul(Add(a1, a2), k);
        }
        else
        {
            nA = ScaledUnit0(o0, bend);
            nB = ScaledUnit0(o1, bend);
        }
        if (kStream)
        {
            StreamPlainQuads4(out, Low(c), baseX, baseYZ, Low(o0), Low(o1), Low(nA), Low(nB), _mm256_castps256_ps128(colorBits));
            StreamPlainQuads4(out + 16 * kDefaultVertexSize, High(c), baseX, baseYZ, High(o0), High(o1), High(nA), High(nB),
                _mm256_extractf128_ps(colorBits, 1));
        }
        else
        {
            WritePlainQuads4(out, Low(c), baseX, baseYZ, Low(o0), Low(o1), Low(nA), Low(nB), _mm256_castps256_ps128(colorBits));
            WritePlainQuads4(out + 16 * kDefaultVertexSize, High(c), baseX, baseYZ, High(o0), High(o1), High(nA), High(nB),
                _mm256_extractf128_ps(colorBits, 1));
        }
        out += 32 * kDefaultVertexSize;
    }
    return count;
}
#endif // ONDREL_RUNTIME_AVX

// With an even basis (e1 and e2 orthogonal and of equal length) a2 − a1 and a1 + a2 are as long
// as each other for every roll: the bends are those vectors times one factor, with no square root.
// From particle `first` (a multiple of 4) on.
template<bool kEvenBasis>
void GeneratePlainRollBillboards4T(uint8_t* out, const ParticleGeometryParams& params, V3 b1, V3 b2,
    const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch, size_t first, bool stream)
{
    const size_t count = particles.GetParticleCount();
    const float* px = particles.position[0].data();
    const float* py = particles.position[1].data();
    const float* pz = particles.position[2].data();
    const float* rz = particles.rotation[2].data();
    const float* sizes = (particles.hasSize ? particles.size : particles.startSize)[0].data();
    const float* ages = particles.agePercent.data();
    const uint32_t* colors = scratch.colors != nullptr ? scratch.colors : particles.color.data();
    const ParticleSortRecord* order = scratch.drawOrder;
    // Every constant in a local: the vertex stores may alias anything a reference reaches, which
    // would reload and re-broadcast it in every group.
    const Matrix4x4f& m = params.particleToWorld;
    const __m128 m0 = _mm_set1_ps(m[0]), m1 = _mm_set1_ps(m[1]), m2 = _mm_set1_ps(m[2]);
    const __m128 m4 = _mm_set1_ps(m[4]), m5 = _mm_set1_ps(m[5]), m6 = _mm_set1_ps(m[6]);
    const __m128 m8 = _mm_set1_ps(m[8]), m9 = _mm_set1_ps(m[9]), m10 = _mm_set1_ps(m[10]);
    const __m128 m12 = _mm_set1_ps(m[12]), m13 = _mm_set1_ps(m[13]), m14 = _mm_set1_ps(m[14]);
    const __m128 dx = _mm_set1_ps(params.depthPlane[0]), dy = _mm_set1_ps(params.depthPlane[1]);
    const __m128 dz = _mm_set1_ps(params.depthPlane[2]), dw = _mm_set1_ps(params.depthPlane[3]);
    const __m128 orthoMin = _mm_set1_ps(params.orthoMin), perspectiveMin = _mm_set1_ps(params.perspectiveMin);
    const __m128 orthoMax = _mm_set1_ps(params.orthoMax), perspectiveMax = _mm_set1_ps(params.perspectiveMax);
    const V3x4 e1 = Broadcast(b1), e2 = Broadcast(b2);
    const __m128 baseX = _mm_set1_ps(params.baseNormal[0]);
    const __m128 baseYZ = _mm_setr_ps(params.baseNormal[1], params.baseNormal[2], params.baseNormal[1], params.baseNormal[2]);
    const __m128 bend = _mm_set1_ps(params.normalBendFactor);
    const float e11 = Dot(b1, b1), e22 = Dot(b2, b2);
    const __m128 evenBend = _mm_set1_ps(kEvenBasis ? params.normalBendFactor / std::sqrt(e11 + e22) : 0.0f);
    // Below this squared half extent the offsets' squared length is at most 1e-30: no bend.
    const __m128 evenMinHalfExtent2 = _mm_set1_ps(kEvenBasis ? 1e-30f / (e11 + e22) : 0.0f);
    const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
    const __m128 zero = _mm_setzero_ps();
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 quarter = _mm_set1_ps(0.25f);
    const __m128 minSize = _mm_set1_ps(1e-6f);
    const __m128 fullAge = _mm_set1_ps(100.0f);
    const __m128 inverseTwoPi = _mm_set1_ps(0.15915494f);
    for (size_t s = first; s < count; s += 4)
    {
        __m128 x, y, z, roll, size, age, colorBits;
        if (order == nullptr && s + 4 <= count)
        {
            x = _mm_loadu_ps(px + s);
            y = _mm_loadu_ps(py + s);
            z = _mm_loadu_ps(pz + s);
            roll = _mm_loadu_ps(rz + s);
            size = _mm_loadu_ps(sizes + s);
            age = _mm_loadu_ps(ages + s);
            colorBits = _mm_loadu_ps(reinterpret_cast<const float*>(colors + s));
        }
        else
        {
            alignas(16) float gx[4], gy[4], gz[4], gr[4], gs[4], ga[4];
            alignas(16) uint32_t gc[4];
            for (int lane = 0; lane < 4; ++lane)
            {
                size_t i = s + static_cast<size_t>(lane);
                if (order != nullptr)
                    i = order[i].index;
                else if (i >= count)
                    i = count - 1;
                gx[lane] = px[i], gy[lane] = py[i], gz[lane] = pz[i], gr[lane] = rz[i], gs[lane] = sizes[i], ga[lane] = ages[i];
                gc[lane] = colors[i];
            }
            x = _mm_load_ps(gx), y = _mm_load_ps(gy), z = _mm_load_ps(gz);
            roll = _mm_load_ps(gr), size = _mm_load_ps(gs), age = _mm_load_ps(ga);
            colorBits = _mm_load_ps(reinterpret_cast<const float*>(gc));
        }
        const V3x4 c = {_mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, x), _mm_mul_ps(m4, y)), _mm_mul_ps(m8, z)), m12),
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m1, x), _mm_mul_ps(m5, y)), _mm_mul_ps(m9, z)), m13),
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m2, x), _mm_mul_ps(m6, y)), _mm_mul_ps(m10, z)), m14)};
        const __m128 d = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, x), _mm_mul_ps(dy, y)), _mm_mul_ps(dz, z)), dw);
        const __m128 lowLimit = _mm_add_ps(orthoMin, _mm_mul_ps(perspectiveMin, d));
        const __m128 highLimit = _mm_add_ps(orthoMax, _mm_mul_ps(perspectiveMax, d));
        // Size clamp (size y is size x in the plain family).
        const __m128 q = _mm_max_ps(size, minSize);
        const __m128 lo = _mm_and_ps(_mm_cmpge_ps(lowLimit, zero), _mm_mul_ps(_mm_max_ps(lowLimit, q), half));
        const __m128 capped = _mm_min_ps(_mm_mul_ps(highLimit, half), lo);
        const __m128 useMax = _mm_cmpge_ps(highLimit, zero);
        const __m128 h = _mm_or_ps(_mm_and_ps(useMax, capped), _mm_andnot_ps(useMax, lo));
        // A size that is its own q scales to h exactly; only smaller ones need the division.
        const __m128 sizeIsQ = _mm_cmpeq_ps(size, q);
        __m128 scaled = h;
        if (_mm_movemask_ps(sizeIsQ) != 0xF)
            scaled = _mm_or_ps(_mm_and_ps(sizeIsQ, h), _mm_andnot_ps(sizeIsQ, _mm_div_ps(_mm_mul_ps(size, h), q)));
        const __m128 hx = _mm_and_ps(_mm_cmplt_ps(age, fullAge), scaled);
        // Roll.
        const __m128 u = _mm_mul_ps(roll, inverseTwoPi);
        const __m128 cosZ = SinePolynomial4(_mm_sub_ps(quarter, Abs4(_mm_sub_ps(u, Nearest4(u)))));
        const __m128 w = _mm_sub_ps(u, quarter);
        const __m128 sinZ = SinePolynomial4(_mm_sub_ps(quarter, Abs4(_mm_sub_ps(w, Nearest4(w)))));
        const V3x4 a1 = Sub(Mul(e1, cosZ), Mul(e2, sinZ));
        const V3x4 a2 = Add(Mul(e1, sinZ), Mul(e2, cosZ));
        // Without a pivot the corners are c ± (B − A) and c ± (A + B), A = a1 hx, B = a2 hx
        // (hy = hx in this family): the same values as the general form (a negation is exact),
        // and opposite corners share their offset and bend.
        const V3x4 A = Mul(a1, hx);
        const V3x4 B = Mul(a2, hx);
        const V3x4 o0 = Sub(B, A);
        const V3x4 o1 = Add(A, B);
        V3x4 nA, nB;
        if (kEvenBasis)
        {
            // A negative half extent turns the offsets, and so the bends, around.
            const __m128 ok = _mm_cmpgt_ps(_mm_mul_ps(hx, hx), evenMinHalfExtent2);
            const __m128 k = _mm_and_ps(ok, _mm_xor_ps(evenBend, _mm_and_ps(hx, signBit)));
            nA = Mul(Sub(a2, a1), k);
            nB = Mul(Add(a1, a2), k);
        }
        else
        {
            nA = ScaledUnit0(o0, bend);
            nB = ScaledUnit0(o1, bend);
        }
        if (stream)
            StreamPlainQuads4(out, c, baseX, baseYZ, o0, o1, nA, nB, colorBits);
        else
            WritePlainQuads4(out, c, baseX, baseYZ, o0, o1, nA, nB, colorBits);
        out += 16 * kDefaultVertexSize;
    }
}

// The common quads: plain family, roll, a matrix basis, the default streams, no sheet, no flip.
void GeneratePlainRollBillboards4(uint8_t* out, const ParticleGeometryParams& params, V3 b1, V3 b2,
    const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch)
{
    const float e11 = Dot(b1, b1), e22 = Dot(b2, b2), e12 = Dot(b1, b2);
    // Within these bounds the even form's bends differ from the normalised ones by about 1e-6.
    const bool even = e11 > 1e-30f && std::fabs(e11 - e22) <= 1e-6f * e11 && std::fabs(e12) <= 1e-6f * e11;
    // Quads far larger than the caches go past them (aligned output only).
    const size_t bytes = ((particles.GetParticleCount() + 3) & ~size_t(3)) * 4 * kDefaultVertexSize;
    const bool stream = bytes > kStreamedQuadBytes && (reinterpret_cast<uintptr_t>(out) & 15) == 0;
    size_t first = 0;
#if ONDREL_RUNTIME_AVX
    // Eight at a time in storage order; a draw order gathers, four at a time.
    if (scratch.drawOrder == nullptr && particles.GetParticleCount() >= 8 && ProcessorHasAvx())
    {
        // One loop per store kind: with both kinds in one loop the compiler spills more of the
        // generator's values to the stack.
        if (stream)
            first = even ? GeneratePlainRollBillboards8T<true, true>(out, params, b1, b2, particles, scratch)
                         : GeneratePlainRollBillboards8T<false, true>(out, params, b1, b2, particles, scratch);
        else
            first = even ? GeneratePlainRollBillboards8T<true, false>(out, params, b1, b2, particles, scratch)
                         : GeneratePlainRollBillboards8T<false, false>(out, params, b1, b2, particles, scratch);
    }
#endif
    out += first * 4 * kDefaultVertexSize;
    if (even)
        GeneratePlainRollBillboards4T<true>(out, params, b1, b2, particles, scratch, first, stream);
    else
        GeneratePlainRollBillboards4T<false>(out, params, b1, b2, particles, scratch, first, stream);
    // The streamed stores are weakly ordered: make them visible before the job reports done.
    if (stream)
        _mm_sfence();
}
#endif // ONDREL_BILLBOARDS_SSE2

inline V3 Cross2Normalized(V3 tail, V3 head, float scale)
{
    // The x and y of tail × head, normalised in 2D by a refined estimate (0 when too short).
    const float qx = tail.y * head.z - tail.z * head.y;
    const float qy = tail.z * head.x - tail.x * head.z;
    const float l2 = qx * qx + qy * qy;
    if (!(l2 > 1e-30f))
        return V3{0.0f, 0.0f, 0.0f};
    float inv = ReciprocalSqrtEstimate(l2);
    inv = inv * (1.5f - 0.5f * l2 * inv * inv);
    inv = inv * (1.5f - 0.5f * l2 * inv * inv);
    return V3{qx * inv * scale, qy * inv * scale, 0.0f};
}

// The single reciprocal-square-root estimate of the stretch, scaled by the float 0x3F804020.
inline float InverseLengthEstimate(float l2)
{
    if (!(l2 > 1e-30f))
        return 0.0f;
    return ReciprocalSqrtEstimate(l2) * 1.0019569f;
}

template<bool kPivot, bool kRotation3D, int kAlign, int kKind = kQuadBillboard>
void GenerateBillboardsT(uint8_t* out, size_t vertexCapacity, const ParticleGeometryParams& params, const ParticleRendererSettings& settings,
    const ParticleSystemModules& modules, const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch)
{
    const size_t count = particles.GetParticleCount();
    if (count == 0)
        return;
    const size_t padded = (count + 3) & ~size_t(3);
    // The reserve covers four vertices for every particle of the rounded count.
    AssertMsg(padded * 4 <= vertexCapacity, "particle quads overrun the reserved vertices");
    if (padded * 4 > vertexCapacity)
        return;

    // Set-up 1: the packed per-particle records of a custom layout.
    const bool custom = settings.useCustomVertexStreams;
    const size_t packed = custom ? settings.packedSize : 0;
    alignas(16) uint8_t stackRecords[kStackRecordBytes + 1];
    dynamic_array<uint8_t, 16> heapRecords(kMemTempAlloc);
    uint8_t* records = nullptr;
    ParticleStreamSlots slots{};
    const bool hasFrames = (params.flags & kParticleFlagFrameArray) != 0 && scratch.frameFractions != nullptr;
    if (custom)
    {
        const size_t bytes = packed * padded + 15;
        if (bytes <= kStackRecordBytes)
            records = stackRecords;
        else
        {
            heapRecords.resize_uninitialized(bytes);
            records = heapRecords.data();
        }
        FillPackedParticleStreams(settings.activeStreams, records, packed, kRotation3D, params, particles,
            hasFrames ? scratch.frameFractions : nullptr, slots);
    }

    // Set-up 2 and 3: constants and the matrix basis.
    const Matrix4x4f& p2w = params.particleToWorld;
    const V3 baseNormal = {params.baseNormal[0], params.baseNormal[1], params.baseNormal[2]};
    const float bend = params.normalBendFactor;
    const float sx = params.emitterScale[0], sy = params.emitterScale[1], sz = params.emitterScale[2];
    V3 b1 = {1, 0, 0}, b2 = {0, 1, 0}, b3 = {0, 0, 1};
    if (kAlign == kAlignMatrix)
    {
        Matrix4x4f a;
        // Stretched and flat quads carry camera-space vectors back to the world (Dz).
        if (kKind != kQuadBillboard)
            a = params.cameraToWorld;
        else if (settings.renderAlignment == kParticleAlignWorld)
            a.SetIdentity();
        else if (settings.renderAlignment == kParticleAlignLocal)
            a = params.alignmentRotation;
        else
            a = params.cameraToWorld;
        auto scaled = [&](int c) { return V3{a[c * 4] * sx, a[c * 4 + 1] * sz, a[c * 4 + 2] * sy}; };
        b1 = scaled(0);
        b2 = scaled(1);
        b3 = scaled(2);
    }
    const V3 cameraPosition = Column(params.cameraToWorld, 3);
    const V3 cameraUp = Column(params.cameraToWorld, 1);

    const UVModule& uv = modules.uv;
    const bool spriteMode = uv.enabled && uv.mode == 1;
    const bool randomFlip = (params.flags & kParticleFlagRandomFlip) != 0;
    const bool hasSheet = hasFrames && params.UVChannelMask() != 0;
    const ParticleFloatArray* sizes = particles.hasSize ? particles.size : particles.startSize;
    const bool has3DSize = particles.has3DSize;
    const bool hasSpeed = particles.hasSpeedModifier;
    const ParticleSortRecord* order = scratch.drawOrder;
    const uint32_t* colors = scratch.colors;
    static const uint8_t kFlipMaps[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};

    // Stretched quads: the camera's own velocity (camera space), the length factor and pivots.
    const V3 cameraVelocityTerm = V3{params.cameraVelocity[0], params.cameraVelocity[1], params.cameraVelocity[2]} *
        (settings.cameraVelocityScale * sx);
    const float lengthFactor = settings.lengthScale * sx;
    const float pivot2x = kPivot ? 2.0f * settings.pivot[0] : 0.0f;
    const float pivot2y = kPivot ? 2.0f * settings.pivot[1] : 0.0f;
    const V3 flatRight = {params.right[0], params.right[1], params.right[2]};
    const V3 flatUp = {params.up[0], params.up[1], params.up[2]};
    auto toWorld = [&](V3 v) { return b1 * v.x + b2 * v.y + b3 * v.z; };

#if defined(ONDREL_BILLBOARDS_SSE2)
    // Without SSE2 (the device's ARM build) the common case takes the general path below, which
    // gives the same positions, colours and UVs.
    if (kKind == kQuadBillboard && !kPivot && !kRotation3D && kAlign == kAlignMatrix && !custom && !hasSheet && !randomFlip)
    {
        GeneratePlainRollBillboards4(out, params, b1, b2, particles, scratch);
        return;
    }
#endif

    const bool wantsVelocity = custom && (slots.slot[kParticleStreamVelocity] != nullptr || slots.slot[kParticleStreamSpeed] != nullptr ||
                                             slots.slot[kParticleStreamCenter] != nullptr);

    for (size_t s = 0; s < count; s += 4)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            // Step 1: gather (spare lanes repeat the last particle).
            size_t i = s + static_cast<size_t>(lane);
            if (order != nullptr)
                i = order[i].index;
            else if (i >= count)
                i = count - 1;
            const V3 p = {particles.position[0][i], particles.position[1][i], particles.position[2][i]};
            const float speed = hasSpeed ? particles.speedModifier[i] : 1.0f;
            const V3 v = V3{particles.velocity[0][i] + particles.animatedVelocity[0][i], particles.velocity[1][i] + particles.animatedVelocity[1][i],
                             particles.velocity[2][i] + particles.animatedVelocity[2][i]} *
                speed;
            float sizeX = sizes[0][i];
            float sizeY = has3DSize ? sizes[1][i] : sizeX;
            const float age = particles.agePercent[i];
            const uint32_t seed = particles.randomSeed[i];
            const float frame = hasFrames ? scratch.frameFractions[i] : 0.0f;

            // Step 2: centre, depth and the size limits there.
            const V3 c = TransformPoint(p2w, p);
            const float d = params.depthPlane[0] * p.x + params.depthPlane[1] * p.y + params.depthPlane[2] * p.z + params.depthPlane[3];
            const float m0 = params.orthoMin + params.perspectiveMin * d;
            const float m1 = params.orthoMax + params.perspectiveMax * d;

            // Steps 3 and 4: pivot offset and sprite frames.
            float ox = 0.0f, oy = 0.0f, oz = 0.0f;
            if (kPivot)
            {
                if (kKind != kQuadStretched)
                {
                    ox = settings.pivot[0] * sizeX;
                    oy = settings.pivot[1] * sizeY;
                    oz = settings.pivot[2] * sizeX;
                }
                if (hasFrames && spriteMode && !uv.spriteFrameInfos.empty())
                {
                    const float fk = params.frameCount * frame;
                    float t = std::trunc(fk);
                    if (t > fk)
                        t -= 1.0f;
                    size_t k = t < 0.0f ? 0 : static_cast<size_t>(t);
                    if (k >= uv.spriteFrameInfos.size())
                        k = uv.spriteFrameInfos.size() - 1;
                    const SpriteFrameInfo& sprite = uv.spriteFrameInfos[k];
                    sizeX *= sprite.sizeScale[0];
                    sizeY *= sprite.sizeScale[1];
                    if (kKind != kQuadStretched)
                    {
                        ox += sizeX * sprite.pivotOffset[0];
                        oy += sizeY * sprite.pivotOffset[1];
                    }
                }
            }

            // Step 5: on-screen size clamp.
            float hx, hy;
            ClampedHalfExtents(sizeX, sizeY, age, m0, m1, hx, hy);

            V3 offsets[4];
            V3 corners[4];
            V3 bendA, bendB; // vertex 0 (and 2 opposite) and vertex 1 (and 3 opposite) bend along these
            V3 tangentAxis = {0, 0, 0};
            if (kKind == kQuadStretched)
            {
                // Along the motion relative to the camera, from the head back to the tail.
                const V3 r = Rotate(params.particleToCamera, v) - cameraVelocityTerm;
                const float k = InverseLengthEstimate(Dot(r, r));
                const V3 head = TransformPoint(params.worldToCamera, c) + r * (pivot2y * sizeY * k);
                const float stretch = settings.velocityScale + lengthFactor * sizeY * k;
                const V3 tail = head - r * stretch;
                const V3 side = Cross2Normalized(tail, head, hx);
                const V3 headShifted = head + side * pivot2x;
                const V3 tailShifted = tail + side * pivot2x;
                const V3 e = toWorld(side);
                const V3 H = TransformPoint(params.cameraToWorld, headShifted);
                const V3 T = TransformPoint(params.cameraToWorld, tailShifted);
                corners[0] = H + e, corners[1] = T + e, corners[2] = T - e, corners[3] = H - e;
                bendA = bendB = Normalize(e, V3{0, 0, 0});
                tangentAxis = Normalize(T - H, V3{0, 0, 0});
            }
            else if (kKind == kQuadFlat)
            {
                // In the plane of the flat right and up vectors, turned by the roll about its normal.
                const float roll = particles.rotation[2][i];
                float s45, c45, sR, cR;
                ParticleFastSinCos(roll + 0.7853982f, 1.0f, s45, c45);
                ParticleFastSinCos(roll, 1.0f, sR, cR);
                const V3 d1 = flatRight * (hx * c45) + flatUp * (hy * s45);
                const V3 d2 = flatUp * (hy * c45) - flatRight * (hx * s45);
                const V3 pv = {ox, oz * cR - oy * sR, oy * cR + oz * sR};
                const V3 D1 = toWorld(d1), D2 = toWorld(d2), P = toWorld(pv);
                corners[0] = c + D1 + P, corners[1] = c + D2 + P, corners[2] = c - D1 + P, corners[3] = c - D2 + P;
                bendA = Normalize(D1, V3{0, 0, 0});
                bendB = Normalize(D2, V3{0, 0, 0});
                tangentAxis = Normalize(corners[1] - corners[0], V3{0, 0, 0});
            }
            else
            {
                // Step 6: basis, rotation and corners.
                V3 e1 = b1, e2 = b2, e3 = b3;
                if (kAlign == kAlignFacing)
                {
                    const V3 u = Normalize(c - cameraPosition, V3{0, 0, 1});
                    const V3 x = Normalize(Cross(cameraUp, u), V3{1, 0, 0});
                    e1 = x * sx;
                    e2 = Cross(u, x) * sy;
                    e3 = u * sz;
                }
                else if (kAlign == kAlignVelocity)
                {
                    const V3 u = Normalize(Rotate(p2w, v), V3{0, 0, 1});
                    const V3 x = Normalize(V3{-u.y, u.x, 0.0f}, V3{1, 0, 0});
                    e1 = x * sx;
                    e2 = Cross(u, x) * sy;
                    e3 = u * sz;
                }
                V3 a1, a2, a3;
                if (kRotation3D)
                {
                    float sX, cX, sY, cY, sZ, cZ;
                    ParticleFastSinCos(particles.rotation[0][i], -1.0f, sX, cX);
                    ParticleFastSinCos(particles.rotation[1][i], -1.0f, sY, cY);
                    ParticleFastSinCos(particles.rotation[2][i], -1.0f, sZ, cZ);
                    const V3 r1 = {cY * cZ - sX * sY * sZ, -cX * sZ, cY * sX * sZ + cZ * sY};
                    const V3 r2 = {sX * sY * cZ + cY * sZ, cX * cZ, sY * sZ - sX * cY * cZ};
                    const V3 r3 = {-cX * sY, sX, cX * cY};
                    a1 = e1 * r1.x + e2 * r1.y + e3 * r1.z;
                    a2 = e1 * r2.x + e2 * r2.y + e3 * r2.z;
                    a3 = e1 * r3.x + e2 * r3.y + e3 * r3.z;
                }
                else
                {
                    float sZ, cZ;
                    ParticleFastSinCos(particles.rotation[2][i], 1.0f, sZ, cZ);
                    a1 = e1 * cZ - e2 * sZ;
                    a2 = e1 * sZ + e2 * cZ;
                    a3 = e3;
                }
                const V3 depthOffset = a3 * oz;
                offsets[0] = a1 * (ox - hx) + a2 * (oy + hy) + depthOffset;
                offsets[1] = a1 * (ox + hx) + a2 * (oy + hy) + depthOffset;
                offsets[2] = a1 * (ox + hx) + a2 * (oy - hy) + depthOffset;
                offsets[3] = a1 * (ox - hx) + a2 * (oy - hy) + depthOffset;
                for (int j = 0; j < 4; ++j)
                    corners[j] = c + offsets[j];
                bendA = Normalize(offsets[0], V3{0, 0, 0});
                bendB = Normalize(offsets[1], V3{0, 0, 0});
                tangentAxis = Normalize(corners[1] - corners[0], V3{0, 0, 0});
            }

            // Step 7: random flip.
            const uint8_t* map = kFlipMaps[0];
            if (randomFlip)
            {
                const bool fu = uv.flipU > ParticleStreamRandom(seed, kFlipUOffset);
                const bool fv = uv.flipV > ParticleStreamRandom(seed, kFlipVOffset);
                map = kFlipMaps[(fu ? 1 : 0) + (fv ? 2 : 0)];
            }

            // Step 8: texture-sheet UVs.
            UVSet first, second;
            DefaultUVs(first);
            DefaultUVs(second);
            if (hasSheet)
                SheetUVs(params, uv, spriteMode, custom, params.frameCount * frame, first, second);

            // Step 9: normals, tangent and the vertex write.
            const V3 normals[4] = {baseNormal + bendA * bend, baseNormal + bendB * bend, baseNormal - bendA * bend, baseNormal - bendB * bend};
            const uint32_t color = colors != nullptr ? colors[i] : particles.color[i];
            if (!custom)
            {
                for (int j = 0; j < 4; ++j)
                {
                    uint8_t* at = out;
                    Put(at, &corners[j], 12);
                    Put(at, &normals[j], 12);
                    Put(at, &color, 4);
                    Put(at, first.uv[map[j]], 8);
                    out += kDefaultVertexSize;
                }
                continue;
            }
            uint8_t* record = records + i * packed;
            if (wantsVelocity)
            {
                const V3 wv = Rotate(p2w, v);
                const float length = std::sqrt(Dot(wv, wv));
                const size_t shift = i * packed;
                if (uint8_t* slot = slots.slot[kParticleStreamCenter])
                    std::memcpy(slot + shift, &c, 12);
                if (uint8_t* slot = slots.slot[kParticleStreamVelocity])
                    std::memcpy(slot + shift, &wv, 12);
                if (uint8_t* slot = slots.slot[kParticleStreamSpeed])
                    std::memcpy(slot + shift, &length, 4);
            }
            const float tangent[4] = {tangentAxis.x, tangentAxis.y, tangentAxis.z, -1.0f};
            const float zeros[2] = {0.0f, 0.0f};
            for (int j = 0; j < 4; ++j)
            {
                Put(out, &corners[j], 12);
                if (slots.slot[kParticleStreamNormal] != nullptr)
                    Put(out, &normals[j], 12);
                if (slots.slot[kParticleStreamColor] != nullptr)
                    Put(out, &color, 4);
                if (packed != 0)
                {
                    const size_t shift = i * packed;
                    if (uint8_t* slot = slots.slot[kParticleStreamTexCoord0])
                        std::memcpy(slot + shift, first.uv[map[j]], 8);
                    if (uint8_t* slot = slots.slot[kParticleStreamTexCoord1])
                        std::memcpy(slot + shift, second.uv[map[j]], 8);
                    // Quads carry no third or fourth UV set; the reused chunk gets zeros there.
                    if (uint8_t* slot = slots.slot[kParticleStreamTexCoord2])
                        std::memcpy(slot + shift, zeros, 8);
                    if (uint8_t* slot = slots.slot[kParticleStreamTexCoord3])
                        std::memcpy(slot + shift, zeros, 8);
                    if (uint8_t* slot = slots.slot[kParticleStreamCornerIndex])
                    {
                        const float corner = static_cast<float>(j);
                        std::memcpy(slot + shift, &corner, 4);
                    }
                    Put(out, record, packed);
                }
                if (slots.slot[kParticleStreamTangent] != nullptr)
                    Put(out, tangent, 16);
            }
        }
    }
}

template<bool kPivot, bool kRotation3D>
ParticleQuadGenerator PickAlignment(int renderAlignment)
{
    if (renderAlignment == kParticleAlignFacing)
        return &GenerateBillboardsT<kPivot, kRotation3D, kAlignFacing>;
    if (renderAlignment == kParticleAlignVelocity)
        return &GenerateBillboardsT<kPivot, kRotation3D, kAlignVelocity>;
    return &GenerateBillboardsT<kPivot, kRotation3D, kAlignMatrix>;
}
} // namespace BillboardGeometryDetail

using namespace BillboardGeometryDetail;

void ParticleFastSinCos(float angle, float sign, float& s, float& c)
{
    const float u = angle * (0.15915494f * sign);
    c = SinePolynomial(0.25f - std::fabs(u - Nearest(u)));
    const float w = u - 0.25f;
    s = SinePolynomial(0.25f - std::fabs(w - Nearest(w)));
}

ParticleQuadGenerator GetBillboardGenerator(bool pivotFamily, bool rotation3D, int renderAlignment)
{
    if (pivotFamily)
        return rotation3D ? PickAlignment<true, true>(renderAlignment) : PickAlignment<true, false>(renderAlignment);
    return rotation3D ? PickAlignment<false, true>(renderAlignment) : PickAlignment<false, false>(renderAlignment);
}

void GenerateStretchedBillboards(uint8_t* out, size_t vertexCapacity, const ParticleGeometryParams& params,
    const ParticleRendererSettings& settings, const ParticleSystemModules& modules, const ParticleSystemParticles& particles,
    const ParticleGeometryScratch& scratch)
{
    if (UsesParticlePivotFamily(settings, particles, modules))
        GenerateBillboardsT<true, false, kAlignMatrix, kQuadStretched>(out, vertexCapacity, params, settings, modules, particles, scratch);
    else
        GenerateBillboardsT<false, false, kAlignMatrix, kQuadStretched>(out, vertexCapacity, params, settings, modules, particles, scratch);
}

void GenerateFlatBillboards(uint8_t* out, size_t vertexCapacity, const ParticleGeometryParams& params, const ParticleRendererSettings& settings,
    const ParticleSystemModules& modules, const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch)
{
    if (UsesParticlePivotFamily(settings, particles, modules))
        GenerateBillboardsT<true, false, kAlignMatrix, kQuadFlat>(out, vertexCapacity, params, settings, modules, particles, scratch);
    else
        GenerateBillboardsT<false, false, kAlignMatrix, kQuadFlat>(out, vertexCapacity, params, settings, modules, particles, scratch);
}

void GenerateBillboards(uint8_t* out, size_t vertexCapacity, const ParticleGeometryParams& params, const ParticleRendererSettings& settings,
    const ParticleSystemModules& modules, const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch)
{
    GetBillboardGenerator(UsesParticlePivotFamily(settings, particles, modules), particles.has3DRotation, settings.renderAlignment)(
        out, vertexCapacity, params, settings, modules, particles, scratch);
}
