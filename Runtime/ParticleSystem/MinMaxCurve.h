// MinMaxCurve: the numeric parameter type of particle systems: a constant, a keyed curve over
// normalized time times a multiplier, a random blend of two such curves, or a random blend of two
// constants. A curve of at most three keys spanning [0, 1] is also kept as two cubic segments with
// the multiplier folded in, which kernels evaluate four particles at a time without a key search.
// Curve records are allocated on first use under the owner's label and live until the
// MinMaxCurve is destroyed. Mutations run on the main thread after the owning system's jobs were
// waited for; jobs only read.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Math/AnimationCurve.h"

enum MinMaxCurveState : uint16_t
{
    kMinMaxCurveConstant = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveTwoCurves = 2,
    kMinMaxCurveTwoConstants = 3,
};

// The cubic Hermite segment between two keys (coefficients t³, t², t, 1) in time local to the
// first key; a stepped segment is the first key's constant.
void ParticleCurveHermiteSegment(const Keyframe& k0, const Keyframe& k1, float out[4]);

// Two cubic segments (coefficients t³, t², t, 1), segment 1 in time local to splitTime.
struct alignas(16) OptimizedPolynomialCurve
{
    float segments[2][4];
    float splitTime;
    // Integral of segment 0 over [0, splitTime]; written only by the double-integration set-up.
    float integralAtSplit;

    // False (the polynomial unchanged) for more than 3 keys or 2-3 keys not spanning [0, 1]
    // within 1e-4.
    bool BuildOptimizedCurve(const AnimationCurve& curve, float scale);

    float Evaluate(float t) const
    {
        const int s = t > splitTime ? 1 : 0;
        const float x = s != 0 ? t - splitTime : t;
        const float* c = segments[s];
        return ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
    }
    // Four times at once (inline: the kernels call it once per four particles).
    void Evaluate4(const float t[4], float out[4]) const
    {
#if defined(__SSE2__)
        // Per lane: segment 1 past the split (in time local to it), else segment 0. Both cubics go
        // through Horner's rule four lanes wide, each in its own segment's time, and one mask picks
        // each lane's: no selection waits in the chain of products, and a lane's operations are
        // those of Evaluate, so the bits are too.
        const __m128 time = _mm_loadu_ps(t);
        const __m128 split = _mm_set1_ps(splitTime);
        const __m128 late = _mm_cmpgt_ps(time, split);
        const __m128 x1 = _mm_sub_ps(time, split);
        // Each segment is one row of four: two loads, then one shuffle per broadcast coefficient.
        const __m128 s0 = _mm_loadu_ps(segments[0]);
        const __m128 s1 = _mm_loadu_ps(segments[1]);
        __m128 v0 = _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(s0, s0, 0x00), time), _mm_shuffle_ps(s0, s0, 0x55));
        __m128 v1 = _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(s1, s1, 0x00), x1), _mm_shuffle_ps(s1, s1, 0x55));
        v0 = _mm_add_ps(_mm_mul_ps(v0, time), _mm_shuffle_ps(s0, s0, 0xAA));
        v1 = _mm_add_ps(_mm_mul_ps(v1, x1), _mm_shuffle_ps(s1, s1, 0xAA));
        v0 = _mm_add_ps(_mm_mul_ps(v0, time), _mm_shuffle_ps(s0, s0, 0xFF));
        v1 = _mm_add_ps(_mm_mul_ps(v1, x1), _mm_shuffle_ps(s1, s1, 0xFF));
        _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(late, v1), _mm_andnot_ps(late, v0)));
#else
        for (int i = 0; i < 4; ++i)
            out[i] = Evaluate(t[i]);
#endif
    }
};

// A polynomial's split time and coefficients each repeated in four lanes. Four-lane evaluation
// loads them as they are: SSE2 has no broadcast load, and the rows of the polynomial would take
// one shuffle per coefficient in every call (calls cannot share them, since the output stores
// may alias the curve).
struct alignas(16) OptimizedPolynomialLanes
{
    float split[4];
    float coefficients[2][4][4]; // segment, power (t³, t², t, 1), lane

    void Build(const OptimizedPolynomialCurve& polynomial);

    // OptimizedPolynomialCurve::Evaluate4 of the polynomial the lanes were built from: the same
    // operations per lane in the same order, so the same bits.
    void Evaluate4(const float t[4], float out[4]) const
    {
#if defined(__SSE2__)
        const __m128 time = _mm_loadu_ps(t);
        const __m128 splitTime = _mm_load_ps(split);
        const __m128 late = _mm_cmpgt_ps(time, splitTime);
        const __m128 x1 = _mm_sub_ps(time, splitTime);
        const float(*c0)[4] = coefficients[0];
        const float(*c1)[4] = coefficients[1];
        __m128 v0 = _mm_add_ps(_mm_mul_ps(_mm_load_ps(c0[0]), time), _mm_load_ps(c0[1]));
        __m128 v1 = _mm_add_ps(_mm_mul_ps(_mm_load_ps(c1[0]), x1), _mm_load_ps(c1[1]));
        v0 = _mm_add_ps(_mm_mul_ps(v0, time), _mm_load_ps(c0[2]));
        v1 = _mm_add_ps(_mm_mul_ps(v1, x1), _mm_load_ps(c1[2]));
        v0 = _mm_add_ps(_mm_mul_ps(v0, time), _mm_load_ps(c0[3]));
        v1 = _mm_add_ps(_mm_mul_ps(v1, x1), _mm_load_ps(c1[3]));
        _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(late, v1), _mm_andnot_ps(late, v0)));
