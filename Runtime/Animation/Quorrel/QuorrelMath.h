#pragma once
// Four-lane vector arithmetic of the animation kernels: quaternions (x, y, z, w; Hamilton
// products), rotation of vectors, xform composition and inverse, normalisation. Every composite
// operation is written once over a small set of lane-exact primitives, so the SSE2 path and the
// scalar path produce identical bits (no estimates, no fused operations). Pure values; any thread.
#include <cstdint>
#include <cstring>

#include "Runtime/Animation/Quorrel/Blob/BlobVectors.h"

#if defined(__SSE2__) || defined(_M_X64)
#define QUORREL_MATH_SSE2 1
#include <emmintrin.h>
#endif

namespace quorrel
{
namespace math
{
/// Plain C++ lanes; the portable path and the reference the SIMD path must match bit for bit.
struct ScalarPrimitives
{
    struct V
    {
        float f[4];
    };

    static V Load(const float4& a) { return {{a.x, a.y, a.z, a.w}}; }
    static V Load(const float3& a) { return {{a.x, a.y, a.z, a.w}}; }
    static void Store(float4& a, V v) { a = {v.f[0], v.f[1], v.f[2], v.f[3]}; }
    static void Store(float3& a, V v) { a = {v.f[0], v.f[1], v.f[2], v.f[3]}; }
    static V Set(float x, float y, float z, float w) { return {{x, y, z, w}}; }
    static V Splat(float a) { return {{a, a, a, a}}; }
    static float Lane0(V a) { return a.f[0]; }
    static float Lane3(V a) { return a.f[3]; }

    static V Add(V a, V b) { return {{a.f[0] + b.f[0], a.f[1] + b.f[1], a.f[2] + b.f[2], a.f[3] + b.f[3]}}; }
    static V Sub(V a, V b) { return {{a.f[0] - b.f[0], a.f[1] - b.f[1], a.f[2] - b.f[2], a.f[3] - b.f[3]}}; }
    static V Mul(V a, V b) { return {{a.f[0] * b.f[0], a.f[1] * b.f[1], a.f[2] * b.f[2], a.f[3] * b.f[3]}}; }
    static V Div(V a, V b) { return {{a.f[0] / b.f[0], a.f[1] / b.f[1], a.f[2] / b.f[2], a.f[3] / b.f[3]}}; }
    static V Sqrt(V a) { return {{__builtin_sqrtf(a.f[0]), __builtin_sqrtf(a.f[1]), __builtin_sqrtf(a.f[2]), __builtin_sqrtf(a.f[3])}}; }

    static uint32_t Bits(float a)
    {
        uint32_t u;
        std::memcpy(&u, &a, 4);
        return u;
    }
    static float Float(uint32_t u)
    {
        float a;
        std::memcpy(&a, &u, 4);
        return a;
    }
    template<class Op>
    static V BitOp(V a, V b, Op op)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.f[i] = Float(op(Bits(a.f[i]), Bits(b.f[i])));
        return r;
    }
    static V And(V a, V b) { return BitOp(a, b, [](uint32_t x, uint32_t y) { return x & y; }); }
    static V Or(V a, V b) { return BitOp(a, b, [](uint32_t x, uint32_t y) { return x | y; }); }
    static V Xor(V a, V b) { return BitOp(a, b, [](uint32_t x, uint32_t y) { return x ^ y; }); }
    /// (NOT a) AND b.
    static V AndNot(V a, V b) { return BitOp(a, b, [](uint32_t x, uint32_t y) { return ~x & y; }); }
    static V CmpEq(V a, V b)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.f[i] = Float(a.f[i] == b.f[i] ? 0xFFFFFFFFu : 0u);
        return r;
    }
    static V CmpLt(V a, V b)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.f[i] = Float(a.f[i] < b.f[i] ? 0xFFFFFFFFu : 0u);
        return r;
    }
    /// (a[X], a[Y], a[Z], a[W]).
    template<int X, int Y, int Z, int W>
    static V Shuffle(V a)
    {
        return {{a.f[X], a.f[Y], a.f[Z], a.f[W]}};
    }
};

#if QUORREL_MATH_SSE2
struct SsePrimitives
{
    typedef __m128 V;

