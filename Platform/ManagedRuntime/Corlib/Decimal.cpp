/*
 * Implements a 96-bit base-ten number with a sign and a scale of 0 to 28, and registers it with
 * the runtime as System.Decimal. Arithmetic lifts mantissas into the 256-bit Wide, works there
 * without loss, and then goes through NormalizeWide, which rounds once and packs the result with
 * Make. Text and floating-point input take another path: both become a digit string that
 * DecimalFromDigits rounds into a mantissa. Comparison, equality and hashing go by numeric value,
 * so 1.5 and 1.50 count as the same although each keeps its own scale.
 */
#include "Platform/ManagedRuntime/Corlib/Decimal.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/NumberFormatting.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace mr {

namespace decimal_math {

using u128 = unsigned __int128;

// One past the largest mantissa; the value itself needs 97 bits, so it can't be stored in a
// Decimal.
constexpr u128 kMantissaLimit = u128(1) << 96;

// A 256-bit unsigned integer: room for a 96-bit value times 10^56 or times another 96-bit value.
struct Wide {
    uint64_t w[4] = {};  // least significant first

    static Wide From(u128 v)
    {
        Wide r;
        r.w[0] = static_cast<uint64_t>(v);
        r.w[1] = static_cast<uint64_t>(v >> 64);
        return r;
    }
    bool IsZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
    // The top 32 bits of the mantissa sit in the low half of w[1], so anything above bit 95 must
    // be zero.
    bool FitsMantissa() const { return w[3] == 0 && w[2] == 0 && (w[1] >> 32) == 0; }
    u128 Low() const { return (u128(w[1]) << 64) | w[0]; }
    // A carry out of the top word is dropped, so callers must keep the product below 2^256. The
    // 128-bit step can't overflow: a 64 × 64 bit product still has room for a 64-bit carry.
    void MultiplySmall(uint64_t m)
    {
        u128 carry = 0;
        for (uint64_t& x : w) {
            u128 p = u128(x) * m + carry;
            x = static_cast<uint64_t>(p);
            carry = p >> 64;
        }
    }
    // Works from the top word down, in place. The remainder stays below d, so each partial
    // quotient fits one 64-bit word.
    uint32_t DivideSmall(uint32_t d)  // returns the remainder
    {
        u128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            u128 cur = (rem << 64) | w[i];
            w[i] = static_cast<uint64_t>(cur / d);
            rem = cur % d;
        }
        return static_cast<uint32_t>(rem);
    }
    void AddOne()
    {
        // A word that becomes 0 has wrapped, so the carry moves on; any other result ends it.
        for (uint64_t& x : w)
            if (++x != 0)
                break;
    }
    bool Bit(int i) const { return (w[i / 64] >> (i % 64)) & 1; }
    void SetBit(int i) { w[i / 64] |= uint64_t(1) << (i % 64); }
    void ShiftLeftOne()
    {
        // Goes from the top down because each word needs the top bit of its lower neighbour before
        // that neighbour is shifted.
        for (int i = 3; i > 0; --i)
            w[i] = (w[i] << 1) | (w[i - 1] >> 63);
        w[0] <<= 1;
    }
};

int CompareWide(const Wide& a, const Wide& b)
{
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

Wide AddWide(const Wide& a, const Wide& b)
{
    Wide r;
    uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        u128 s = u128(a.w[i]) + b.w[i] + carry;
        r.w[i] = static_cast<uint64_t>(s);
        carry = static_cast<uint64_t>(s >> 64);
    }
    return r;
}

Wide SubtractWide(const Wide& a, const Wide& b)  // a >= b
{
    Wide r;
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        uint64_t x = a.w[i] - b.w[i];
        // A borrow arises either from the words themselves or from taking the earlier borrow off a
        // difference of 0. Both have to be tested before x is reduced.
        uint64_t nb = (a.w[i] < b.w[i]) || (x < borrow);
        r.w[i] = x - borrow;
        borrow = nb;
    }
    return r;
}

// Bit-by-bit long division; d is nonzero.
void DivideWide(const Wide& n, const Wide& d, Wide& quotient, Wide& remainder)
{
    // The outputs are cleared before n and d are read, so neither may be the same object as an
    // input.
    quotient = Wide();
    remainder = Wide();
    for (int i = 255; i >= 0; --i) {
        // The remainder is below d on entry to each round, so after doubling and taking in one bit
        // of n, a single subtraction brings it back below d.
        remainder.ShiftLeftOne();
        if (n.Bit(i))
            remainder.w[0] |= 1;
        if (CompareWide(remainder, d) >= 0) {
            remainder = SubtractWide(remainder, d);
            quotient.SetBit(i);
        }
    }
}

