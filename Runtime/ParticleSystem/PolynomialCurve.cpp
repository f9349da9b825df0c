/*
 * Integrates piecewise cubic particle curves once or twice over normalised time and finds the
 * range their values can reach. Two forms are handled, one of two segments and one of up to eight,
 * each with a build, convert, evaluate order: conversion rescales the coefficients in place, so it
 * must run exactly once after a build and before the integral evaluators. MinMaxCurve picks a
 * form, builds the min and max pair, converts it and merges both ranges. Range searches look for
 * zeros of the derivative through SolveCubic or, for double integrals, take samples.
 */
#include "Runtime/ParticleSystem/PolynomialCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Coefficients run from the cubic term down to the constant, so these are 1/4, 1/3, 1/2 and 1 from
// the power rule. One factor x is left out and multiplied back by the evaluators: for 2x the
// linear coefficient 2 becomes 1, and x * (1 * x) gives x squared.
constexpr float kIntegrateFactors[4] = {0.25f, 0.33333334f, 0.5f, 1.0f};
// The same rule applied twice, 1/20, 1/12, 1/6 and 1/2, with a factor x * x left for the
// evaluators.
constexpr float kDoubleIntegrateFactors[4] = {0.05f, 0.083333336f, 0.16666667f, 0.5f};

void ScaleCoefficients(float c[4], const float factors[4])
{
    for (int k = 0; k < 4; ++k)
        c[k] *= factors[k];
}

float Cubic(const float c[4], float x)
{
    return ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
}

// The integral of an unconverted segment from 0 to x.
float SegmentIntegral(const float c[4], float x)
{
    // Has the integration factors built in, so converted coefficients would be scaled twice.
    return x * (c[3] + x * (c[2] * 0.5f + x * (c[1] * 0.33333334f + x * c[0] * 0.25f)));
}

// The double integral of an unconverted segment from 0 to x.
float SegmentDoubleIntegral(const float c[4], float x)
{
    return x * x * (c[3] * 0.5f + x * (c[2] * 0.16666667f + x * (c[1] * 0.083333336f + x * c[0] * 0.05f)));
}

void ExpandRangeOne(float& low, float& high, float v)
{
    low = std::min(low, v);
    high = std::max(high, v);
}

// Extremes of an integrated segment over local [0, length): the roots of its derivative (the
// unconverted cubic, recovered from the integrated coefficients), then its end.
template<class F>
void IntegralRangeOfSegment(const float integrated[4], float start, float end, float& low, float& high, F&& evaluateAt)
{
    float roots[3];
    // Multiplying by 4, 3, 2 and 1 undoes kIntegrateFactors and gives back the curve itself, whose
    // zeros are where the integral can turn.
    const int n = SolveCubic(roots, 4.0 * integrated[0], 3.0 * integrated[1], 2.0 * integrated[2], integrated[3]);
    // Only roots inside the segment count; the cubic also has roots where another segment applies.
    for (int k = 0; k < n; ++k)
        if (start <= start + roots[k] && start + roots[k] < end)
            ExpandRangeOne(low, high, evaluateAt(start + roots[k]));
    ExpandRangeOne(low, high, evaluateAt(end));
}

// The 20 samples 0.05 … 1.00 of a double integral.
template<class F>
void DoubleIntegralSamples(float& low, float& high, F&& evaluate4)
{
    // Five rounds of four samples in steps of 0.05 run up to about 1.00. The result is the range
    // of the samples, so a peak between two of them is seen only through its neighbours.
    float t[4] = {0.05f, 0.10f, 0.15f, 0.20f};
    for (int round = 0; round < 5; ++round)
    {
        float v[4];
        evaluate4(t, v);
        ExpandRange(low, high, v);
        for (float& x : t)
            x += 0.2f;
    }
}
} // namespace

// ---- two-segment form ---------------------------------------------------------------------------

void IntegrateOptimizedPolynomial(OptimizedPolynomialCurve& curve)
{
    for (float(&segment)[4] : curve.segments)
        ScaleCoefficients(segment, kIntegrateFactors);
}

void DoubleIntegrateOptimizedPolynomial(OptimizedPolynomialCurve& curve)
{
    // Must come before the scaling, because SegmentIntegral expects unconverted coefficients.
    curve.integralAtSplit = SegmentIntegral(curve.segments[0], curve.splitTime);
    for (float(&segment)[4] : curve.segments)
        ScaleCoefficients(segment, kDoubleIntegrateFactors);
}

