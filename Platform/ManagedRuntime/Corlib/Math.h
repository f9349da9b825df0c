// System.Math over doubles, floats, integers and Decimal: the C library's results, rounding half
// to even unless MidpointRounding asks otherwise. Pure functions: any thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Decimal.h"

#include <cmath>

namespace System {

// Has static members only. Short forwarding overloads are inline, and Min and Max are defined
// below the class because templates must be visible where they are instantiated.
class Math : public mr::Object {
    MR_CLASS(Math, mr::Object)
public:
    // Written with more digits than a double holds; the compiler rounds it to the nearest double.
    static constexpr double PI = 3.14159265358979323846;
    static constexpr double E = 2.7182818284590452354;

    // The minimum value of a signed integer has no absolute value: OverflowException.
    static int8_t Abs(int8_t value);
    static int16_t Abs(int16_t value);
    static int32_t Abs(int32_t value);
    static int64_t Abs(int64_t value);
    // The floating overloads cannot overflow: they just clear the sign, so -0 becomes +0 and
    // negative infinity becomes positive.
    static float Abs(float value);
    static double Abs(double value);
    static Decimal Abs(Decimal value);

    // Min and Max of floats and doubles give NaN when either is NaN.
    template <class T> static T Min(T a, T b);
    template <class T> static T Max(T a, T b);

    // Subtracting two comparisons avoids any arithmetic on the value itself, so even the minimum
    // integer gives -1 without overflow.
    static int32_t Sign(int32_t value) { return (value > 0) - (value < 0); }
    static int32_t Sign(int64_t value) { return (value > 0) - (value < 0); }
    static int32_t Sign(float value);   // NaN: ArithmeticException
    static int32_t Sign(double value);  // NaN: ArithmeticException
    static int32_t Sign(Decimal value);

    static double Floor(double value);
    static double Ceiling(double value);
    static double Truncate(double value);
    static Decimal Floor(Decimal value) { return Decimal::Floor(value); }
    static Decimal Ceiling(Decimal value) { return Decimal::Ceiling(value); }
    static Decimal Truncate(Decimal value) { return Decimal::Truncate(value); }

    static double Round(double value);  // half to even
    // Both two-argument forms end in the three-argument one and so share its argument checks.
    static double Round(double value, int32_t digits) { return Round(value, digits, MidpointRounding::ToEven); }
    // With 0 digits the scaling factor is 1, so this rounds to a whole number.
    static double Round(double value, MidpointRounding mode) { return Round(value, 0, mode); }
    // digits outside 0–15: ArgumentOutOfRangeException; an unknown mode: ArgumentException.
    static double Round(double value, int32_t digits, MidpointRounding mode);
    // Decimal rounding is left to Decimal; the 0 to 15 limit on digits is applied to doubles only.
    static Decimal Round(Decimal value) { return Decimal::Round(value); }
    static Decimal Round(Decimal value, int32_t decimals) { return Decimal::Round(value, decimals); }
    static Decimal Round(Decimal value, MidpointRounding mode) { return Decimal::Round(value, mode); }
    static Decimal Round(Decimal value, int32_t decimals, MidpointRounding mode) { return Decimal::Round(value, decimals, mode); }

    static double Sqrt(double value);
    static double Pow(double x, double y);
    static double Exp(double value);
    static double Log(double value);
    // The value comes first and the base second: Log(8, 2) is 3.
    static double Log(double value, double newBase);
    static double Log10(double value);
    static double Sin(double value);
    static double Cos(double value);
    static double Tan(double value);
    static double Asin(double value);
    static double Acos(double value);
    static double Atan(double value);
    // The order is y, then x: Atan2(1, 0) is a quarter turn, PI / 2.
    static double Atan2(double y, double x);
};

template <class T> T Math::Min(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>) {
        // NaN is tested first because every ordered comparison with it is false, so a <= b would
        // select b and could lose a NaN held in a. If both are NaN, a is returned.
        if (a != a || b != b)
            return a != a ? a : b;
        // Both zeros compare equal, so only the sign bit tells them apart; Min(+0, -0) has to pick
        // b, where a <= b would pick a.
        if (a == b)  // -0 is below +0
            return std::signbit(a) ? a : b;
    }
    // Decimals are ordered through Compare; on a tie the first argument is returned.
    if constexpr (std::is_same_v<T, Decimal>)
        return Decimal::Compare(a, b) <= 0 ? a : b;
    else
        return a <= b ? a : b;
}

template <class T> T Math::Max(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (a != a || b != b)
            return a != a ? a : b;
        // The mirror of Min: for -0 and +0 the one without the sign bit wins, whichever side it is
        // on.
        if (a == b)
            return std::signbit(a) ? b : a;
    }
    if constexpr (std::is_same_v<T, Decimal>)
        return Decimal::Compare(a, b) >= 0 ? a : b;
    else
        return a >= b ? a : b;
}

}  // namespace System