Wide ScaledUp(u128 mantissa, int powers)
{
    Wide r = Wide::From(mantissa);
    for (int i = 0; i < powers; ++i)
        r.MultiplySmall(10);
    return r;
}

// Requires a mantissa below 2^96, as higher bits are cut off without notice. The scale goes into
// flags from bit 16 and the sign into bit 31. A zero mantissa never gets the sign, so results
// built here can't be negative zero.
System::Decimal Make(u128 mantissa, int scale, bool negative)
{
    System::Decimal d;
    d.lo = static_cast<uint32_t>(mantissa);
    d.mid = static_cast<uint32_t>(mantissa >> 32);
    d.hi = static_cast<uint32_t>(mantissa >> 64);
    d.flags = (scale << 16) | (negative && mantissa != 0 ? static_cast<int32_t>(0x80000000u) : 0);
    return d;
}

[[noreturn]] void ThrowDecimalOverflow()
{
    Throw<System::OverflowException>(String::FromUtf8("Value was either too large or too small for a Decimal."));
}

// Drops digits (half to even, `sticky` for nonzero digits already gone) until the value fits 96
// bits and the scale 28; an integer part past 96 bits is an overflow.
bool NormalizeWide(Wide v, int scale, bool negative, bool sticky, System::Decimal& out)
{
    for (;;) {
        uint32_t last = 0;
        bool dropped = false;
        // At scale 0 there are no decimals left to give up, so the loop stops there even if the
        // value is still too wide.
        while ((!v.FitsMantissa() || scale > System::Decimal::kMaxScale) && scale > 0) {
            // Only the last digit dropped decides the rounding; earlier ones just record whether
            // anything nonzero lies below it. With 12345 at scale 30, the 5 goes into sticky, the
            // 4 becomes last, and 123 at scale 28 stays as it is.
            if (dropped)
                sticky = sticky || last != 0;
            last = v.DivideSmall(10);
            dropped = true;
            --scale;
        }
        if (!v.FitsMantissa())
            return false;
        // A 5 is a true tie only when nothing nonzero was dropped after it; then the odd or even
        // last bit decides.
        if (dropped && (last > 5 || (last == 5 && (sticky || (v.w[0] & 1)))))
            v.AddOne();
        if (!v.FitsMantissa()) {
            if (scale == 0)
                return false;
            // The round-up shows that nonzero digits were already lost, and last is about to be
            // reset, so sticky has to carry that fact. The next pass turns
            // 79228162514264337593543950336 into 7922816251426433759354395034 with one decimal
            // fewer.
            sticky = true;
            continue;  // 2^96 exactly: one more digit goes
        }
        out = Make(v.Low(), scale, negative);
        return true;
    }
}

System::Decimal NormalizeOrThrow(const Wide& v, int scale, bool negative, bool sticky = false)
{
    System::Decimal out;
    if (!NormalizeWide(v, scale, negative, sticky, out))
        ThrowDecimalOverflow();
    return out;
}