float EvaluateOptimizedIntegral(const OptimizedPolynomialCurve& curve, float t)
{
    // u is the time spent in the first segment and w the time past the split. With a split of 0.4,
    // t = 0.7 gives 0.4 and 0.3; before the split w is 0 and the second term vanishes.
    const float u = std::min(t, curve.splitTime);
    const float w = std::max(t - curve.splitTime, 0.0f);
    return u * Cubic(curve.segments[0], u) + w * Cubic(curve.segments[1], w);
}

float EvaluateOptimizedDoubleIntegral(const OptimizedPolynomialCurve& curve, float t)
{
    const float u = std::min(t, curve.splitTime);
    const float w = std::max(t - curve.splitTime, 0.0f);
    // The three terms are the double integral up to the split, the single integral reached there
    // carried on for w, and the second segment's own part. For a constant 1 with split 0.5 and t =
    // 1 they are 0.125 + 0.25 + 0.125 = 0.5, which is t * t / 2.
    return u * u * Cubic(curve.segments[0], u) + curve.integralAtSplit * w + w * w * Cubic(curve.segments[1], w);
}

void OptimizedIntegratedRange(const OptimizedPolynomialCurve& curve, float& low, float& high)
{
    // The integral is 0 at time 0, so the range starts from that value and always contains it.
    low = high = 0.0f;
    auto at = [&curve](float t) { return EvaluateOptimizedIntegral(curve, t); };
    IntegralRangeOfSegment(curve.segments[0], 0.0f, curve.splitTime, low, high, at);
    // Segment 1 in time local to the split: its roots are offsets from the split.
    float roots[3];
    const float* c = curve.segments[1];
    const int n = SolveCubic(roots, 4.0 * c[0], 3.0 * c[1], 2.0 * c[2], c[3]);
    for (int k = 0; k < n; ++k)
    {
        const float t = curve.splitTime + roots[k];
        // Roots before the split belong to the first segment's time, and the end of the curve is
        // added separately below.
        if (curve.splitTime <= t && t < 1.0f)
            ExpandRangeOne(low, high, at(t));
    }
    ExpandRangeOne(low, high, at(1.0f));
}

void OptimizedDoubleIntegratedRange(const OptimizedPolynomialCurve& curve, float& low, float& high)
{
    low = high = 0.0f;
    DoubleIntegralSamples(low, high, [&curve](const float t[4], float out[4]) {
        for (int i = 0; i < 4; ++i)
            out[i] = EvaluateOptimizedDoubleIntegral(curve, t[i]);
    });
}

// ---- eight-segment form -------------------------------------------------------------------------

int PolynomialCurve::CheckRepresentable(const AnimationCurve& curve)
{
    const size_t n = curve.GetKeyCount();
    if (n == 0)
        return kRepresentable;
    // Keys that do not start at exactly 0 or end at exactly 1 need a constant segment on that
    // side. Keys at 0.1, 0.5 and 0.9 take 2 + 1 + 1 = 4 segments.
    const bool leads = curve.GetKey(0).time != 0.0f;
    const bool trails = curve.GetKey(n - 1).time != 1.0f;
    const size_t segments = n - 1 + (leads ? 1 : 0) + (trails ? 1 : 0);
    const int pre = curve.GetPreInfinity();
    const int post = curve.GetPostInfinity();
    // The wrap mode matters only if the keys leave a gap on that side. These tests precede the
    // segment count, so a curve that fails both reports the wrap.
    if (leads && (pre == 4 || pre == 2))
        return kPreWrapLoops;
    if (trails && (post == 4 || post == 2))
        return kPostWrapLoops;
    if (segments >= 9)
        return kTooManySegments;
    return kRepresentable;
}

