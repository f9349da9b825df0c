/*
 * Evaluates curve parameters by two routes and keeps the fast one in step with the keys.
 * BuildCurves turns the keyed curves of the mode into polynomials, copies those into lanes, and
 * RebuildOptimized stores the outcome in one flag. With the flag set, evaluation reads polynomials
 * that already contain the scalar; with it clear, it evaluates the keyed curve and multiplies by
 * the scalar on the spot. A change of keys, scalar or mode therefore has to be followed by
 * RebuildOptimized before the next evaluation; Reset and a reading Transfer do so themselves.
 */
#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Utilities/ProcessorFeatures.h"

#if ONDREL_RUNTIME_AVX && defined(__SSE2__)
#include <immintrin.h>
#endif

namespace
{
// How far the first key may lie from 0 and the last from 1 for a curve of two or three keys to get
// a polynomial.
constexpr float kOptimizedKeyTimeTolerance = 1e-4f;

// The cubic Hermite segment between two keys in time local to the first, as the keyed curve's
// evaluation cache holds it.
void HermiteSegment(const Keyframe& k0, const Keyframe& k1, float out[4])
{
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite slope on either side of the segment marks a step. The formulas below would turn
    // it into infinities or NaN, so the segment becomes the constant k0.value.
    if (k0.outSlope == inf || k1.inSlope == inf)
    {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = k0.value;
        return;
    }
    float dx = k1.time - k0.time;
    // Written as a negated test so that a NaN distance is replaced too. The floor keeps the
    // divisions below finite when two keys share a time.
    if (!(dx >= 1e-4f))
        dx = 1e-4f;
    const float delta = k1.value - k0.value;
    const float out0 = k0.outSlope * dx;
    const float in1 = k1.inSlope * dx;
    // Slopes are first scaled to the segment's length. Keys (0, 0) and (1, 1) with slopes 0 give
    // -2, 3, 0, 0, an ease from 0 to 1; with slopes 1 they give 0, 0, 1, 0, the straight line.
    out[0] = (out0 + in1 - 2.0f * delta) / (dx * dx * dx);
    out[1] = (3.0f * delta - 2.0f * out0 - in1) / (dx * dx);
    out[2] = k0.outSlope;
    out[3] = k0.value;
}

// Together with UsesMinCurve decides which records Transfer allocates and fills. Modes above 3
// count as using neither curve here.
bool UsesMaxCurve(uint16_t state)
{
    return state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves;
}

bool UsesMinCurve(uint16_t state)
{
    return state == kMinMaxCurveTwoCurves;
}

float Lerp(float a, float b, float r)
{
    // r is not clamped: 0 gives a, and a value outside 0 to 1 extrapolates.
    return a + r * (b - a);
}
} // namespace

void ParticleCurveHermiteSegment(const Keyframe& k0, const Keyframe& k1, float out[4])
{
    HermiteSegment(k0, k1, out);
}

// ---- two-segment polynomial ----------------------------------------------------------------------