// Stays exact up to n = 38, the largest power of ten that 128 bits hold.
u128 PowerOfTen(int n)
{
    u128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Drops `digits` (≤ 28) digits of the mantissa under the mode: 0 truncate, 1 half even,
// 2 half away from zero, 3 toward +infinity, 4 toward -infinity.
System::Decimal DropDigits(const System::Decimal& d, int digits, int mode)
{
    // The mode acts on the magnitude, which is why 3 and 4 look at the sign. For -1.5, q is 1 and
    // r is 5: mode 4 steps up to give -2, mode 3 leaves -1. Under mode 1, 2.5 has an even q of 2
    // and stays 2, while 3.5 becomes 4.
    u128 m = d.Mantissa();
    u128 p = PowerOfTen(digits);
    u128 q = m / p, r = m % p;
    bool up = false;
    if (r != 0) {
        switch (mode) {
        case 1: up = 2 * r > p || (2 * r == p && (q & 1)); break;
        case 2: up = 2 * r >= p; break;
        case 3: up = !d.IsNegative(); break;
        case 4: up = d.IsNegative(); break;
        default: break;
        }
    }
    // The added 1 can't push the mantissa past 96 bits: up needs a nonzero r, so at least one
    // digit was dropped and q is at most a tenth of the limit. A negative value that ends at 0
    // loses its sign in Make.
    return Make(q + (up ? 1 : 0), d.Scale() - digits, d.IsNegative());
}

// Brings both operands to the larger scale, then works on sign and magnitude. 1.5 + 0.25 becomes
// 150 + 25 at scale 2, giving 1.75. The larger scale is kept even if the sum ends in zeros, unless
// NormalizeWide has to drop digits to fit.
System::Decimal AddSigned(System::Decimal a, System::Decimal b, bool negateB)
{
    int scale = std::max(a.Scale(), b.Scale());
    Wide x = ScaledUp(a.Mantissa(), scale - a.Scale());
    Wide y = ScaledUp(b.Mantissa(), scale - b.Scale());
    bool na = a.IsNegative(), nb = b.IsNegative() != negateB;
    if (na == nb)
        return NormalizeOrThrow(AddWide(x, y), scale, na);
    // With opposite signs the smaller magnitude is taken from the larger, since SubtractWide can't
    // go below zero, and the result takes the sign of the larger.
    int c = CompareWide(x, y);
    if (c >= 0)
        return NormalizeOrThrow(SubtractWide(x, y), scale, na);
    return NormalizeOrThrow(SubtractWide(y, x), scale, nb);
}

// Ignores signs. Scaling up to the larger scale is exact, so 1.5 and 1.50 both become 150 and
// compare equal.
int CompareMagnitudes(const System::Decimal& a, const System::Decimal& b)
{
    int scale = std::max(a.Scale(), b.Scale());
    return CompareWide(ScaledUp(a.Mantissa(), scale - a.Scale()), ScaledUp(b.Mantissa(), scale - b.Scale()));
}

// Text of the 96-bit integer.
int MantissaDigits(u128 m, char* digits)
{
    // Remainders come out lowest digit first, so they are collected here and then reversed. Zero
    // gives a count of 0 and writes nothing, and no terminator is added; callers handle both.
    char reverse[40];
    int count = 0;
    while (m) {
        reverse[count++] = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    }
    for (int i = 0; i < count; ++i)
        digits[i] = reverse[count - 1 - i];
    return count;
}

// The decimal nearest the digits × 10^exponent (digits without a sign), or false when too large.
bool DecimalFromDigits(const char* digits, int count, int64_t pointPosition, int64_t wantedScale, bool negative, bool sticky,
                       System::Decimal& out)
{
    // The input stands for 0.digits × 10^pointPosition. For 123.45 that is "12345" with
    // pointPosition 3 and wantedScale 2, so keep is 5 and the mantissa 12345.
    int64_t scale = std::clamp<int64_t>(wantedScale, 0, System::Decimal::kMaxScale);
    for (;;) {
        int64_t keep = pointPosition + scale;  // integer digits of the mantissa at this scale
        // A mantissa has at most 29 digits, so surplus decimals are given up in one step. If 30 or
        // more digits remain at scale 0, the integer part is too large.
        if (keep > 29) {
            if (scale == 0)
                return false;
            scale = std::max<int64_t>(0, scale - (keep - 29));
            continue;
        }
        Wide v;
        // When keep runs past the given digits, the loop goes on multiplying and so pads with
        // zeros: "1" with keep 3 gives 100.
        for (int64_t i = 0; i < keep; ++i) {
            v.MultiplySmall(10);
            if (i < count)
                v = AddWide(v, Wide::From(static_cast<u128>(digits[i] - '0')));
        }
        // A keep of 0 still rounds, since the first digit can lift the result from 0 to 1. With a
        // negative keep the value is below a tenth of the last place, so it stays 0.
        if (keep >= 0 && keep < count) {
            int first = digits[keep] - '0';
            bool rest = sticky;
            for (int64_t i = keep + 1; i < count && !rest; ++i)
                rest = digits[i] != '0';
            if (first > 5 || (first == 5 && (rest || (v.w[0] & 1))))
                v.AddOne();
        }
        // 29 digits can still exceed 2^96 - 1. The retry starts again from the original digits
        // with one decimal fewer, so the value is never rounded twice.
        if (!v.FitsMantissa()) {
            if (scale == 0)
                return false;
            --scale;
            continue;
        }
        out = Make(v.Low(), static_cast<int>(scale), negative);
        return true;
    }
}

System::Decimal FromFloating(double value, int significantDigits)
{
    // The bound is 2^96 as a double, one past the largest mantissa. NaN and the infinities end in
    // the same exception.
    if (!std::isfinite(value) || std::fabs(value) >= 7.9228162514264338e28)
        ThrowDecimalOverflow();
    if (value == 0)
        return System::Decimal();
    char text[64];
    // Scientific form puts one digit before the point, so a precision of significantDigits - 1
    // yields exactly significantDigits digits, already rounded.
    auto r = std::to_chars(text, text + sizeof(text), std::fabs(value), std::chars_format::scientific, significantDigits - 1);
    char digits[32];
    int count = 0;
    const char* p = text;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exponent = 0;
    // from_chars takes a leading minus but not a plus, so a plus has to be stepped over.
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    // Trailing zeros would inflate the scale: 0.1 arrives as 1 followed by zeros and should become
    // mantissa 1 at scale 1.
    while (count > 0 && digits[count - 1] == '0')
        --count;
    // The result of DecimalFromDigits can be ignored here. At 15 or 7 digits, values just under
    // the bound round down, to 7.92281625142643e28 or 7.922816e28, and both fit.
    System::Decimal out;
    // value = 0.digits × 10^(exponent + 1); the shortest scale that holds every kept digit
    DecimalFromDigits(digits, count, exponent + 1, count - (exponent + 1), value < 0, false, out);
    return out;
}

}  // namespace decimal_math