void PolynomialCurve::Build(const AnimationCurve& curve, float scale)
{
    // Zeroed coefficients let a constant segment be made by setting only its last one.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    segmentCount = 1;
    // times holds the end of each segment. An end beyond 1 makes sure that the last segment covers
    // t = 1 despite rounding.
    times[0] = 1.01f;
    const size_t n = curve.GetKeyCount();
    if (n == 0)
    {
        segments[0][3] = scale;
        return;
    }
    if (n == 1)
    {
        segments[0][3] = curve.GetKey(0).value * scale;
        return;
    }
    // A curve the check refused is cut to what fits, so that the record never overflows.
    int lead = 0;
    // Holds the first key's value until that key's time. Keys at 0.2 and 0.8 give segments ending
    // at 0.2, 0.8 and 1.01.
    if (curve.GetKey(0).time != 0.0f)
    {
        segments[0][3] = curve.GetKey(0).value;
        times[0] = curve.GetKey(0).time;
        lead = 1;
    }
    int count = lead;
    for (size_t i = 0; i + 1 < n && count < kMaxSegments; ++i, ++count)
    {
        ParticleCurveHermiteSegment(curve.GetKey(i), curve.GetKey(i + 1), segments[count]);
        times[count] = curve.GetKey(i + 1).time;
    }
    segmentCount = count;
    // Reached with a full record when the curve was cut; the trailing constant is then dropped and
    // the last segment kept runs to the end.
    if (curve.GetKey(n - 1).time != 1.0f && segmentCount < kMaxSegments)
    {
        segments[segmentCount][3] = curve.GetKey(n - 1).value;
        segmentCount += 1;
    }
    times[segmentCount - 1] = 1.01f;
    // Scaling every coefficient scales the value of the polynomial; the segment times are
    // unaffected.
    for (int i = 0; i < segmentCount; ++i)
        for (float& c : segments[i])
            c *= scale;
}

// Entry i becomes the integral from 0 to the start of segment i, so an evaluator adds only the
// part inside its segment. A constant 2 that ends at 0.25 puts 0.5 in entry 1. The coefficients
// must still be unconverted.
void PolynomialCurve::ComputeIntegrationCache()
{
    integrationCache[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
        integrationCache[i + 1] = integrationCache[i] + SegmentIntegral(segments[i], times[i] - SegmentStart(i));
}

void PolynomialCurve::Integrate()
{
    ComputeIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
        ScaleCoefficients(segments[i], kIntegrateFactors);
}

void PolynomialCurve::DoubleIntegrate()
{
    ComputeIntegrationCache();
    float unconverted[kMaxSegments][4];
    // The loop below scales the segments in place, yet the cache after it needs the original
    // coefficients.
    std::memcpy(unconverted, segments, sizeof(segments));
    for (int i = 0; i < segmentCount; ++i)
        ScaleCoefficients(segments[i], kDoubleIntegrateFactors);
    doubleIntegrationCache[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        // Key times that do not increase would give a negative length; such a segment counts as
        // empty here.
        const float length = std::max(times[i] - SegmentStart(i), 0.0f);
        // Carries the double integral across segment i: the value at its start, the single
        // integral there times the length, and the segment's own double integral.
        doubleIntegrationCache[i + 1] = doubleIntegrationCache[i] + integrationCache[i] * length + SegmentDoubleIntegral(unconverted[i], length);
    }
}

// Evaluates four times in one pass over the segments; the times need not be sorted. kDouble
// selects the formula and must match the conversion that was run.
template<bool kDouble>
void PolynomialCurve::EvaluateIntegrals(const float t[4], float out[4]) const
{
    bool settled[4] = {false, false, false, false};
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = 1.0f; // past the last segment (never for t ≤ 1)
    int s = 0;
    // Segments that end before the smallest time can serve none of the four.
    while (s < segmentCount && times[s] < std::min(std::min(t[0], t[1]), std::min(t[2], t[3])))
        ++s;
    for (; s < segmentCount; ++s)
    {
        bool all = true;
        for (int lane = 0; lane < 4; ++lane)
        {
            if (settled[lane])
                continue;
            const float x = t[lane] - SegmentStart(s);
            const float p = Cubic(segments[s], x);
            // A lane beyond this segment gets a provisional value that the next segment
            // overwrites. With ends 0.3, 0.7 and 1.01, t = 0.5 settles in the second segment,
            // while t = 0.8 is computed there and again in the third.
            out[lane] = kDouble ? doubleIntegrationCache[s] + integrationCache[s] * x + x * x * p : integrationCache[s] + x * p;
            // A time equal to a segment's end belongs to that segment.
            settled[lane] = times[s] >= t[lane];
            all = all && settled[lane];
        }
        if (all)
            break;
    }
}

void PolynomialCurve::EvaluateIntegrated(const float t[4], float out[4]) const
{
    EvaluateIntegrals<false>(t, out);
}

void PolynomialCurve::EvaluateDoubleIntegrated(const float t[4], float out[4]) const
{
    EvaluateIntegrals<true>(t, out);
}

void PolynomialCurve::IntegratedRange(float& low, float& high) const
{
    low = high = 0.0f;
    // The evaluator works on four times, so the one time is repeated and the first result taken.
    auto at = [this](float time) {
        const float t[4] = {time, time, time, time};
        float v[4];
        EvaluateIntegrated(t, v);
        return v[0];
    };
    for (int k = 0; k < segmentCount; ++k)
    {
        const float start = SegmentStart(k);
        float roots[3];
        const float* c = segments[k];
        // The factors 4, 3 and 2 recover the unconverted curve; its roots are offsets from the
        // start of segment k.
        const int n = SolveCubic(roots, 4.0 * c[0], 3.0 * c[1], 2.0 * c[2], c[3]);
        for (int r = 0; r < n; ++r)
            if (start <= start + roots[r] && start + roots[r] < times[k])
                ExpandRangeOne(low, high, at(start + roots[r]));
        ExpandRangeOne(low, high, at(times[k]));
    }
}

void PolynomialCurve::DoubleIntegratedRange(float& low, float& high) const
{
    low = high = 0.0f;
    DoubleIntegralSamples(low, high, [this](const float t[4], float out[4]) { EvaluateDoubleIntegrated(t, out); });
}

// ---- pairs --------------------------------------------------------------------------------------

void MinMaxOptimizedPolynomials::Build(const MinMaxCurve& curve)
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    // Without a record the zeroed coefficients and a split at 1 make a curve that is 0 throughout.
    max.splitTime = min.splitTime = 1.0f;
    if (const OptimizedCurve* record = curve.GetMaxCurveRecord())
        max = record->polynomial;
    // min starts as a copy, so modes with a single curve give equal halves, and so does a
    // two-curve mode without a min record.
    min = max;
    if (curve.minMaxState == kMinMaxCurveTwoCurves)
        if (const OptimizedCurve* record = curve.GetMinCurveRecord())
            min = record->polynomial;
}