    static V Load(const float4& a) { return _mm_load_ps(&a.x); }
    static V Load(const float3& a) { return _mm_load_ps(&a.x); }
    static void Store(float4& a, V v) { _mm_store_ps(&a.x, v); }
    static void Store(float3& a, V v) { _mm_store_ps(&a.x, v); }
    static V Set(float x, float y, float z, float w) { return _mm_setr_ps(x, y, z, w); }
    static V Splat(float a) { return _mm_set1_ps(a); }
    static float Lane0(V a) { return _mm_cvtss_f32(a); }
    static float Lane3(V a) { return _mm_cvtss_f32(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3))); }

    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Div(V a, V b) { return _mm_div_ps(a, b); }
    static V Sqrt(V a) { return _mm_sqrt_ps(a); }
    static V And(V a, V b) { return _mm_and_ps(a, b); }
    static V Or(V a, V b) { return _mm_or_ps(a, b); }
    static V Xor(V a, V b) { return _mm_xor_ps(a, b); }
    static V AndNot(V a, V b) { return _mm_andnot_ps(a, b); }
    static V CmpEq(V a, V b) { return _mm_cmpeq_ps(a, b); }
    static V CmpLt(V a, V b) { return _mm_cmplt_ps(a, b); }
    template<int X, int Y, int Z, int W>
    static V Shuffle(V a)
    {
        return _mm_shuffle_ps(a, a, _MM_SHUFFLE(W, Z, Y, X));
    }
};
#endif

/// The composite operations over one primitive set P.
template<class P>
struct MathOps : P
{
    typedef typename P::V V;
    using P::Add;
    using P::And;
    using P::AndNot;
    using P::Mul;
    using P::Or;
    using P::Set;
    using P::Splat;
    using P::Sub;
    using P::Xor;

    template<int X, int Y, int Z, int W>
    static V Shuffle(V a)
    {
        return P::template Shuffle<X, Y, Z, W>(a);
    }

    static V SignMask() { return Splat(-0.0f); }
    static V Identity() { return Set(0.0f, 0.0f, 0.0f, 1.0f); }
    static V One() { return Splat(1.0f); }
    static V Zero() { return Splat(0.0f); }

    /// a ? b : c per lane, mask lanes all ones or all zeros.
    static V Select(V mask, V b, V c) { return Or(And(mask, b), AndNot(mask, c)); }
    static V Neg(V a) { return Xor(a, SignMask()); }
    static V Abs(V a) { return AndNot(SignMask(), a); }
    /// a + w·(b − a).
    static V Lerp(V a, V b, V w) { return Add(a, Mul(w, Sub(b, a))); }

    /// (a·b) in every lane, summed as (x + y) + (z + w) on both paths.
    static V Dot(V a, V b)
    {
        const V m = Mul(a, b);
        const V s = Add(m, Shuffle<1, 0, 3, 2>(m));
        return Add(s, Shuffle<2, 3, 0, 1>(s));
    }
    static float Dot1(V a, V b) { return P::Lane0(Dot(a, b)); }

    /// v, or −v when the sign bit of dot(reference, v) is set (−0.0 counts as negative).
    static V AlignSignBit(V reference, V v) { return Xor(v, And(Dot(reference, v), SignMask())); }
    /// v, or −v when dot(reference, v) < 0 (a zero dot, of either sign, keeps v).
    static V AlignNegative(V reference, V v) { return Xor(v, And(P::CmpLt(Dot(reference, v), Zero()), SignMask())); }

    /// q·(1/√(q·q)), exactly rounded square root and division; the zero quaternion gives the
    /// identity rotation instead of NaN.
    static V Normalize(V q)
    {
        const V d = Dot(q, q);
        const V n = Mul(q, P::Div(One(), P::Sqrt(d)));
        return Select(P::CmpEq(d, Zero()), Identity(), n);
    }
    /// normalize(w·x, w·y, w·z, q.w): the part of rotation q given by weight w.
    static V Weighted(V q, float w) { return Normalize(Mul(q, Set(w, w, w, 1.0f))); }

    static V Conj(V q) { return Xor(q, Set(-0.0f, -0.0f, -0.0f, 0.0f)); }