void AppendDecimal(std::u16string& out, const System::Decimal& value, std::u16string_view format)
{
    NumberDigits n;
    n.m_Count = decimal_math::MantissaDigits(value.Mantissa(), n.m_Digits);
    n.m_Digits[n.m_Count] = 0;
    // Position of the decimal point counted from the first digit: 1.50 has the digits "150" and
    // scale 2, so the point comes after 1 digit. It is negative for values such as 0.001.
    n.m_Scale = n.m_Count ? n.m_Count - value.Scale() : 0;
    n.m_Negative = value.IsNegative() && n.m_Count > 0;
    n.m_KeepTrailingZeros = true;
    const bool general = format.empty() || ((format[0] == u'G' || format[0] == u'g') && format.size() == 1);
    // Zero has no digits from which its decimals could be shown, so they are written here: a zero
    // of scale 2 prints as 0.00.
    if (n.m_Count == 0 && general) {
        out.push_back(u'0');
        if (value.Scale() > 0) {
            out.push_back(u'.');
            out.append(static_cast<size_t>(value.Scale()), u'0');
        }
        return;
    }
    AppendNumber(out, n, NumberKind::kDecimal, format);
}

ParseStatus ParseDecimalText(std::u16string_view text, System::Globalization::NumberStyles styles, System::Decimal& value)
{
    // Cleared first, so a format error or an overflow leaves the caller with zero.
    value = System::Decimal();
    ScannedNumber n;
    if (!ScanNumberText(text, styles, n))
        return ParseStatus::kFormat;
    if (n.m_Count == 0) {
        // A zero keeps the decimals it was written with, less the exponent and held to 0..28, so
        // two fraction digits and no exponent give scale 2.
        value = decimal_math::Make(0, static_cast<int>(std::clamp<int64_t>(n.m_FractionDigits - n.m_Exponent, 0, 28)), false);
        return ParseStatus::kOk;
    }
    if (!decimal_math::DecimalFromDigits(n.m_Digits, n.m_Count, n.m_Scale, n.m_FractionDigits - n.m_Exponent, n.m_Negative,
                                         n.m_DroppedNonZero, value))
        return ParseStatus::kOverflow;
    return ParseStatus::kOk;
}

}  // namespace mr

namespace System {

using mr::decimal_math::Make;

// The constants that go through constructors or Make may be set at run time, so static
// initialisers in other source files must not count on them being ready.
const Decimal Decimal::Zero = Decimal();
const Decimal Decimal::One = Decimal(1);
const Decimal Decimal::MinusOne = Decimal(-1);
const Decimal Decimal::MaxValue = Make(mr::decimal_math::kMantissaLimit - 1, 0, false);
const Decimal Decimal::MinValue = Make(mr::decimal_math::kMantissaLimit - 1, 0, true);

Decimal::Decimal(int32_t value) : Decimal(static_cast<int64_t>(value)) {}

Decimal::Decimal(uint32_t value) : Decimal(static_cast<uint64_t>(value)) {}

Decimal::Decimal(int64_t value)
{
    // Negating in unsigned arithmetic keeps the smallest int64_t valid: its magnitude 2^63 has no
    // positive int64_t form.
    uint64_t magnitude = value < 0 ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    *this = Make(magnitude, 0, value < 0);
}

Decimal::Decimal(uint64_t value)
{
    *this = Make(value, 0, false);
}

Decimal Decimal::FromDouble(double value)
{
    // Keeps 15 significant digits, so the binary tail of a double such as 0.1 disappears.
    return mr::decimal_math::FromFloating(value, 15);
}

Decimal Decimal::FromSingle(float value)
{
    // The float is widened exactly to double, and rounding to 7 digits then removes the tail:
    // 0.1f, about 0.100000001, becomes 0.1.
    return mr::decimal_math::FromFloating(value, 7);
}

Decimal Decimal::FromParts(int32_t lo, int32_t mid, int32_t hi, bool isNegative, uint8_t scale)
{
    if (scale > kMaxScale)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("scale"), mr::String::FromUtf8("Decimal's scale value must be between 0 and 28, inclusive."));
    Decimal d;
    d.lo = static_cast<uint32_t>(lo);
    d.mid = static_cast<uint32_t>(mid);
    d.hi = static_cast<uint32_t>(hi);
    // Sets the sign without looking at the mantissa, unlike Make, so negative zero can enter here.
    // Compare, Negate and GetHashCode allow for it.
    d.flags = (scale << 16) | (isNegative ? static_cast<int32_t>(0x80000000u) : 0);
    return d;
}