void MinMaxOptimizedPolynomials::Integrate()
{
    IntegrateOptimizedPolynomial(max);
    IntegrateOptimizedPolynomial(min);
}

void MinMaxOptimizedPolynomials::DoubleIntegrate()
{
    DoubleIntegrateOptimizedPolynomial(max);
    DoubleIntegrateOptimizedPolynomial(min);
}

void MinMaxPolynomialCurves::Build(const MinMaxCurve& curve)
{
    const OptimizedCurve* maxRecord = curve.GetMaxCurveRecord();
    const AnimationCurve empty;
    // A missing record is built as a curve without keys, so max is always a valid record with at
    // least one segment.
    max.Build(maxRecord != nullptr ? maxRecord->curve : empty, curve.scalar);
    const OptimizedCurve* minRecord = curve.GetMinCurveRecord();
    if (curve.minMaxState == kMinMaxCurveTwoCurves)
        min.Build(minRecord != nullptr ? minRecord->curve : empty, curve.scalar);
    else
        min = max;
}

// Both halves are separate copies, so each has to be converted even when they came from the same
// curve.
void MinMaxPolynomialCurves::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void MinMaxPolynomialCurves::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

// ---- ranges of a MinMaxCurve ----------------------------------------------------------------------

// The integral's (or, with kDouble, the double integral's) range of a curve mode, through the
// two-segment form when the curve has it, else the eight-segment form; min and max curves both.
template<bool kDouble>
void ParticleCurveIntegralRange(const MinMaxCurve& curve, float& low, float& high)
{
    float l0, h0, l1, h1;
    if (curve.IsOptimized())
    {
        MinMaxOptimizedPolynomials pair;
        pair.Build(curve);
        if constexpr (kDouble)
        {
            pair.DoubleIntegrate();
            OptimizedDoubleIntegratedRange(pair.max, l0, h0);
            OptimizedDoubleIntegratedRange(pair.min, l1, h1);
        }
        else
        {
            pair.Integrate();
            OptimizedIntegratedRange(pair.max, l0, h0);
            OptimizedIntegratedRange(pair.min, l1, h1);
        }
    }
    else
    {
        MinMaxPolynomialCurves pair;
        pair.Build(curve);
        if constexpr (kDouble)
        {
            pair.DoubleIntegrate();
            pair.max.DoubleIntegratedRange(l0, h0);
            pair.min.DoubleIntegratedRange(l1, h1);
        }
        else
        {
            pair.Integrate();
            pair.max.IntegratedRange(l0, h0);
            pair.min.IntegratedRange(l1, h1);
        }
    }
    // With a single curve both halves give the same range, and the merge changes nothing.
    low = std::min(l0, l1);
    high = std::max(h0, h1);
}

