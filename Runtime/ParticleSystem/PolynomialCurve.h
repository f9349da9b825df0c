// Polynomial forms of particle curves for the closed-form ("procedural") simulation: the
// integrals and double integrals of the two-segment form that MinMaxCurve keeps, a piecewise
// cubic form of up to eight segments for longer curves, the ranges those integrals take over
// normalized time [0, 1] (which bound how far particles travel), the value range of a keyed
// curve, and the cubic solver the range search uses. Everything works on values and stack copies;
// nothing allocates.
#pragma once

#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

// The two-segment form's integral and double integral (the record is MinMaxCurve's).
void IntegrateOptimizedPolynomial(OptimizedPolynomialCurve& curve);
void DoubleIntegrateOptimizedPolynomial(OptimizedPolynomialCurve& curve);
// Of an integrated (or double-integrated) two-segment polynomial at normalized time t.
float EvaluateOptimizedIntegral(const OptimizedPolynomialCurve& curve, float t);
float EvaluateOptimizedDoubleIntegral(const OptimizedPolynomialCurve& curve, float t);
void OptimizedIntegratedRange(const OptimizedPolynomialCurve& integrated, float& low, float& high);
void OptimizedDoubleIntegratedRange(const OptimizedPolynomialCurve& doubleIntegrated, float& low, float& high);

struct alignas(16) PolynomialCurve
{
    static constexpr int kMaxSegments = 8;

    enum Status
    {
        kRepresentable = 0,
        kPreWrapLoops = 1,
        kPostWrapLoops = 2,
        kTooManySegments = 3,
    };

    // Whether the keyed curve fits (status 0), or why not.
    static int CheckRepresentable(const AnimationCurve& curve);
    // From a curve whose status is 0; values held before the first and after the last key.
    void Build(const AnimationCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();
    void EvaluateIntegrated(const float t[4], float out[4]) const;
    void EvaluateDoubleIntegrated(const float t[4], float out[4]) const;
    void IntegratedRange(float& low, float& high) const;
    void DoubleIntegratedRange(float& low, float& high) const;

    float SegmentStart(int i) const { return i == 0 ? 0.0f : times[i - 1]; }

    float segments[kMaxSegments][4]; // t³, t², t, 1 in time local to the segment's start
    float integrationCache[kMaxSegments];
    float doubleIntegrationCache[kMaxSegments];
    float times[kMaxSegments]; // end time of each segment
    int32_t segmentCount;

private:
    template<bool kDouble>
    void EvaluateIntegrals(const float t[4], float out[4]) const;
    void ComputeIntegrationCache();
};

struct MinMaxOptimizedPolynomials
{
    void Build(const MinMaxCurve& curve);
    void Integrate();
    void DoubleIntegrate();
    OptimizedPolynomialCurve max;
    OptimizedPolynomialCurve min;
};

struct MinMaxPolynomialCurves
{
    void Build(const MinMaxCurve& curve);
    void Integrate();
    void DoubleIntegrate();
    PolynomialCurve max;
    PolynomialCurve min;
};

// Widens (low, high) by every value the keyed curve takes; the caller starts from (+inf, −inf).
void CurveValueRange(float& low, float& high, const AnimationCurve& curve);
void ExpandRange(float& low, float& high, const float values[4]);
// Real roots of a·x³ + b·x² + c·x + d = 0 (0 to 3), the largest first for a true cubic.
int SolveCubic(float roots[3], double a, double b, double c, double d);