Decimal Decimal::Add(Decimal a, Decimal b)
{
    return mr::decimal_math::AddSigned(a, b, false);
}

Decimal Decimal::Subtract(Decimal a, Decimal b)
{
    return mr::decimal_math::AddSigned(a, b, true);
}

Decimal Decimal::Multiply(Decimal a, Decimal b)
{
    using namespace mr::decimal_math;
    const Wide p = Wide::From(a.Mantissa());
    // 96 × 96 bits: a times each 32-bit limb of b, from the top
    Wide product;
    // Each round shifts the sum by 32 bits and adds a × limb. The full product needs at most 192
    // bits, so nothing is lost before the single rounding at the end; 1.5 × 1.5 gives 225 at scale
    // 2.
    for (int limb = 2; limb >= 0; --limb) {
        uint32_t part = limb == 2 ? b.hi : limb == 1 ? b.mid : b.lo;
        for (int k = 0; k < 32; ++k)
            product.ShiftLeftOne();
        Wide term = p;
        term.MultiplySmall(part);
        product = AddWide(product, term);
    }
    return NormalizeOrThrow(product, a.Scale() + b.Scale(), a.IsNegative() != b.IsNegative());
}

Decimal Decimal::Divide(Decimal a, Decimal b)
{
    using namespace mr::decimal_math;
    if (b.IsZero())
        mr::ThrowDivideByZero();
    const bool negative = a.IsNegative() != b.IsNegative();
    if (a.IsZero())
        return Make(0, std::max(0, a.Scale() - b.Scale()), false);
    // Quotient digits until the division is exact or the quotient carries 28 decimals; then
    // one more digit and a sticky remainder decide the rounding.
    int scale = a.Scale() - b.Scale();
    Wide n = Wide::From(a.Mantissa());
    // A scale can't be negative, so the dividend is multiplied up until it reaches 0: 6 / 0.5
    // starts at scale -1 and becomes 60 / 5 = 12.
    while (scale < 0) {
        n.MultiplySmall(10);
        ++scale;
    }
    const Wide d = Wide::From(b.Mantissa());
    Wide q, r;
    DivideWide(n, d, q, r);
    // Each round appends one decimal of the quotient. 1 / 8 yields 1, 2, 5 and stops at 0.125,
    // while 1 / 3 runs on to 29 decimals. The limit on q keeps the multiplication by 10 well
    // inside 256 bits.
    while (!r.IsZero() && scale < kMaxScale + 1 && q.w[3] == 0 && q.w[2] < (uint64_t(1) << 40)) {
        r.MultiplySmall(10);
        // Separate outputs are needed because DivideWide clears them before it reads r.
        Wide digit, rest;
        DivideWide(r, d, digit, rest);
        q.MultiplySmall(10);
        q = AddWide(q, digit);
        r = rest;
        ++scale;
    }
    // If r is still nonzero, q has 29 decimals or is far wider than 96 bits, so at least one digit
    // is dropped and the sticky flag takes effect; it stops a final 5 from passing as an exact
    // tie.
    return NormalizeOrThrow(q, scale, negative, !r.IsZero());
}

Decimal Decimal::Remainder(Decimal a, Decimal b)
{
    using namespace mr::decimal_math;
    if (b.IsZero())
        mr::ThrowDivideByZero();
    int scale = std::max(a.Scale(), b.Scale());
    Wide x = ScaledUp(a.Mantissa(), scale - a.Scale());
    Wide y = ScaledUp(b.Mantissa(), scale - b.Scale());
    Wide q, r;
    DivideWide(x, y, q, r);
    // The result takes the sign of the dividend, so -7 % 3 is -1. It can't overflow: the operand
    // with the larger scale was not multiplied, and the remainder is no greater than either one.
    return NormalizeOrThrow(r, scale, a.IsNegative());
}

