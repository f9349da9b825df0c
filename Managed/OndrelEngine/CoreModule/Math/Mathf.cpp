// OndrelEngine.Mathf's and MathfFloatLimits' members and descriptions.
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"

#include <bit>
#include <cmath>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Scalar float math for scripts, followed by the descriptions that register it with the managed
// runtime. Control starts in the two static constructors: the limits class fills its fields, and
// Mathf then picks Epsilon from them, which Approximately uses as its floor. Larger functions
// build on smaller ones: PingPong on Repeat, Repeat on Clamp and Floor, SmoothDamp on Max and
// Clamp. The three ToInt functions round in double precision and leave the narrowing to
// SaturateToInt32. Apart from the statics no state is kept; SmoothDamp's velocity belongs to the
// caller.
void MathfFloatLimits::cctor()
{
    Statics& s = StaticsStorage();
    // Bit patterns give the exact limits: 0x00800000 is 2^-126 (about 1.18e-38), the smallest
    // normal float, and 0x00000001 is 2^-149 (about 1.4e-45), the smallest denormal.
    s.FLT_MIN_NORMAL = std::bit_cast<float>(0x00800000u);
    s.FLT_MIN_DENORMAL = std::bit_cast<float>(0x00000001u);
    s.IsFlushToZeroEnabled = true;
}

void Mathf::cctor()
{
    const MathfFloatLimits::Statics& limits = MathfFloatLimits::S();
    // With the flag set to true above, Epsilon is the normal limit. Where denormals are flushed to
    // zero, the smaller one would compare equal to 0.
    StaticsStorage().Epsilon = limits.IsFlushToZeroEnabled ? limits.FLT_MIN_NORMAL : limits.FLT_MIN_DENORMAL;
}

float Mathf::Sin(float f)
{
    return static_cast<float>(std::sin(static_cast<double>(f)));
}

float Mathf::Cos(float f)
{
    return static_cast<float>(std::cos(static_cast<double>(f)));
}

float Mathf::Tan(float f)
{
    return static_cast<float>(std::tan(static_cast<double>(f)));
}

// Gives NaN outside -1..1, so callers whose input may exceed 1 by rounding limit it first, as
// Quaternion::Angle does.
float Mathf::Acos(float f)
{
    return static_cast<float>(std::acos(static_cast<double>(f)));
}