bool OptimizedPolynomialCurve::BuildOptimizedCurve(const AnimationCurve& curve, float scale)
{
    const size_t n = curve.GetKeyCount();
    // All the refusals come before the first write, which is what leaves the polynomial unchanged
    // on false.
    if (n > 3)
        return false;
    // Segment 0 is evaluated at t itself, not at t minus the first key's time, so the first key
    // has to sit at 0.
    if (n >= 2 && (std::fabs(curve.GetKey(0).time) > kOptimizedKeyTimeTolerance ||
                      std::fabs(curve.GetKey(n - 1).time - 1.0f) > kOptimizedKeyTimeTolerance))
        return false;
    // With no keys this is the whole result: both segments are zero and the curve gives 0 at any
    // finite time.
    splitTime = 1.0f;
    for (float(&segment)[4] : segments)
        for (float& c : segment)
            c = 0.0f;
    if (n == 0)
        return true;
    if (n == 1)
    {
        // The constant goes into both segments, so times past the split at 1 give it as well.
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * scale;
        return true;
    }
    float remembered[2];
    for (size_t i = 0; i < 2; ++i)
    {
        // Three keys at 0, 0.4 and 1 fill both segments and put the split at 0.4. Two keys fill
        // only segment 0; the second pass then copies it and sets the split to 1, so times up to 1
        // stay in segment 0.
        if (i + 1 < n)
        {
            HermiteSegment(curve.GetKey(i), curve.GetKey(i + 1), segments[i]);
            remembered[i] = curve.GetKey(i).time;
        }
        else
        {
            for (int c = 0; c < 4; ++c)
                segments[i][c] = segments[i - 1][c];
            remembered[i] = 1.0f;
        }
    }
    splitTime = remembered[1];
    // A cubic is linear in its coefficients, so scaling all four scales its value. The scale is
    // fixed from here on: SetScalar alone does not reach the polynomial.
    for (float(&segment)[4] : segments)
        for (float& c : segment)
            c *= scale;
    return true;
}

// Turns each single coefficient into a row of four equal values. It is a copy, so it has to run
// again whenever the polynomial is rebuilt.
void OptimizedPolynomialLanes::Build(const OptimizedPolynomialCurve& polynomial)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        split[lane] = polynomial.splitTime;
        for (int s = 0; s < 2; ++s)
            for (int power = 0; power < 4; ++power)
                coefficients[s][power][lane] = polynomial.segments[s][power];
    }
}

namespace
{
#if ONDREL_RUNTIME_AVX && defined(__SSE2__)
// Asked once at start-up, so that the callers read a plain flag (a call before that finds it false
// and takes the four-wide loop, with the same results).
const bool gCurveKernelsHaveAvx = ProcessorHasAvx();

// The record's rows (each value four times) broadcast to both halves of a 256-bit register.
struct LanesAvx
{
    // The letter is the power, a for t³ down to d for the constant, and the digit is the segment.
    __m256 splitTime, a0, b0, c0, d0, a1, b1, c1, d1;
};

[[gnu::target("avx")]] inline __m256 LaneRowAvx(const float* values)
{
    return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(values));
}

// Two groups of four: Evaluate4's operations per lane in its order, so the same bits (the blend
// picks what the masks pick).
[[gnu::target("avx")]] inline __m256 EvaluateEightAvx(const LanesAvx& l, __m256 time)
{
    // The comparison is false for a time equal to the split and for NaN, so both take segment 0,
    // as the scalar test t > splitTime does.
    const __m256 late = _mm256_cmp_ps(time, l.splitTime, _CMP_GT_OS);
    const __m256 x1 = _mm256_sub_ps(time, l.splitTime);
    // Multiplication and addition stay separate instructions. A fused one rounds once instead of
    // twice and could change the last bit against the four-wide path.
    __m256 v0 = _mm256_add_ps(_mm256_mul_ps(l.a0, time), l.b0);
    __m256 v1 = _mm256_add_ps(_mm256_mul_ps(l.a1, x1), l.b1);
    v0 = _mm256_add_ps(_mm256_mul_ps(v0, time), l.c0);
    v1 = _mm256_add_ps(_mm256_mul_ps(v1, x1), l.c1);
    v0 = _mm256_add_ps(_mm256_mul_ps(v0, time), l.d0);
    v1 = _mm256_add_ps(_mm256_mul_ps(v1, x1), l.d1);
    return _mm256_blendv_ps(v0, v1, late);
}