Decimal Decimal::Negate(Decimal a)
{
    // Zero is returned as it came, so negating it never creates a negative zero.
    if (!a.IsZero())
        a.flags ^= static_cast<int32_t>(0x80000000u);
    return a;
}

int32_t Decimal::Compare(Decimal a, Decimal b)
{
    // Zeros are settled before signs are used, so a negative zero equals a positive one whatever
    // their scales.
    const bool za = a.IsZero(), zb = b.IsZero();
    if (za && zb)
        return 0;
    const bool na = a.IsNegative() && !za, nb = b.IsNegative() && !zb;
    if (na != nb)
        return na ? -1 : 1;
    int c = mr::decimal_math::CompareMagnitudes(a, b);
    // Between two negatives the larger magnitude is the smaller number, hence the reversal.
    return na ? -c : c;
}

Decimal Decimal::Round(Decimal d, int32_t decimals, MidpointRounding mode)
{
    if (decimals < 0 || decimals > kMaxScale)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("decimals"),
                                               mr::String::FromUtf8("Decimal can only round to between 0 and 28 digits of precision."));
    if (mode != MidpointRounding::ToEven && mode != MidpointRounding::AwayFromZero)
        mr::Throw<ArgumentException>(mr::String::FromUtf8("The value is not a valid MidpointRounding mode."), mr::String::FromUtf8("mode"));
    // Rounding never adds decimals: 1.5 rounded to 3 places stays 1.5, not 1.500. The early return
    // also keeps the digit count passed to DropDigits positive.
    if (d.Scale() <= decimals)
        return d;
    return mr::decimal_math::DropDigits(d, d.Scale() - decimals, mode == MidpointRounding::ToEven ? 1 : 2);
}

Decimal Decimal::Truncate(Decimal d)
{
    return mr::decimal_math::DropDigits(d, d.Scale(), 0);
}

Decimal Decimal::Floor(Decimal d)
{
    return mr::decimal_math::DropDigits(d, d.Scale(), 4);
}

Decimal Decimal::Ceiling(Decimal d)
{
    return mr::decimal_math::DropDigits(d, d.Scale(), 3);
}

Decimal Decimal::Parse(mr::String text)
{
    return Parse(text, kDefaultStyles, nullptr);
}

Decimal Decimal::Parse(mr::String text, Globalization::NumberStyles styles)
{
    return Parse(text, styles, nullptr);
}

Decimal Decimal::Parse(mr::String text, mr::Ref<IFormatProvider> provider)
{
    return Parse(text, kDefaultStyles, provider);
}

// The other Parse overloads end here. The provider is accepted but not used, so it has no effect
// on how text is read.
Decimal Decimal::Parse(mr::String text, Globalization::NumberStyles styles, mr::Ref<IFormatProvider>)
{
    std::u16string_view view = mr::RequireText(text, "s");
    mr::CheckNumberStyles(styles, false);
    Decimal result;
    mr::ParseStatus status = mr::ParseDecimalText(view, styles, result);
    if (status != mr::ParseStatus::kOk)
        mr::ThrowParseFailure(status, "Decimal");
    return result;
}

bool Decimal::TryParse(mr::String text, Decimal& result)
{
    return TryParse(text, kDefaultStyles, nullptr, result);
}

bool Decimal::TryParse(mr::String text, Globalization::NumberStyles styles, mr::Ref<IFormatProvider>, Decimal& result)
{
    // Reset before any check, so the caller gets zero on each path that returns false. The styles
    // are checked even when the text is null.
    result = Decimal();
    mr::CheckNumberStyles(styles, false);
    if (!text)
        return false;
    return mr::ParseDecimalText(text.View(), styles, result) == mr::ParseStatus::kOk;
}

mr::String Decimal::ToString(Decimal d, mr::String format, mr::Ref<IFormatProvider>)
{
    std::u16string out;
    mr::AppendDecimal(out, d, format.View());
    return mr::String::FromUtf16(out.data(), out.size());
}