void MinMaxCurve::IntegratedRange(float& low, float& high) const
{
    switch (minMaxState)
    {
        case kMinMaxCurveConstant:
            // The integral of a constant runs straight from 0 at the start to the constant at time
            // 1, so -2 gives the range -2 to 0.
            low = scalar > 0.0f ? 0.0f : scalar;
            high = scalar > 0.0f ? scalar : 0.0f;
            return;
        case kMinMaxCurveTwoConstants:
            low = std::min(minScalar, scalar);
            high = std::max(minScalar, scalar);
            return;
        default:
            ParticleCurveIntegralRange<false>(*this, low, high);
            return;
    }
}

void MinMaxCurve::DoubleIntegratedRange(float& low, float& high) const
{
    switch (minMaxState)
    {
        case kMinMaxCurveConstant:
            // A constant integrated twice reaches half its value at time 1: 3 gives 0 to 1.5.
            low = scalar > 0.0f ? 0.0f : scalar * 0.5f;
            high = scalar > 0.0f ? scalar * 0.5f : 0.0f;
            return;
        case kMinMaxCurveTwoConstants:
            low = std::min(minScalar * 0.5f, scalar * 0.5f);
            high = std::max(minScalar * 0.5f, scalar * 0.5f);
            return;
        default:
            ParticleCurveIntegralRange<true>(*this, low, high);
            return;
    }
}

void MinMaxCurve::GetValueRange(float& low, float& high) const
{
    switch (minMaxState)
    {
        case kMinMaxCurveTwoConstants:
            low = std::min(minScalar, scalar);
            high = std::max(minScalar, scalar);
            return;
        case kMinMaxCurveConstant:
            low = scalar > 0.0f ? 0.0f : scalar;
            high = scalar > 0.0f ? scalar : 0.0f;
            return;
        default:
            break;
    }
    // An inverted range lets the first value set both ends, and staying inverted shows that no key
    // was found.
    low = INFINITY;
    high = -INFINITY;
    if (maxCurve != nullptr)
        CurveValueRange(low, high, maxCurve->curve);
    if (minMaxState == kMinMaxCurveTwoCurves && minCurve != nullptr)
        CurveValueRange(low, high, minCurve->curve);
    if (low > high)
        low = high = 0.0f; // no keys: the curve gives 0
    low *= scalar;
    high *= scalar;
}

bool MinMaxCurve::IsProceduralFriendly() const
{
    if (minMaxState == kMinMaxCurveConstant || minMaxState == kMinMaxCurveTwoConstants)
        return true;
    const AnimationCurve empty;
    // A missing curve is checked as one without keys, which counts as representable.
    if (PolynomialCurve::CheckRepresentable(maxCurve != nullptr ? maxCurve->curve : empty) != PolynomialCurve::kRepresentable)
        return false;
    // The min curve matters only in two-curve mode, where both curves must pass.
    return minMaxState != kMinMaxCurveTwoCurves ||
        PolynomialCurve::CheckRepresentable(minCurve != nullptr ? minCurve->curve : empty) == PolynomialCurve::kRepresentable;
}

// ---- helpers ------------------------------------------------------------------------------------

void CurveValueRange(float& low, float& high, const AnimationCurve& curve)
{
    const size_t n = curve.GetKeyCount();
    // Widens the caller's range without resetting it, so several curves can be gathered; a curve
    // without keys leaves it as it was.
    if (n == 0)
        return;
    ExpandRangeOne(low, high, curve.GetKey(0).value);
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const Keyframe& k0 = curve.GetKey(i);
        const Keyframe& k1 = curve.GetKey(i + 1);
        float c[4];
        ParticleCurveHermiteSegment(k0, k1, c);
        const float length = k1.time - k0.time;
        // a3, b2 and c[2] form the derivative, whose zeros are the possible peaks between two
        // keys.
        const float a3 = 3.0f * c[0];
        const float b2 = 2.0f * c[1];
        float roots[2];
        int count = 0;
        // Dividing by a cubic term near zero would blow up, so the derivative is treated as a
        // line. Coefficients 0, -1, 1, 0 give b2 = -2, a root at 0.5 and the peak value 0.25.
        if (std::fabs(a3) < 1e-5f)
        {
            if (std::fabs(b2) > 1e-5f)
                roots[count++] = -c[2] / b2;
        }
        else
        {
            const float disc = b2 * b2 - 4.0f * a3 * c[2];
            if (disc >= 0.0f)
            {
                const float root = std::sqrt(disc);
                roots[count++] = (root - b2) / (2.0f * a3);
                roots[count++] = (-root - b2) / (2.0f * a3);
            }
        }
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && k0.time + roots[r] < k1.time)
                ExpandRangeOne(low, high, Cubic(c, roots[r]));
        ExpandRangeOne(low, high, Cubic(c, length));
    }
}