float Mathf::Atan2(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float Mathf::Pow(float f, float p)
{
    return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
}

// Logarithm of f to base p, as a quotient of natural logarithms: Log(8, 2) is 2.079 / 0.693 = 3.
float Mathf::Log(float f, float p)
{
    return static_cast<float>(std::log(static_cast<double>(f)) / std::log(static_cast<double>(p)));
}

float Mathf::Sqrt(float f)
{
    return std::sqrt(f);
}

float Mathf::Abs(float f)
{
    return std::fabs(f);
}

float Mathf::Floor(float f)
{
    return std::floor(f);
}

float Mathf::Min(mr::Array<float> values)
{
    const int32_t length = values.get_Length();
    if (length == 0)
        return 0.0f;
    float result = values[0];
    for (int32_t i = 1; i < length; ++i)
    {
        // A comparison with NaN is false, so a NaN is skipped unless it is the first element, in
        // which case it stays the result. Max behaves alike.
        if (values[i] < result)
            result = values[i];
    }
    return result;
}

float Mathf::Max(mr::Array<float> values)
{
    const int32_t length = values.get_Length();
    if (length == 0)
        return 0.0f;
    float result = values[0];
    for (int32_t i = 1; i < length; ++i)
    {
        if (values[i] > result)
            result = values[i];
    }
    return result;
}

// The lower bound is tested first, so it wins for a value below both when min exceeds max. NaN
// fails both tests and is returned unchanged.
float Mathf::Clamp(float value, float min, float max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

int32_t Mathf::Clamp(int32_t value, int32_t min, int32_t max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

float Mathf::Clamp01(float value)
{
    if (value < 0.0f)
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

float Mathf::InverseLerp(float a, float b, float value)
{
    // The test avoids 0 / 0 for an empty range. Descending ranges work too: a = 20, b = 10, value
    // = 15 gives -5 / -10 = 0.5.
    if (a != b)
        return Clamp01((value - a) / (b - a));
    return 0.0f;
}

float Mathf::Repeat(float t, float length)
{
    // Floor rather than truncation makes negative input wrap upwards: t = -1, length = 3 gives -1
    // - (-1 * 3) = 2. The clamp catches rounding that would land just outside the range.
    return Clamp(t - Floor(t / length) * length, 0.0f, length);
}

float Mathf::PingPong(float t, float length)
{
    // One period is there and back, hence twice the length: t = 5, length = 3 stays 5 in 0..6,
    // then 3 - |5 - 3| = 1.
    t = Repeat(t, length * 2.0f);
    return length - Abs(t - length);
}

float Mathf::Round(float f)
{
    // nearbyint rounds half to even in the default rounding mode.
    return static_cast<float>(std::nearbyint(static_cast<double>(f)));
}

int32_t Mathf::RoundToInt(float f)
{
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return SaturateToInt32(std::nearbyint(static_cast<double>(f)));
}

int32_t Mathf::CeilToInt(float f)
{
    return SaturateToInt32(std::ceil(static_cast<double>(f)));
}

int32_t Mathf::FloorToInt(float f)
{
    return SaturateToInt32(std::floor(static_cast<double>(f)));
}

bool Mathf::Approximately(float a, float b)
{
    // The tolerance is relative for ordinary values and falls back to 8 * Epsilon near zero. For
    // 1000 and 1000.0005 it is 0.001, so they match. NaN never matches, nor do two equal
    // infinities, whose difference is NaN.
    return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), get_Epsilon() * 8.0f);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // The floor keeps the division below finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x), the decay of a critically damped spring: x = 1 gives 1 / 2.715 =
    // 0.3683 against 0.3679.
    const float k = 1.0f / (1.0f + x + x * (x * 0.48f) + x * (x * (x * 0.235f)));
    float change = current - target;
    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limits speed by limiting the distance, then moves the working target to match. With current
    // 0, target 10, maxSpeed 10 and smoothTime 0.5, change goes from -10 to -5 and target becomes
    // 5.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    float newVelocity = (currentVelocity - omega * temp) * k;
    float output = target + (change + temp) * k;
    // True when the step passed the real target, from either side. The output is then pinned there
    // and the velocity drops to 0 for a positive deltaTime, so the motion does not oscillate.
    if ((originalTarget - current > 0.0f) == (output > originalTarget))
    {
        output = originalTarget;
        newVelocity = (output - originalTarget) / deltaTime;
    }
    currentVelocity = newVelocity;
    return output;
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, Time::get_deltaTime());
}

float Mathf::GammaToLinearSpace(float value)
{
    return MR_ICALL("OndrelEngine.Mathf::GammaToLinearSpace(System.Single)", float (*)(float))(value);
}

float Mathf::LinearToGammaSpace(float value)
{
    return MR_ICALL("OndrelEngine.Mathf::LinearToGammaSpace(System.Single)", float (*)(float))(value);
}

int32_t Mathf::SaturateToInt32(double value)
{
    // NaN has to be caught first: it fails both range tests below and would reach the cast, which
    // is undefined for it.
    if (value != value)
        return 0;
    // Both limits are exact in a double, so whatever reaches the cast fits: 3e9 returns 2147483647
    // here.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::MathfFloatLimits, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "MathfFloatLimits");
    MR_STATIC_FIELD(c, FLT_MIN_NORMAL, mr::Public);
    MR_STATIC_FIELD(c, FLT_MIN_DENORMAL, mr::Public);
    MR_STATIC_FIELD(c, IsFlushToZeroEnabled, mr::Public);
}

MR_DESCRIBE(OndrelEngine::Mathf, c)
{
    using OndrelEngine::Mathf;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Mathf");
    MR_STATIC_FIELD(c, Epsilon, mr::Public);
    MR_METHOD(c, Sin, mr::Public);
    MR_METHOD(c, Cos, mr::Public);
    MR_METHOD(c, Tan, mr::Public);
    MR_METHOD(c, Acos, mr::Public);
    MR_METHOD(c, Atan2, mr::Public);
    MR_METHOD(c, Pow, mr::Public);
    MR_METHOD(c, Log, mr::Public);
    MR_METHOD(c, Sqrt, mr::Public);
    MR_METHOD(c, Abs, mr::Public);
    MR_METHOD(c, Floor, mr::Public);
    // Overloaded names are described with an explicit signature, because the name alone does not
    // say which function is meant.
    MR_STATIC_METHOD_SIG(c, Min, mr::Public, float(float, float));
    MR_STATIC_METHOD_SIG(c, Min, mr::Public, int32_t(int32_t, int32_t));
    MR_STATIC_METHOD_SIG(c, Min, mr::Public, float(mr::Array<float>));
    MR_STATIC_METHOD_SIG(c, Max, mr::Public, float(float, float));
    MR_STATIC_METHOD_SIG(c, Max, mr::Public, int32_t(int32_t, int32_t));
    MR_STATIC_METHOD_SIG(c, Max, mr::Public, float(mr::Array<float>));
    MR_STATIC_METHOD_SIG(c, Clamp, mr::Public, float(float, float, float));
    MR_STATIC_METHOD_SIG(c, Clamp, mr::Public, int32_t(int32_t, int32_t, int32_t));
    MR_METHOD(c, Clamp01, mr::Public);
    MR_METHOD(c, Lerp, mr::Public);
    MR_METHOD(c, InverseLerp, mr::Public);
    MR_METHOD(c, Repeat, mr::Public);
    MR_METHOD(c, PingPong, mr::Public);
    MR_METHOD(c, Round, mr::Public);
    MR_METHOD(c, RoundToInt, mr::Public);
    MR_METHOD(c, CeilToInt, mr::Public);
    MR_METHOD(c, FloorToInt, mr::Public);
    MR_METHOD(c, Sign, mr::Public);
    MR_METHOD(c, Approximately, mr::Public);
    MR_STATIC_METHOD_SIG(c, SmoothDamp, mr::Public, float(float, float, float&, float, float, float));
    MR_STATIC_METHOD_SIG(c, SmoothDamp, mr::Public, float(float, float, float&, float, float));
    MR_METHOD(c, GammaToLinearSpace, mr::Public);
    MR_METHOD(c, LinearToGammaSpace, mr::Public);
}