int64_t Decimal::ToInt64(Decimal d)
{
    Decimal t = Truncate(d);
    auto m = t.Mantissa();
    // The negative range reaches one further, so a magnitude of exactly 2^63 is accepted only with
    // a minus sign. The fraction is already gone, so 9223372036854775807.9 still converts.
    if (t.IsNegative() ? m > (static_cast<unsigned __int128>(1) << 63) : m >= (static_cast<unsigned __int128>(1) << 63))
        mr::Throw<OverflowException>(mr::String::FromUtf8("Value was either too large or too small for an Int64."));
    // Unsigned negation turns the magnitude 2^63 into the smallest int64_t without signed
    // overflow.
    return t.IsNegative() ? static_cast<int64_t>(~static_cast<uint64_t>(m) + 1) : static_cast<int64_t>(m);
}

int32_t Decimal::ToInt32(Decimal d)
{
    Decimal t = Truncate(d);
    auto m = t.Mantissa();
    if (t.IsNegative() ? m > (uint64_t(1) << 31) : m >= (uint64_t(1) << 31))
        mr::Throw<OverflowException>(mr::String::FromUtf8("Value was either too large or too small for an Int32."));
    // Negating in 64 bits leaves room for 2^31, which a positive int32_t can't hold.
    return t.IsNegative() ? static_cast<int32_t>(-static_cast<int64_t>(m)) : static_cast<int32_t>(m);
}

double Decimal::ToDouble(Decimal d)
{
    char text[64];
    int count = mr::decimal_math::MantissaDigits(d.Mantissa(), text);
    // Without digits the text would start with the exponent and not parse, so zero is answered
    // here, with its sign kept.
    if (count == 0)
        return d.IsNegative() ? -0.0 : 0.0;
    // Builds text such as "125e-2" for 1.25 and lets from_chars round once. Dividing a converted
    // mantissa by a power of ten could round more than once.
    text[count++] = 'e';
    auto r = std::to_chars(text + count, text + sizeof(text), -d.Scale());
    double value = 0;
    std::from_chars(text, r.ptr, value);
    return d.IsNegative() ? -value : value;
}

float Decimal::ToSingle(Decimal d)
{
    char text[64];
    int count = mr::decimal_math::MantissaDigits(d.Mantissa(), text);
    if (count == 0)
        return d.IsNegative() ? -0.0f : 0.0f;
    text[count++] = 'e';
    auto r = std::to_chars(text + count, text + sizeof(text), -d.Scale());
    // Parsed straight to float; going through double would round twice and could miss the nearest
    // float.
    float value = 0;
    std::from_chars(text, r.ptr, value);
    return d.IsNegative() ? -value : value;
}

int32_t Decimal::CompareTo(Decimal d, mr::Ref<mr::Object> other)
{
    // Null sorts before every Decimal. A boxed value of another type is an error here, whereas
    // Equals just answers false.
    if (!other)
        return 1;
    if (other->GetClass() != mr::ClassOf<Decimal>())
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Object must be of type Decimal."));
    return Compare(d, mr::Unbox<Decimal>(other));
}

bool Decimal::Equals(Decimal d, mr::Ref<mr::Object> other)
{
    return other && other->GetClass() == mr::ClassOf<Decimal>() && Compare(d, mr::Unbox<Decimal>(other)) == 0;
}

int32_t Decimal::GetHashCode(Decimal d)
{
    auto m = d.Mantissa();
    // Zeros of any scale or sign compare equal, so they must share one hash.
    if (m == 0)
        return 0;
    int scale = d.Scale();
    // Strips trailing decimal zeros so that equal values hash alike: 1.50 goes from 150 at scale 2
    // to 15 at scale 1, the same as 1.5. Any change to what Compare treats as equal must be
    // matched here.
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    uint64_t low = static_cast<uint64_t>(m), high = static_cast<uint64_t>(m >> 64);
    uint64_t h = low ^ (high * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(scale) << 56) ^ (d.IsNegative() ? 0x5555555555555555ull : 0);
    // Folds the upper half in, so the scale placed in the top byte also affects the 32-bit result.
    return static_cast<int32_t>(h ^ (h >> 32));
}

}  // namespace System

