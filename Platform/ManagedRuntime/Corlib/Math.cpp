/*
 * Computes the non-inline part of the math class and registers its overloads with the managed
 * runtime. Most functions hand their argument straight to the C library or to Decimal; the code of
 * its own lies in integer absolute values, signs, rounding to a number of digits and logarithms to
 * a chosen base. Arguments that have no result there either throw a managed exception or give NaN.
 * Nothing is kept between calls. The describe block at the end binds each listed C++ overload to
 * its managed name.
 */
#include "Platform/ManagedRuntime/Corlib/Math.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

#include <cmath>
#include <limits>

namespace System {

namespace {

// Shared by the four signed integer overloads, so the overflow rule is the same at each width.
template <class I> I AbsOfInteger(I value)
{
    // This has to come before the negation. For int8_t, -(-128) is 128, which does not fit, and
    // for int32_t and int64_t negating the minimum is undefined behaviour in C++.
    if (value == std::numeric_limits<I>::min())
        mr::Throw<OverflowException>(mr::String::FromUtf8("Negating the minimum value of a twos complement number is invalid."));
    // Integer promotion makes -value an int for the 8 and 16 bit types, hence the cast back to I.
    return value < 0 ? static_cast<I>(-value) : value;
}

[[noreturn]] void ThrowSignOfNaN()
{
    mr::Throw<ArithmeticException>(mr::String::FromUtf8("Function does not accept floating point Not-a-Number values."));
}

// Half to even at the current (default, to-nearest) rounding mode, whatever the magnitude.
double RoundHalfEven(double value)
{
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A changed floating-point
    // rounding mode on the calling thread would change these results.
    return std::nearbyint(value);
}

double RoundHalfAway(double value)
{
    // Unlike nearbyint, std::round ignores the rounding mode: 2.5 gives 3 and -2.5 gives -3.
    return std::round(value);
}

}  // namespace

int8_t Math::Abs(int8_t value) { return AbsOfInteger(value); }
int16_t Math::Abs(int16_t value) { return AbsOfInteger(value); }
int32_t Math::Abs(int32_t value) { return AbsOfInteger(value); }
int64_t Math::Abs(int64_t value) { return AbsOfInteger(value); }
float Math::Abs(float value) { return std::fabs(value); }
double Math::Abs(double value) { return std::fabs(value); }

Decimal Math::Abs(Decimal value)
{
    return value.IsNegative() ? Decimal::Negate(value) : value;
}

int32_t Math::Sign(float value)
{
    // Only NaN differs from itself. Without this test both comparisons below would be false and
    // NaN would come out as sign 0.
    if (value != value)
        ThrowSignOfNaN();
    // Each comparison counts as 0 or 1, so -2.5 gives 0 - 1 = -1, and both +0 and -0 give 0.
    return (value > 0) - (value < 0);
}

int32_t Math::Sign(double value)
{
    if (value != value)
        ThrowSignOfNaN();
    return (value > 0) - (value < 0);
}

int32_t Math::Sign(Decimal value)
{
    // Zero is tested first, so a zero that carries a negative sign still yields 0.
    return value.IsZero() ? 0 : value.IsNegative() ? -1 : 1;
}

double Math::Floor(double value) { return std::floor(value); }
double Math::Ceiling(double value) { return std::ceil(value); }
double Math::Truncate(double value) { return std::trunc(value); }

double Math::Round(double value)
{
    return RoundHalfEven(value);
}

double Math::Round(double value, int32_t digits, MidpointRounding mode)
{
    // The arguments are checked before the value is looked at, so a bad digits or mode throws even
    // when the value is NaN or infinite.
    if (digits < 0 || digits > 15)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("digits"),
                                               mr::String::FromUtf8("Rounding digits must be between 0 and 15, inclusive."));
    // An enum can hold any integer cast to it. Without this check the choice of rounding below
    // would treat an unknown mode as AwayFromZero.
    if (mode != MidpointRounding::ToEven && mode != MidpointRounding::AwayFromZero)
        mr::Throw<ArgumentException>(mr::String::FromUtf8("The value is not a valid MidpointRounding mode."), mr::String::FromUtf8("mode"));
    // NaN and the infinities also come back unchanged here.
    if (!std::isfinite(value) || std::fabs(value) >= 1e16)
        return value;  // no fraction digits left to round
    const double power = std::pow(10.0, digits);
    // Moves the wanted digits in front of the point, rounds to a whole number and moves them back.
    // With 1.25 and one digit, 12.5 becomes 12 under ToEven, giving 1.2, and 13 under
    // AwayFromZero, giving 1.3.
    const double scaled = value * power;
    if (!std::isfinite(scaled))
        return value;
    const double rounded = mode == MidpointRounding::ToEven ? RoundHalfEven(scaled) : RoundHalfAway(scaled);
    return rounded / power;
}

double Math::Sqrt(double value) { return std::sqrt(value); }
double Math::Pow(double x, double y) { return std::pow(x, y); }
double Math::Exp(double value) { return std::exp(value); }
double Math::Log(double value) { return std::log(value); }
double Math::Log10(double value) { return std::log10(value); }
double Math::Sin(double value) { return std::sin(value); }
double Math::Cos(double value) { return std::cos(value); }
double Math::Tan(double value) { return std::tan(value); }
double Math::Asin(double value) { return std::asin(value); }
double Math::Acos(double value) { return std::acos(value); }
double Math::Atan(double value) { return std::atan(value); }
double Math::Atan2(double y, double x) { return std::atan2(y, x); }