// Two registers per step as two independent chains, then one more register. Returns how many
// values it wrote: count rounded down to a multiple of 8.
[[gnu::target("avx")]] size_t EvaluateLanesAvx(const OptimizedPolynomialLanes& lanes, const float* t, float* out, size_t count)
{
    // The initializers are positional and must follow the field order of LanesAvx: the split, then
    // segment 0 from t³ to the constant, then segment 1.
    const LanesAvx l{LaneRowAvx(lanes.split), LaneRowAvx(lanes.coefficients[0][0]), LaneRowAvx(lanes.coefficients[0][1]),
        LaneRowAvx(lanes.coefficients[0][2]), LaneRowAvx(lanes.coefficients[0][3]), LaneRowAvx(lanes.coefficients[1][0]),
        LaneRowAvx(lanes.coefficients[1][1]), LaneRowAvx(lanes.coefficients[1][2]), LaneRowAvx(lanes.coefficients[1][3])};
    // For a count of 28 the loop handles 16 values, the single register below 8 more, and 24 is
    // returned; the caller finishes the last four.
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        // Both registers' times are read before either result is stored (out may be t).
        const __m256 first = _mm256_loadu_ps(t + i);
        const __m256 second = _mm256_loadu_ps(t + i + 8);
        const __m256 firstOut = EvaluateEightAvx(l, first);
        const __m256 secondOut = EvaluateEightAvx(l, second);
        _mm256_storeu_ps(out + i, firstOut);
        _mm256_storeu_ps(out + i + 8, secondOut);
    }
    // After the loop fewer than 16 values remain, so one such step is enough.
    if (i + 8 <= count)
    {
        _mm256_storeu_ps(out + i, EvaluateEightAvx(l, _mm256_loadu_ps(t + i)));
        i += 8;
    }
    return i;
}
#endif
} // namespace

void OptimizedPolynomialLanes::EvaluateGroups(const float* t, float* out, size_t count) const
{
    size_t i = 0;
#if ONDREL_RUNTIME_AVX && defined(__SSE2__)
    // i becomes the number of values already written, and the loops below continue from there.
    if (gCurveKernelsHaveAvx)
        i = EvaluateLanesAvx(*this, t, out, count);
#endif
#if defined(__SSE2__)
    // The rest (all of it without AVX) a group at a time. Values, not reads of the record: the
    // stores to out cannot then be taken to change them.
    const __m128 splitTime = _mm_load_ps(split);
    const __m128 a0 = _mm_load_ps(coefficients[0][0]), b0 = _mm_load_ps(coefficients[0][1]);
    const __m128 c0 = _mm_load_ps(coefficients[0][2]), d0 = _mm_load_ps(coefficients[0][3]);
    const __m128 a1 = _mm_load_ps(coefficients[1][0]), b1 = _mm_load_ps(coefficients[1][1]);
    const __m128 c1 = _mm_load_ps(coefficients[1][2]), d1 = _mm_load_ps(coefficients[1][3]);
    for (; i + 4 <= count; i += 4)
    {
        // Evaluate4's operations in its order.
        const __m128 time = _mm_loadu_ps(t + i);
        const __m128 late = _mm_cmpgt_ps(time, splitTime);
        const __m128 x1 = _mm_sub_ps(time, splitTime);
        __m128 v0 = _mm_add_ps(_mm_mul_ps(a0, time), b0);
        __m128 v1 = _mm_add_ps(_mm_mul_ps(a1, x1), b1);
        v0 = _mm_add_ps(_mm_mul_ps(v0, time), c0);
        v1 = _mm_add_ps(_mm_mul_ps(v1, x1), c1);
        v0 = _mm_add_ps(_mm_mul_ps(v0, time), d0);
        v1 = _mm_add_ps(_mm_mul_ps(v1, x1), d1);
        // Selects by mask, because SSE2 has no blend instruction: lanes past the split keep v1,
        // the others v0.
        _mm_storeu_ps(out + i, _mm_or_ps(_mm_and_ps(late, v1), _mm_andnot_ps(late, v0)));
    }
#else
    for (; i + 4 <= count; i += 4)
        Evaluate4(t + i, out + i);
#endif
}

// The polynomial and the lanes start zeroed and hold nothing of the curve until
// MinMaxCurve::BuildCurves fills them.
OptimizedCurve::OptimizedCurve(MemLabelId label) : curve(label), polynomial(), lanes()
{
    curve.SetPreInfinityInternal(kInternalClamp);
    curve.SetPostInfinityInternal(kInternalClamp);
    curve.m_RotationOrder = 4;
}