void ExpandRange(float& low, float& high, const float values[4])
{
    for (int i = 0; i < 4; ++i)
        ExpandRangeOne(low, high, values[i]);
}

// Writes the real roots of a*x^3 + b*x^2 + c*x + d and returns how many there are. They are not
// sorted, a double root can appear twice, and entries past the count are not set, so callers must
// respect the count and filter by range.
int SolveCubic(float roots[3], double a, double b, double c, double d)
{
    // Below this size the general formulas, which divide by a, are avoided and the equation is
    // solved as a quadratic, or as a line if b is tiny too.
    if (std::fabs(a) < double(1e-4f))
    {
        const float fb = float(b), fc = float(c), fd = float(d);
        if (std::fabs(fb) < 1e-5f)
        {
            if (std::fabs(fc) > 1e-5f)
            {
                roots[0] = -fd / fc;
                return 1;
            }
            // A constant reports no roots, even if it is zero everywhere.
            return 0;
        }
        const float disc = fc * fc - 4.0f * fb * fd;
        if (disc < 0.0f)
            return 0;
        const float root = std::sqrt(disc);
        roots[0] = (root - fc) * (0.5f / fb);
        roots[1] = (-root - fc) * (0.5f / fb);
        return 2;
    }
    // Substituting x = y - f removes the square term and leaves y^3 + 3*g*y + 2*q = 0. A positive
    // disc then means one real root, a negative one three.
    const double f = (b / a) / 3.0;
    const double g = (c / a) / 3.0 - f * f;
    const double q = (d / a) / 2.0 + f * f * f - f * (c / a) / 2.0;
    const double disc = g * g * g + q * q;
    double root;
    if (disc > 0.0)
    {
        const double s = std::sqrt(disc) - q;
        const double m = s > 0.0 ? std::cbrt(s) : -std::cbrt(-s);
        root = m - f - g / m;
    }
    else if (g * g * g == 0.0)
        root = -f; // a triple root
    else
    {
        const double rho = std::sqrt(-g * g * g);
        // Rounding can push the ratio slightly outside -1 to 1, where acos would return NaN.
        const double theta = std::acos(std::max(-1.0, std::min(1.0, -q / rho)));
        const double rhoCube = std::cbrt(rho);
        // g is negative here and rhoCube is the square root of -g, so k is twice that root. The
        // three angles lie a third of a turn apart, and the largest solution is kept.
        const double k = rhoCube - g / rhoCube;
        const double c0 = k * std::cos(theta / 3.0) - f;
        const double c1 = k * std::cos((theta + 6.2831854820251465) / 3.0) - f;
        const double c2 = k * std::cos((theta + 12.566370964050293) / 3.0) - f;
        root = std::max(c0, std::max(c1, c2));
    }
    roots[0] = float(root);
    const float fa = float(a);
    // Divides the cubic by (x - root), leaving a quadratic with coefficients a, r and t. For 1,
    // -6, 11, -6 the root is 3, r is -3 and t is 2, so the quadratic adds 2 and 1.
    const float r = float(root * a + b);
    const float t = float(root * b + c + root * root * a);
    if (std::fabs(fa) < 1e-5f)
    {
        if (std::fabs(r) > 1e-5f)
        {
            roots[1] = -t / r;
            return 2;
        }
        return 1;
    }
    const float quadratic = r * r - 4.0f * fa * t;
    // The other two roots are complex, so only the first is reported.
    if (quadratic < 0.0f)
        return 1;
    const float sq = std::sqrt(quadratic);
    roots[1] = (sq - r) * (0.5f / fa);
    roots[2] = (-sq - r) * (0.5f / fa);
    return 3;
}