// Registers the type's name, interfaces, fields and callable methods with the runtime. The casts
// pick one overload each, since a bare function name would be ambiguous. Arithmetic functions
// appear twice, under a plain name and under the op_ name used for operators, so both run the same
// code.
MR_DESCRIBE_VALUE(System::Decimal, c)
{
    using D = System::Decimal;
    using Provider = mr::Ref<System::IFormatProvider>;
    using Styles = System::Globalization::NumberStyles;
    c.Name(mr::kCorlibImageName, "System", "Decimal").Serializable();
    c.ImplementsMetadataOnly<System::IComparable>();
    c.ImplementsMetadataOnly<System::IFormattable>();
    c.ImplementsMetadataOnly<System::IComparableOf<D>>();
    c.ImplementsMetadataOnly<System::IEquatable<D>>();
    MR_FIELD(c, flags, mr::Private);
    MR_FIELD(c, hi, mr::Private);
    MR_FIELD(c, lo, mr::Private);
    MR_FIELD(c, mid, mr::Private);
    c.ValueMethod<static_cast<mr::String (*)(D)>(&D::ToString)>("ToString", mr::Public);
    c.ValueMethod<static_cast<mr::String (*)(D, mr::String)>(&D::ToString)>("ToString", mr::Public);
    c.ValueMethod<static_cast<mr::String (*)(D, Provider)>(&D::ToString)>("ToString", mr::Public);
    c.ValueMethod<static_cast<mr::String (*)(D, mr::String, Provider)>(&D::ToString)>("ToString", mr::Public);
    c.ValueMethod<static_cast<int32_t (*)(D, mr::Ref<mr::Object>)>(&D::CompareTo)>("CompareTo", mr::Public);
    c.ValueMethod<static_cast<int32_t (*)(D, D)>(&D::CompareTo)>("CompareTo", mr::Public);
    c.ValueMethod<static_cast<bool (*)(D, mr::Ref<mr::Object>)>(&D::Equals)>("Equals", mr::Public);
    c.ValueMethod<static_cast<bool (*)(D, D)>(&D::Equals)>("Equals", mr::Public);
    c.ValueMethod<&D::GetHashCode>("GetHashCode", mr::Public);
    c.Method<static_cast<D (*)(mr::String)>(&D::Parse)>("Parse", mr::Public);
    c.Method<static_cast<D (*)(mr::String, Styles)>(&D::Parse)>("Parse", mr::Public);
    c.Method<static_cast<D (*)(mr::String, Provider)>(&D::Parse)>("Parse", mr::Public);
    c.Method<static_cast<D (*)(mr::String, Styles, Provider)>(&D::Parse)>("Parse", mr::Public);
    c.Method<static_cast<bool (*)(mr::String, D&)>(&D::TryParse)>("TryParse", mr::Public);
    c.Method<static_cast<bool (*)(mr::String, Styles, Provider, D&)>(&D::TryParse)>("TryParse", mr::Public);
    c.Method<&D::Add>("Add", mr::Public);
    c.Method<&D::Add>("op_Addition", mr::Public);
    c.Method<&D::Subtract>("Subtract", mr::Public);
    c.Method<&D::Subtract>("op_Subtraction", mr::Public);
    c.Method<&D::Multiply>("Multiply", mr::Public);
    c.Method<&D::Multiply>("op_Multiply", mr::Public);
    c.Method<&D::Divide>("Divide", mr::Public);
    c.Method<&D::Divide>("op_Division", mr::Public);
    c.Method<&D::Remainder>("Remainder", mr::Public);
    c.Method<&D::Remainder>("op_Modulus", mr::Public);
    c.Method<&D::Negate>("Negate", mr::Public);
    c.Method<&D::Negate>("op_UnaryNegation", mr::Public);
    c.Method<&D::Compare>("Compare", mr::Public);
    c.Method<static_cast<D (*)(D)>(&D::Round)>("Round", mr::Public);
    c.Method<static_cast<D (*)(D, int32_t)>(&D::Round)>("Round", mr::Public);
    c.Method<static_cast<D (*)(D, System::MidpointRounding)>(&D::Round)>("Round", mr::Public);
    c.Method<static_cast<D (*)(D, int32_t, System::MidpointRounding)>(&D::Round)>("Round", mr::Public);
    c.Method<&D::Truncate>("Truncate", mr::Public);
    c.Method<&D::Floor>("Floor", mr::Public);
    c.Method<&D::Ceiling>("Ceiling", mr::Public);
    c.Method<&D::ToInt32>("ToInt32", mr::Public);
    c.Method<&D::ToInt64>("ToInt64", mr::Public);
    c.Method<&D::ToDouble>("ToDouble", mr::Public);
    c.Method<&D::ToSingle>("ToSingle", mr::Public);
}

MR_DESCRIBE_ENUM(System::MidpointRounding, c)
{
    c.Name(mr::kCorlibImageName, "System", "MidpointRounding").Serializable();
    // These are the two modes that Round accepts; a further one would need its own case there as
    // well.
    c.Value("ToEven", System::MidpointRounding::ToEven).Value("AwayFromZero", System::MidpointRounding::AwayFromZero);
}