// ---- MinMaxCurve ---------------------------------------------------------------------------------

MinMaxCurve::MinMaxCurve(MemLabelId inLabel)
    : label(inLabel), minMaxState(kMinMaxCurveConstant), flags(0), minScalar(1.0f), scalar(1.0f), minCurve(nullptr), maxCurve(nullptr)
{
    // The curve pointers must already be null here, since Reset tests them to find existing
    // records. The constant mode allocates none.
    Reset(kMinMaxCurveConstant, 1.0f);
}

MinMaxCurve::~MinMaxCurve()
{
    // The records are released under the label they were allocated with, so label must not change
    // while one exists.
    ONDREL_DELETE(minCurve, label);
    ONDREL_DELETE(maxCurve, label);
    minCurve = nullptr;
    maxCurve = nullptr;
}

// slot has to be the member that isMin names, because the default keys are written through that
// member and not through slot. A refused allocation leaves slot null, and the next call tries
// again.
OptimizedCurve* MinMaxCurve::EnsureCurve(OptimizedCurve*& slot, bool isMin)
{
    if (slot != nullptr)
        return slot;
    // The 16-byte alignment is required by the aligned lane loads in the record.
    void* memory = AllocateMemory(sizeof(OptimizedCurve), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    // The slot is set before the reset below, which does nothing while the member is null.
    slot = new (memory) OptimizedCurve(label);
    if (isMin)
        ResetMinCurve();
    else
        ResetMaxCurve();
    return slot;
}

// Hands out the keys for editing. While the optimized flag is set, evaluation does not look at
// them, so an edit shows only after RebuildOptimized.
AnimationCurve* MinMaxCurve::GetMinCurve()
{
    OptimizedCurve* record = EnsureCurve(minCurve, true);
    return record != nullptr ? &record->curve : nullptr;
}

AnimationCurve* MinMaxCurve::GetMaxCurve()
{
    OptimizedCurve* record = EnsureCurve(maxCurve, false);
    return record != nullptr ? &record->curve : nullptr;
}

namespace
{
void AssignFlat(AnimationCurve& curve, float scalar)
{
    // Only the zero test uses the scalar; its size and sign come in at evaluation. A scalar of -3
    // gives keys of 1, and the curve then evaluates to 1 * -3 = -3.
    const float value = std::fabs(scalar) > 1e-6f ? 1.0f : 0.0f;
    const Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
    curve.Assign(keys, keys + 2);
}

void AssignRamp(AnimationCurve& curve)
{
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    // Slopes of 1 cancel the cubic and square terms of the segment, which leaves exactly the line
    // from 0 to 1.
    keys[0].outSlope = 1.0f;
    keys[1].inSlope = 1.0f;
    curve.Assign(keys, keys + 2);
}
} // namespace

void MinMaxCurve::ResetMinCurve()
{
    if (minCurve != nullptr)
        AssignFlat(minCurve->curve, minScalar);
}

void MinMaxCurve::ResetMaxCurve()
{
    if (maxCurve != nullptr)
        AssignFlat(maxCurve->curve, scalar);
}

bool MinMaxCurve::Reset(MinMaxCurveState state, float value)
{
    minMaxState = state;
    SetOptimized(false);
    // Both scalars are set before the resets, which choose between keys of 1 and 0 by them.
    // Existing records are reset even if the new mode does not use them.
    minScalar = scalar = value;
    ResetMinCurve();
    ResetMaxCurve();
    bool allocated = true;
    if (state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves)
    {
        // A record allocated here first gets flat keys from EnsureCurve, which the ramp then
        // replaces.
        if (AnimationCurve* curve = GetMaxCurve())
            AssignRamp(*curve);
        else
            allocated = false;
        if (state == kMinMaxCurveTwoCurves)
        {
            if (AnimationCurve* curve = GetMinCurve())
                AssignRamp(*curve);
            else
                allocated = false;
        }
    }
    // Comes last because the polynomials take in the final keys and scalar. With Reset to mode
    // Curve and value 5, time 0.5 gives 2.5.
    RebuildOptimized();
    return allocated;
}

bool MinMaxCurve::BuildCurves()
{
    // The constant modes have nothing to build, and Evaluate does not test the flag in them.
    if (minMaxState == kMinMaxCurveConstant || minMaxState == kMinMaxCurveTwoConstants)
        return false;
    OptimizedCurve* max = EnsureCurve(maxCurve, false);
    if (max == nullptr)
        return false;
    const bool maxBuilt = max->polynomial.BuildOptimizedCurve(max->curve, scalar);
    // Runs even when the build was refused, so the lanes always mirror the polynomial; the false
    // result keeps evaluation away from both.
    max->lanes.Build(max->polynomial);
    if (minMaxState != kMinMaxCurveTwoCurves)
        return maxBuilt;
    OptimizedCurve* min = EnsureCurve(minCurve, true);
    // One flag stands for both curves, so a single curve without a polynomial sends the pair to
    // the keyed route.
    if (min == nullptr || !maxBuilt)
        return false;
    // The min curve is scaled by scalar as well. minScalar is the low value of the two-constants
    // mode and does not multiply a curve.
    const bool minBuilt = min->polynomial.BuildOptimizedCurve(min->curve, scalar);
    min->lanes.Build(min->polynomial);
    return minBuilt;
}

float MinMaxCurve::EvaluateKeyed(const OptimizedCurve* record, float t) const
{
    // A record that could not be allocated counts as 0 instead of being dereferenced.
    return record != nullptr ? scalar * record->curve.EvaluateWithoutCache(t) : 0.0f;
}

float MinMaxCurve::Evaluate(float t, float r) const
{
    switch (minMaxState)
    {
        case kMinMaxCurveConstant:
            return scalar;
        case kMinMaxCurveTwoConstants:
            return Lerp(minScalar, scalar, r);
        case kMinMaxCurveTwoCurves:
            // The records are used without a null test, because BuildCurves returns true in this
            // mode only when both exist. SetState leaves the flag as it is, so the flag must be
            // rebuilt for the new mode first.
            if (IsOptimized())
                return Lerp(minCurve->polynomial.Evaluate(t), maxCurve->polynomial.Evaluate(t), r);
            return Lerp(EvaluateKeyed(minCurve, t), EvaluateKeyed(maxCurve, t), r);
        default: // Curve, and out-of-range modes as BuildCurves treats them
            if (IsOptimized())
                return maxCurve->polynomial.Evaluate(t);
            return EvaluateKeyed(maxCurve, t);
    }
}

void MinMaxCurve::EvaluateOther4(const float t[4], const float r[4], float out[4]) const
{
    if (minMaxState == kMinMaxCurveTwoCurves && IsOptimized())
    {
        float low[4];
        // The low values go to a local array and the high ones straight to out. Each call reads a
        // time before storing over it, so out may be t; it may not be r, which is read afterwards.
        minCurve->lanes.Evaluate4(t, low);
        maxCurve->lanes.Evaluate4(t, out);
        for (int i = 0; i < 4; ++i)
            out[i] = Lerp(low[i], out[i], r[i]);
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = Evaluate(t[i], r[i]);
}

void MinMaxCurve::Evaluate4(const float* t, const float* r, float* out, size_t count) const
{
    // Rounds down to a multiple of 4: a count of 11 gives 8 here and a tail of 3.
    const size_t whole = count & ~size_t(3);
    if (minMaxState == kMinMaxCurveCurve && IsOptimized())
        maxCurve->lanes.EvaluateGroups(t, out, whole);
    else
        for (size_t i = 0; i < whole; i += 4)
            EvaluateOther4(t + i, r + i, out + i);
    // Also guards the tail: with no particles left, lanes - 1 would wrap around to a huge index.
    if (whole == count)
        return;
    // The last one to three particles through a full group whose spare lanes repeat the last
    // particle; only the particles' own values are written.
    const size_t lanes = count - whole;
    float tailTimes[4], tailRandoms[4], tailOut[4];
    for (size_t k = 0; k < 4; ++k)
    {
        // With a count of 7, whole is 4 and lanes is 3, so the group reads particles 4, 5, 6 and 6
        // and stays inside the input.
        const size_t from = whole + (k < lanes ? k : lanes - 1);
        tailTimes[k] = t[from];
        tailRandoms[k] = r[from];
    }
    Evaluate4(tailTimes, tailRandoms, tailOut);
    for (size_t k = 0; k < lanes; ++k)
        out[whole + k] = tailOut[k];
}

// ---- stored form ---------------------------------------------------------------------------------

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    constexpr bool kCheckedRead = std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>;
    constexpr bool kReading = TransferFunction::IsReading();
    constexpr bool kRemap = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;

    transfer.SetVersion(kVersion);
    transfer.Transfer(minMaxState, "minMaxState");
    // The mode takes two bytes; the alignment comes before the four-byte scalars and is part of
    // the stored layout.
    transfer.Align();
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(minScalar, "minScalar");
    // Taken after the transfer, so that when reading, the stored mode and not the previous one
    // decides which curves are used.
    const uint16_t state = minMaxState;

    if constexpr (kCheckedRead)
    {
        // Old data kept the two constants as the first keys of the curves.
        if (transfer.IsVersionSmallerOrEqual(1) && state == kMinMaxCurveTwoConstants)
        {
            // A stored scalar of 5 with first keys of 0.4 and 1 becomes minScalar 2 and scalar 5.
            // A curve without keys gives 0.
            const float storedScalar = scalar;
            AnimationCurve temporary(kMemTempAlloc);
            transfer.Transfer(temporary, "minCurve");
            minScalar = temporary.GetKeyCount() > 0 ? temporary.GetKey(0).value * storedScalar : 0.0f;
            // Empties the temporary so that keys of the min curve cannot be taken for those of the
            // max curve.
            temporary.GetKeys().clear();
            transfer.Transfer(temporary, "maxCurve");
            scalar = temporary.GetKeyCount() > 0 ? temporary.GetKey(0).value * storedScalar : 0.0f;
        }
    }

    if constexpr (kRemap)
    {
        // No references: only the curves the mode uses are allocated, as the readers do.
        if (UsesMaxCurve(state))
            GetMaxCurve();
        if (UsesMinCurve(state))
            GetMinCurve();
        return;
    }
    else
    {
        // A curve the mode uses goes through its record; any other through an empty temporary,
        // so an unused record is neither written nor overwritten.
        auto transferCurve = [&](bool used, bool isMin, const char* name) {
            AnimationCurve* record = used ? (isMin ? GetMinCurve() : GetMaxCurve()) : nullptr;
            // A record whose allocation was refused also falls through to the temporary, so the
            // field is still transferred and the data after it stays in step.
            if (record != nullptr)
            {
                transfer.Transfer(*record, name);
                if constexpr (kReading)
                    record->StripInvalidKeys();
                return;
            }
            AnimationCurve temporary(kMemTempAlloc);
            transfer.Transfer(temporary, name);
        };
        // Max before min is the stored order; a sequential reader depends on it.
        transferCurve(UsesMaxCurve(state), false, "maxCurve");
        transferCurve(UsesMinCurve(state), true, "minCurve");
        // The flag and the polynomials are not stored, so they are derived once the scalar and
        // both curves have been read.
        if constexpr (kReading)
            RebuildOptimized();
    }
}

// The template body is visible only in this source file, so each transfer type used elsewhere
// needs its instantiation here to link.
template void MinMaxCurve::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void MinMaxCurve::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void MinMaxCurve::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void MinMaxCurve::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void MinMaxCurve::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
