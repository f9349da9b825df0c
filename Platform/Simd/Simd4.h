// Portable 4-lane float and int32 vectors for the math kernels: SSE2 on x86-64 (fused
// multiply-add when the compiler targets FMA), plain scalar code elsewhere.
// Pure value operations; any thread.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
// Exactly one of the SSE2 and scalar macros is defined. The other is tested with #if while
// undefined, which the preprocessor reads as 0.
#define ONDREL_SIMD_SSE2 1
#include <emmintrin.h>
#if defined(__FMA__)
#define ONDREL_SIMD_FMA 1
#include <immintrin.h>
#endif
#else
#define ONDREL_SIMD_SCALAR 1
#endif

namespace simd
{
#if ONDREL_SIMD_SSE2
// The type of v differs between the two branches, so code meant to build for both must go through
// the functions below rather than touch v.
struct float4
{
    __m128 v;
};
struct int4
{
    __m128i v;
};
#else
struct float4
{
    float v[4];
};
struct int4
{
    int32_t v[4];
};
#endif

// True when MulAdd rounds once (a fused multiply-add).
constexpr bool kHasFusedMulAdd =
#if ONDREL_SIMD_FMA
    true;
#else
    // Also the answer for the scalar branch, because the FMA macro is defined only inside the SSE2
    // one.
    false;
#endif

#if ONDREL_SIMD_SSE2

// Reads 16 bytes, so four floats must be readable at p; no 16-byte alignment is needed.
inline float4 Load(const float* p) { return {_mm_loadu_ps(p)}; }
// Loads exactly three floats (lane 3 = 0) so the read never passes p + 3.
inline float4 Load3(const float* p)
{
    // 64-bit loads and stores through the unaligned integer forms: p need only be 4-byte aligned.
    __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    // Both partial loads zero their unused lanes: xy is (x, y, 0, 0) and z is (z, 0, 0, 0).
    // Joining the low halves gives (x, y, z, 0).
    __m128 z = _mm_load_ss(p + 2);
    return {_mm_movelh_ps(xy, z)};
}
inline void Store(float* p, float4 a) { _mm_storeu_ps(p, a.v); }
// Stores exactly three floats; p[3] is left alone.
inline void Store3(float* p, float4 a)
{
    // Writes x and y as one 64-bit store. The next line moves the high half down so that z sits in
    // lane 0, the lane a single-float store writes.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(a.v));
    _mm_store_ss(p + 2, _mm_movehl_ps(a.v, a.v));
}
inline float4 Set(float x, float y, float z, float w) { return {_mm_setr_ps(x, y, z, w)}; }
inline float4 Splat(float f) { return {_mm_set1_ps(f)}; }
inline float4 Zero() { return {_mm_setzero_ps()}; }
// Lane must be 0 to 3 and known at compile time, since the shuffle takes its selector as an
// immediate. For (1, 2, 3, 4), lane 2 gives (3, 3, 3, 3).
template <int Lane>
inline float4 SplatLane(float4 a)
{
    return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(Lane, Lane, Lane, Lane))};
}
template <int Lane>
inline float GetLane(float4 a)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(Lane, Lane, Lane, Lane)));
}
inline float4 Add(float4 a, float4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline float4 Sub(float4 a, float4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline float4 Mul(float4 a, float4 b) { return {_mm_mul_ps(a.v, b.v)}; }
// Flips only the sign bit, so 0 becomes -0; subtracting from zero would give +0 instead.
inline float4 Neg(float4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
// a·b + c, fused when the target has FMA.
inline float4 MulAdd(float4 a, float4 b, float4 c)
{
#if ONDREL_SIMD_FMA
    // One rounding instead of two can change the last bits. With a = b = 1 + 2^-12 and c = -(1 +
    // 2^-11), this gives 2^-24, while a separate multiply and add gives 0 because the product has
    // already been rounded.
    return {_mm_fmadd_ps(a.v, b.v, c.v)};
#else
    return {_mm_add_ps(_mm_mul_ps(a.v, b.v), c.v)};
#endif
}
// Clears the sign bit of each lane: -0.0f has just that bit set, and andnot keeps the others.
inline float4 Abs(float4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
// True when a < b in any lane (NaN lanes compare false).
inline bool AnyLess(float4 a, float4 b) { return _mm_movemask_ps(_mm_cmplt_ps(a.v, b.v)) != 0; }
// Replaces lane 3 of a with w.
inline float4 SetLane3(float4 a, float w)
{
    __m128 t = _mm_shuffle_ps(a.v, _mm_set_ss(w), _MM_SHUFFLE(0, 0, 2, 2)); // (z, z, w, w)
    // Takes lanes 0 and 1 of a, then lanes 0 and 2 of t, which gives (x, y, z, w).
    return {_mm_shuffle_ps(a.v, t, _MM_SHUFFLE(2, 0, 1, 0))};
}
// Works in place: the four arguments are the rows on entry and the columns on return.
inline void Transpose(float4& a, float4& b, float4& c, float4& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }

inline int4 LoadInt(const int32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
// Same bits as the signed overload; lanes carry no signedness, and the operation chosen decides
// how they are read.
inline int4 LoadInt(const uint32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline void StoreInt(int32_t* p, int4 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline void StoreInt(uint32_t* p, int4 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline int4 SetInt(int32_t x, int32_t y, int32_t z, int32_t w) { return {_mm_setr_epi32(x, y, z, w)}; }
inline int4 AddInt(int4 a, int4 b) { return {_mm_add_epi32(a.v, b.v)}; }
inline int4 SubInt(int4 a, int4 b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline int4 Xor(int4 a, int4 b) { return {_mm_xor_si128(a.v, b.v)}; }
inline int4 And(int4 a, int4 b) { return {_mm_and_si128(a.v, b.v)}; }
inline int4 Or(int4 a, int4 b) { return {_mm_or_si128(a.v, b.v)}; }
// Keep N within 0 to 31: the scalar branch uses the language's shift, which is undefined from 32
// up.
template <int N>
inline int4 ShiftLeft(int4 a)
{
    return {_mm_slli_epi32(a.v, N)};
}
// Logical (zero-filling) right shift.
template <int N>
inline int4 ShiftRight(int4 a)
{
    // Zeros enter from the left even for negative lanes: -1 shifted by 28 gives 15.
    return {_mm_srli_epi32(a.v, N)};
}
// Low 32 bits of each lane product (wrapping, as unsigned arithmetic).
inline int4 MulLow(int4 a, int4 b)
{
    // SSE2 has no 32-bit low multiply, so lanes 0 and 2 are multiplied to 64 bits here, and lanes
    // 1 and 3 below after being shifted into the even positions. The low half of a product is the
    // same for signed and unsigned input.
    __m128i even = _mm_mul_epu32(a.v, b.v);
    __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a.v, 32), _mm_srli_epi64(b.v, 32));
    // Each shuffle gathers the low halves of its two products, and the unpack interleaves them
    // back into lane order 0, 1, 2, 3. A product of 65536 · 65536 leaves 0.
    return {_mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                               _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)))};
}

#else // scalar fallback

inline float4 Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline float4 Load3(const float* p) { return {{p[0], p[1], p[2], 0.0f}}; }
inline void Store(float* p, float4 a) { std::memcpy(p, a.v, 16); }
// Copies 12 bytes, so lane 3 is never written.
inline void Store3(float* p, float4 a) { std::memcpy(p, a.v, 12); }
inline float4 Set(float x, float y, float z, float w) { return {{x, y, z, w}}; }
inline float4 Splat(float f) { return {{f, f, f, f}}; }
inline float4 Zero() { return {{0.0f, 0.0f, 0.0f, 0.0f}}; }
template <int Lane>
inline float4 SplatLane(float4 a)
{
    return Splat(a.v[Lane]);
}
template <int Lane>
inline float GetLane(float4 a)
{
    return a.v[Lane];
}
// Expands to a whole function body, return included. The expression is evaluated once per lane and
// must name its lane through i.
#define ONDREL_SIMD_LANEWISE(expr) \
    float4 r;                      \
    for (int i = 0; i < 4; ++i)    \
        r.v[i] = (expr);           \
    return r
inline float4 Add(float4 a, float4 b) { ONDREL_SIMD_LANEWISE(a.v[i] + b.v[i]); }
inline float4 Sub(float4 a, float4 b) { ONDREL_SIMD_LANEWISE(a.v[i] - b.v[i]); }
inline float4 Mul(float4 a, float4 b) { ONDREL_SIMD_LANEWISE(a.v[i] * b.v[i]); }
inline float4 Neg(float4 a) { ONDREL_SIMD_LANEWISE(-a.v[i]); }
inline float4 MulAdd(float4 a, float4 b, float4 c) { ONDREL_SIMD_LANEWISE(a.v[i] * b.v[i] + c.v[i]); }
inline float4 Abs(float4 a) { ONDREL_SIMD_LANEWISE(a.v[i] < 0.0f ? -a.v[i] : a.v[i]); }
#undef ONDREL_SIMD_LANEWISE
// A NaN on either side makes its comparison false, matching the SSE2 mask.
inline bool AnyLess(float4 a, float4 b)
{
    return a.v[0] < b.v[0] || a.v[1] < b.v[1] || a.v[2] < b.v[2] || a.v[3] < b.v[3];
}
inline float4 SetLane3(float4 a, float w)
{
    // a is a by-value copy, so the caller's vector keeps its own lane 3.
    a.v[3] = w;
    return a;
}
inline void Transpose(float4& a, float4& b, float4& c, float4& d)
{
    // All four inputs are copied out first, because assigning a would otherwise destroy values
    // that b, c and d still need.
    float m[4][4];
    std::memcpy(m[0], a.v, 16);
    std::memcpy(m[1], b.v, 16);
    std::memcpy(m[2], c.v, 16);
    std::memcpy(m[3], d.v, 16);
    a = Set(m[0][0], m[1][0], m[2][0], m[3][0]);
    b = Set(m[0][1], m[1][1], m[2][1], m[3][1]);
    c = Set(m[0][2], m[1][2], m[2][2], m[3][2]);
    d = Set(m[0][3], m[1][3], m[2][3], m[3][3]);
}

// Arithmetic expressions passed in are cast to unsigned so that overflow wraps instead of being
// undefined: 2147483647 + 1 becomes -2147483648 after the cast back.
#define ONDREL_SIMD_INT_LANEWISE(expr) \
    int4 r;                            \
    for (int i = 0; i < 4; ++i)        \
        r.v[i] = static_cast<int32_t>(expr); \
    return r
inline int4 LoadInt(const int32_t* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline int4 LoadInt(const uint32_t* p)
{
    int4 r;
    // Copies the bits; brace initialisation from uint32_t would be a narrowing conversion, which
    // does not compile.
    std::memcpy(r.v, p, 16);
    return r;
}
inline void StoreInt(int32_t* p, int4 a) { std::memcpy(p, a.v, 16); }
inline void StoreInt(uint32_t* p, int4 a) { std::memcpy(p, a.v, 16); }
inline int4 SetInt(int32_t x, int32_t y, int32_t z, int32_t w) { return {{x, y, z, w}}; }
inline int4 AddInt(int4 a, int4 b) { ONDREL_SIMD_INT_LANEWISE(uint32_t(a.v[i]) + uint32_t(b.v[i])); }
inline int4 SubInt(int4 a, int4 b) { ONDREL_SIMD_INT_LANEWISE(uint32_t(a.v[i]) - uint32_t(b.v[i])); }
inline int4 Xor(int4 a, int4 b) { ONDREL_SIMD_INT_LANEWISE(a.v[i] ^ b.v[i]); }
inline int4 And(int4 a, int4 b) { ONDREL_SIMD_INT_LANEWISE(a.v[i] & b.v[i]); }
inline int4 Or(int4 a, int4 b) { ONDREL_SIMD_INT_LANEWISE(a.v[i] | b.v[i]); }
template <int N>
inline int4 ShiftLeft(int4 a)
{
    ONDREL_SIMD_INT_LANEWISE(uint32_t(a.v[i]) << N);
}
template <int N>
inline int4 ShiftRight(int4 a)
{
    // The unsigned cast makes the shift zero-filling; on a negative int32_t it would copy the sign
    // bit.
    ONDREL_SIMD_INT_LANEWISE(uint32_t(a.v[i]) >> N);
}
inline int4 MulLow(int4 a, int4 b) { ONDREL_SIMD_INT_LANEWISE(uint32_t(a.v[i]) * uint32_t(b.v[i])); }
#undef ONDREL_SIMD_INT_LANEWISE

#endif

// Column combination c0·s.x + c1·s.y + c2·s.z + c3·s.w in that order: a multiply, then
// three multiply-adds. This is one column of a 4×4 product.
inline float4 CombineColumns(float4 c0, float4 c1, float4 c2, float4 c3, float4 s)
{
    // The order is fixed because float sums depend on it. With identity columns except c3 = (5, 6,
    // 7, 1), s = (1, 2, 3, 1) gives (6, 8, 10, 1).
    float4 r = Mul(c0, SplatLane<0>(s));
    r = MulAdd(c1, SplatLane<1>(s), r);
    r = MulAdd(c2, SplatLane<2>(s), r);
    r = MulAdd(c3, SplatLane<3>(s), r);
    return r;
}
} // namespace simd
