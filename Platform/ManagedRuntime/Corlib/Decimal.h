// System.Decimal: a 96-bit unsigned integer, a sign and a power-of-ten scale 0–28. Arithmetic
// rounds half to even when a result needs more than 96 bits; a result too large throws
// OverflowException. Texts keep the scale ("1.50"). A plain value: any thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreInterfaces.h"
#include "Platform/ManagedRuntime/Corlib/NumberParsing.h"

namespace System {

enum class MidpointRounding : int32_t { ToEven = 0, AwayFromZero = 1 };

struct Decimal {
    static constexpr int kMaxScale = 28;
    static constexpr Globalization::NumberStyles kDefaultStyles =
        Globalization::NumberStyles::Float | Globalization::NumberStyles::AllowThousands;

    // The managed layout: flags (scale in bits 16–23, sign in bit 31), then the high, low and
    // middle 32 bits of the integer.
    int32_t flags = 0;
    uint32_t hi = 0;
    uint32_t lo = 0;
    uint32_t mid = 0;

    Decimal() = default;
    Decimal(int32_t value);
    Decimal(uint32_t value);
    Decimal(int64_t value);
    Decimal(uint64_t value);
    // Rounded to 15 (double) or 7 (float) significant digits; NaN, infinities and magnitudes past
    // the range throw OverflowException.
    static Decimal FromDouble(double value);
    static Decimal FromSingle(float value);
    // new Decimal(lo, mid, hi, isNegative, scale); a scale above 28 throws ArgumentOutOfRangeException.
    static Decimal FromParts(int32_t lo, int32_t mid, int32_t hi, bool isNegative, uint8_t scale);

    int Scale() const { return (flags >> 16) & 0xFF; }
    bool IsNegative() const { return flags < 0; }
    unsigned __int128 Mantissa() const { return (static_cast<unsigned __int128>(hi) << 64) | (uint64_t(mid) << 32) | lo; }
    bool IsZero() const { return (lo | mid | hi) == 0; }

    static const Decimal Zero;
    static const Decimal One;
    static const Decimal MinusOne;
    static const Decimal MaxValue;
    static const Decimal MinValue;

    static Decimal Add(Decimal a, Decimal b);
    static Decimal Subtract(Decimal a, Decimal b);
    static Decimal Multiply(Decimal a, Decimal b);
    static Decimal Divide(Decimal a, Decimal b);  // DivideByZeroException for a zero divisor
    static Decimal Remainder(Decimal a, Decimal b);
    static Decimal Negate(Decimal a);
    static int32_t Compare(Decimal a, Decimal b);  // by value: 1.5 == 1.50, -0 == 0

    static Decimal Round(Decimal d) { return Round(d, 0, MidpointRounding::ToEven); }
    static Decimal Round(Decimal d, int32_t decimals) { return Round(d, decimals, MidpointRounding::ToEven); }
    static Decimal Round(Decimal d, MidpointRounding mode) { return Round(d, 0, mode); }
    // decimals outside 0–28 or an unknown mode throw ArgumentOutOfRangeException / ArgumentException.
    static Decimal Round(Decimal d, int32_t decimals, MidpointRounding mode);
    static Decimal Truncate(Decimal d);
    static Decimal Floor(Decimal d);
    static Decimal Ceiling(Decimal d);

    // Float | AllowThousands by default; FormatException, OverflowException, ArgumentNullException.
    static Decimal Parse(mr::String text);
    static Decimal Parse(mr::String text, Globalization::NumberStyles styles);
    static Decimal Parse(mr::String text, mr::Ref<IFormatProvider> provider);
    static Decimal Parse(mr::String text, Globalization::NumberStyles styles, mr::Ref<IFormatProvider> provider);
    static bool TryParse(mr::String text, Decimal& result);
    static bool TryParse(mr::String text, Globalization::NumberStyles styles, mr::Ref<IFormatProvider> provider, Decimal& result);

    static mr::String ToString(Decimal d) { return ToString(d, mr::String(), nullptr); }
    static mr::String ToString(Decimal d, mr::String format) { return ToString(d, format, nullptr); }
    static mr::String ToString(Decimal d, mr::Ref<IFormatProvider> provider) { return ToString(d, mr::String(), provider); }
    static mr::String ToString(Decimal d, mr::String format, mr::Ref<IFormatProvider> provider);

    // Whole parts truncate toward zero; OverflowException outside the target type.
    static int32_t ToInt32(Decimal d);
    static int64_t ToInt64(Decimal d);
    static double ToDouble(Decimal d);  // the nearest double
    static float ToSingle(Decimal d);

    static int32_t CompareTo(Decimal d, Decimal other) { return Compare(d, other); }
    static int32_t CompareTo(Decimal d, mr::Ref<mr::Object> other);  // null sorts first
    static bool Equals(Decimal d, Decimal other) { return Compare(d, other) == 0; }
    static bool Equals(Decimal d, mr::Ref<mr::Object> other);
    static int32_t GetHashCode(Decimal d);  // equal for equal values of different scales

    friend Decimal operator+(Decimal a, Decimal b) { return Add(a, b); }
    friend Decimal operator-(Decimal a, Decimal b) { return Subtract(a, b); }
    friend Decimal operator*(Decimal a, Decimal b) { return Multiply(a, b); }
    friend Decimal operator/(Decimal a, Decimal b) { return Divide(a, b); }
    friend Decimal operator%(Decimal a, Decimal b) { return Remainder(a, b); }
    friend Decimal operator-(Decimal a) { return Negate(a); }
    friend bool operator==(Decimal a, Decimal b) { return Compare(a, b) == 0; }
    friend auto operator<=>(Decimal a, Decimal b) { return Compare(a, b) <=> 0; }
};

}  // namespace System