#else
        for (int i = 0; i < 4; ++i)
        {
            const int s = t[i] > split[0] ? 1 : 0;
            const float x = s != 0 ? t[i] - split[0] : t[i];
            const float(*c)[4] = coefficients[s];
            out[i] = ((c[0][0] * x + c[1][0]) * x + c[2][0]) * x + c[3][0];
        }
#endif
    }
    // Evaluate4 over whole groups (count a multiple of 4), the lanes loaded once for the run: with
    // AVX two groups to a register and two registers per step (two independent chains), the rest
    // a group at a time. Per lane the operations of Evaluate4, so the same bits. out may be t
    // itself but must not otherwise overlap it.
    void EvaluateGroups(const float* t, float* out, size_t count) const;
};

struct OptimizedCurve
{
    explicit OptimizedCurve(MemLabelId label);

    AnimationCurve curve;
    OptimizedPolynomialCurve polynomial;
    // The polynomial in lanes, rebuilt with it by MinMaxCurve::BuildCurves (valid where the
    // MinMaxCurve says it is optimized).
    OptimizedPolynomialLanes lanes;
};

class MinMaxCurve
{
public:
    static constexpr int kVersion = 2;
    static constexpr uint8_t kIsOptimizedFlag = 1;

    explicit MinMaxCurve(MemLabelId label);
    ~MinMaxCurve();
    MinMaxCurve(const MinMaxCurve&) = delete;
    MinMaxCurve& operator=(const MinMaxCurve&) = delete;

    // Mode and value; a curve mode gets the ramp from 0 to 1 (both curves for TwoCurves). False
    // when a curve record could not be allocated (the curve then evaluates as an empty one).
    bool Reset(MinMaxCurveState state, float value);
    // Existing curves only: two keys at 0 and 1 with value 1 (0 when the scalar is within 1e-6 of
    // 0), zero slopes.
    void ResetMinCurve();
    void ResetMaxCurve();
    // The curve records, allocated on first use (null only when the allocation was refused).
    AnimationCurve* GetMinCurve();
    AnimationCurve* GetMaxCurve();
    const OptimizedCurve* GetMinCurveRecord() const { return minCurve; }
    const OptimizedCurve* GetMaxCurveRecord() const { return maxCurve; }
    // Rebuilds the polynomial forms of the curves the mode uses; the caller stores the result
    // with SetOptimized. Modes above 3 build the max curve like mode 1.
    bool BuildCurves();
    void RebuildOptimized() { SetOptimized(BuildCurves()); }

    MinMaxCurveState GetState() const { return static_cast<MinMaxCurveState>(minMaxState); }
    void SetState(MinMaxCurveState state) { minMaxState = state; }
    bool IsOptimized() const { return (flags & kIsOptimizedFlag) != 0; }
    void SetOptimized(bool on) { flags = on ? (flags | kIsOptimizedFlag) : (flags & ~kIsOptimizedFlag); }
    float GetScalar() const { return scalar; }
    float GetMinScalar() const { return minScalar; }
    void SetScalar(float value) { scalar = value; }
    void SetMinScalar(float value) { minScalar = value; }
    // The mode and the flags as modules read them together: state in the low 16 bits.
    uint32_t GetStateAndFlags() const { return uint32_t(minMaxState) | (uint32_t(flags) << 16); }

    // The value at normalized time t for random value r.
    float Evaluate(float t, float r) const;
    // (low, high) the curve can give (for a single constant 0 is always inside); curve modes
    // multiply the keyed range by "scalar" without re-sorting.
    void GetValueRange(float& low, float& high) const;
    // Whether the closed-form simulation can integrate the curve.
    bool IsProceduralFriendly() const;
    // The ranges of the integral and of the double integral over normalized time [0, 1].
    void IntegratedRange(float& low, float& high) const;
    void DoubleIntegratedRange(float& low, float& high) const;
    // Four particles: times and random values. The optimized single curve, the common case of
    // the kernels, is evaluated inline.
    void Evaluate4(const float t[4], const float r[4], float out[4]) const
    {
        if (minMaxState == kMinMaxCurveCurve && IsOptimized())
            maxCurve->lanes.Evaluate4(t, out);
        else
            EvaluateOther4(t, r, out);
    }
    // count particles (any count, 0 included), four at a time: each value is the one Evaluate4
    // gives its group, with the mode test and the optimized curve's set-up taken once for the run
    // (the lanes stay in registers: calls one group at a time must reload them after every store).
    // out may be t itself but must not otherwise overlap t or r.
    void Evaluate4(const float* t, const float* r, float* out, size_t count) const;

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MemLabelId label;
    uint16_t minMaxState;
    uint8_t flags;
    float minScalar;
    float scalar;
    OptimizedCurve* minCurve;
    OptimizedCurve* maxCurve;

private:
    OptimizedCurve* EnsureCurve(OptimizedCurve*& slot, bool isMin);
    float EvaluateKeyed(const OptimizedCurve* record, float t) const;
    void EvaluateOther4(const float t[4], const float r[4], float out[4]) const;
};