    /// Hamilton product p ⊗ q; each lane is ((p.w·q + p.x·…) + p.y·…) + p.z·….
    static V QuatMul(V p, V q)
    {
        const V pw = Shuffle<3, 3, 3, 3>(p);
        const V px = Shuffle<0, 0, 0, 0>(p);
        const V py = Shuffle<1, 1, 1, 1>(p);
        const V pz = Shuffle<2, 2, 2, 2>(p);
        V r = Mul(pw, q);
        r = Add(r, Xor(Mul(px, Shuffle<3, 2, 1, 0>(q)), Set(0.0f, -0.0f, 0.0f, -0.0f)));
        r = Add(r, Xor(Mul(py, Shuffle<2, 3, 0, 1>(q)), Set(0.0f, 0.0f, -0.0f, -0.0f)));
        r = Add(r, Xor(Mul(pz, Shuffle<1, 0, 3, 2>(q)), Set(-0.0f, 0.0f, 0.0f, -0.0f)));
        return r;
    }

    /// a × b on lanes x, y, z (lane w is a.w·b.w − a.w·b.w).
    static V Cross(V a, V b)
    {
        return Sub(Mul(Shuffle<1, 2, 0, 3>(a), Shuffle<2, 0, 1, 3>(b)), Mul(Shuffle<2, 0, 1, 3>(a), Shuffle<1, 2, 0, 3>(b)));
    }

    /// v + 2·w·(u × v) + 2·u × (u × v) with u = (q.x, q.y, q.z), also for non-unit q.
    static V Rotate(V q, V v)
    {
        const V c1 = Cross(q, v);
        const V c2 = Cross(q, c1);
        const V w = Shuffle<3, 3, 3, 3>(q);
        return Add(Add(v, Mul(Add(w, w), c1)), Add(c2, c2));
    }

    /// 1/s per lane, 0 where |s| < 1e-9.
    static V SafeReciprocal(V s)
    {
        const V r = P::Div(One(), s);
        return AndNot(P::CmpLt(Abs(s), Splat(1e-9f)), r);
    }

    struct X
    {
        V t, q, s;
    };
    static X LoadX(const xform& x) { return {P::Load(x.t), P::Load(x.q), P::Load(x.s)}; }
    static void StoreX(xform& x, const X& v)
    {
        P::Store(x.t, v.t);
        P::Store(x.q, v.q);
        P::Store(x.s, v.s);
    }
    /// a ∘ b: t = a.t + rotate(a.q, a.s ⊙ b.t), q = a.q ⊗ b.q, s = a.s ⊙ b.s.
    static X MulX(const X& a, const X& b) { return {Add(a.t, Rotate(a.q, Mul(a.s, b.t))), QuatMul(a.q, b.q), Mul(a.s, b.s)}; }
    /// The local xform of child global g under parent global p: p⁻¹ ∘ g, a near-zero parent
    /// scale component giving 0 in that component.
    static X InvMulX(const X& p, const X& g)
    {
        const V r = SafeReciprocal(p.s);
        const V cq = Conj(p.q);
        return {Mul(Rotate(cq, Sub(g.t, p.t)), r), QuatMul(cq, g.q), Mul(g.s, r)};
    }
    /// a⁻¹: q = conj(a.q), s = 1/a.s, t = −rotate(conj(a.q), a.t)/a.s (near-zero scales give 0).
    static X InverseX(const X& a)
    {
        const V r = SafeReciprocal(a.s);
        const V cq = Conj(a.q);
        return {Mul(Neg(Rotate(cq, a.t)), r), cq, r};
    }
};

typedef MathOps<ScalarPrimitives> ScalarOps;
#if QUORREL_MATH_SSE2
typedef MathOps<SsePrimitives> SimdOps;
#else
typedef ScalarOps SimdOps;
#endif
/// The path the engine runs.
typedef SimdOps Ops;

/// Storage-level helpers on the engine path.
inline xform MulXform(const xform& a, const xform& b)
{
    xform r;
    Ops::StoreX(r, Ops::MulX(Ops::LoadX(a), Ops::LoadX(b)));
    return r;
}
inline xform InverseXform(const xform& a)
{
    xform r;
    Ops::StoreX(r, Ops::InverseX(Ops::LoadX(a)));
    return r;
}
inline float4 QuatMul(const float4& p, const float4& q)
{
    float4 r;
    Ops::Store(r, Ops::QuatMul(Ops::Load(p), Ops::Load(q)));
    return r;
}
inline float4 NormalizeQuat(const float4& q)
{
    float4 r;
    Ops::Store(r, Ops::Normalize(Ops::Load(q)));
    return r;
}
inline float4 RotateVector(const float4& q, const float4& v)
{
    float4 r;
    Ops::Store(r, Ops::Rotate(Ops::Load(q), Ops::Load(v)));
    return r;
}
}
}
