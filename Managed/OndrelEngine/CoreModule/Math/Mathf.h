// OndrelEngine.Mathf: the scalar functions of scripts, in 32-bit floats (the trigonometric,
// power and logarithm functions go through double precision and are rounded back), and
// OndrelEngine.MathfFloatLimits, the float limits Mathf.Epsilon is chosen from. Pure
// computations: any attached thread (SmoothDamp's five-argument form reads Time: main thread).
#pragma once

#include <cstdint>

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

namespace OndrelEngine
{
class MathfFloatLimits : public mr::Object
{
    MR_CLASS(MathfFloatLimits, mr::Object)
public:
    struct Statics
    {
        float FLT_MIN_NORMAL;
        float FLT_MIN_DENORMAL;
        bool IsFlushToZeroEnabled;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
};

class Mathf : public mr::Object
{
    MR_CLASS(Mathf, mr::Object)
public:
    struct Statics
    {
        float Epsilon;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    static float get_Epsilon() { return S().Epsilon; }

    static float Sin(float f);
    static float Cos(float f);
    static float Tan(float f);
    static float Acos(float f);
    static float Atan2(float y, float x);
    static float Pow(float f, float p);
    static float Log(float f, float p);
    static float Sqrt(float f);
    static float Abs(float f);
    static float Floor(float f);

    static float Min(float a, float b) { return a < b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    // 0 for an empty array; a null one throws NullReferenceException.
    static float Min(mr::Array<float> values);
    static float Max(mr::Array<float> values);

    static float Clamp(float value, float min, float max);
    static int32_t Clamp(int32_t value, int32_t min, int32_t max);
    static float Clamp01(float value);
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float InverseLerp(float a, float b, float value);
    static float Repeat(float t, float length);
    static float PingPong(float t, float length);

    // Half to even, in double precision.
    static float Round(float f);
    static int32_t RoundToInt(float f);
    static int32_t CeilToInt(float f);
    static int32_t FloorToInt(float f);
    static float Sign(float f) { return f < 0.0f ? -1.0f : 1.0f; }
    static bool Approximately(float a, float b);

    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime);
    // deltaTime is Time.deltaTime.
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed);

    static float GammaToLinearSpace(float value);
    static float LinearToGammaSpace(float value);

    // A double converted to int32 without undefined behaviour: saturates at the integer limits,
    // NaN gives 0. Every float-to-int conversion of the value types goes through it.
    static int32_t SaturateToInt32(double value);
};
} // namespace OndrelEngine