double Math::Log(double value, double newBase)
{
    // A NaN operand is handed back itself, the value taking precedence over the base.
    if (value != value)
        return value;
    if (newBase != newBase)
        return newBase;
    // Base 1 would divide by ln 1 = 0. A base of 0 or infinity would divide by an infinity and
    // turn an ordinary value into a zero, so NaN is returned instead; the value 1 is let through,
    // as its logarithm is 0.
    if (newBase == 1 || (value != 1 && (newBase == 0 || std::isinf(newBase))))
        return std::numeric_limits<double>::quiet_NaN();
    // Change of base: for 8 in base 2 this is about 2.079 / 0.693 = 3.
    return std::log(value) / std::log(newBase);
}

}  // namespace System

MR_DESCRIBE(System::Math, c)
{
    using M = System::Math;
    using D = System::Decimal;
    using R = System::MidpointRounding;
    c.Name(mr::kCorlibImageName, "System", "Math").Sealed();
    // Abstract together with sealed is how CLI metadata marks a static class. The flag is OR-ed in
    // so that the attributes already set remain.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    // The cast picks one overload, since the address of an overloaded function is ambiguous by
    // itself. A new overload needs its own line here to be registered.
    c.Method<static_cast<int8_t (*)(int8_t)>(&M::Abs)>("Abs", mr::Public);
    c.Method<static_cast<int16_t (*)(int16_t)>(&M::Abs)>("Abs", mr::Public);
    c.Method<static_cast<int32_t (*)(int32_t)>(&M::Abs)>("Abs", mr::Public);
    c.Method<static_cast<int64_t (*)(int64_t)>(&M::Abs)>("Abs", mr::Public);
    c.Method<static_cast<float (*)(float)>(&M::Abs)>("Abs", mr::Public);
    c.Method<static_cast<double (*)(double)>(&M::Abs)>("Abs", mr::Public);
    c.Method<static_cast<D (*)(D)>(&M::Abs)>("Abs", mr::Public);
    // Min and Max are templates, so naming a type here also instantiates it; managed code is
    // offered just the types listed.
    c.Method<&M::Min<int32_t>>("Min", mr::Public);
    c.Method<&M::Min<uint32_t>>("Min", mr::Public);
    c.Method<&M::Min<int64_t>>("Min", mr::Public);
    c.Method<&M::Min<float>>("Min", mr::Public);
    c.Method<&M::Min<double>>("Min", mr::Public);
    c.Method<&M::Min<D>>("Min", mr::Public);
    c.Method<&M::Max<int32_t>>("Max", mr::Public);
    c.Method<&M::Max<uint32_t>>("Max", mr::Public);
    c.Method<&M::Max<int64_t>>("Max", mr::Public);
    c.Method<&M::Max<float>>("Max", mr::Public);
    c.Method<&M::Max<double>>("Max", mr::Public);
    c.Method<&M::Max<D>>("Max", mr::Public);
    c.Method<static_cast<int32_t (*)(int32_t)>(&M::Sign)>("Sign", mr::Public);
    c.Method<static_cast<int32_t (*)(int64_t)>(&M::Sign)>("Sign", mr::Public);
    c.Method<static_cast<int32_t (*)(float)>(&M::Sign)>("Sign", mr::Public);
    c.Method<static_cast<int32_t (*)(double)>(&M::Sign)>("Sign", mr::Public);
    c.Method<static_cast<int32_t (*)(D)>(&M::Sign)>("Sign", mr::Public);
    c.Method<static_cast<double (*)(double)>(&M::Floor)>("Floor", mr::Public);
    c.Method<static_cast<D (*)(D)>(&M::Floor)>("Floor", mr::Public);
    c.Method<static_cast<double (*)(double)>(&M::Ceiling)>("Ceiling", mr::Public);
    c.Method<static_cast<D (*)(D)>(&M::Ceiling)>("Ceiling", mr::Public);
    c.Method<static_cast<double (*)(double)>(&M::Truncate)>("Truncate", mr::Public);
    c.Method<static_cast<D (*)(D)>(&M::Truncate)>("Truncate", mr::Public);
    c.Method<static_cast<double (*)(double)>(&M::Round)>("Round", mr::Public);
    c.Method<static_cast<double (*)(double, int32_t)>(&M::Round)>("Round", mr::Public);
    c.Method<static_cast<double (*)(double, R)>(&M::Round)>("Round", mr::Public);
    c.Method<static_cast<double (*)(double, int32_t, R)>(&M::Round)>("Round", mr::Public);
    c.Method<static_cast<D (*)(D)>(&M::Round)>("Round", mr::Public);
    c.Method<static_cast<D (*)(D, int32_t)>(&M::Round)>("Round", mr::Public);
    c.Method<static_cast<D (*)(D, R)>(&M::Round)>("Round", mr::Public);
    c.Method<static_cast<D (*)(D, int32_t, R)>(&M::Round)>("Round", mr::Public);
    // These names have a single overload, so the macro needs no signature. Log has two and is
    // therefore spelled out with casts.
    MR_STATIC_METHOD(c, Sqrt, mr::Public);
    MR_STATIC_METHOD(c, Pow, mr::Public);
    MR_STATIC_METHOD(c, Exp, mr::Public);
    c.Method<static_cast<double (*)(double)>(&M::Log)>("Log", mr::Public);
    c.Method<static_cast<double (*)(double, double)>(&M::Log)>("Log", mr::Public);
    MR_STATIC_METHOD(c, Log10, mr::Public);
    MR_STATIC_METHOD(c, Sin, mr::Public);
    MR_STATIC_METHOD(c, Cos, mr::Public);
    MR_STATIC_METHOD(c, Tan, mr::Public);
    MR_STATIC_METHOD(c, Asin, mr::Public);
    MR_STATIC_METHOD(c, Acos, mr::Public);
    MR_STATIC_METHOD(c, Atan, mr::Public);
    MR_STATIC_METHOD(c, Atan2, mr::Public);
}
