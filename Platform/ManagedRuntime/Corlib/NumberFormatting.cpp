/*
 * Turns integers, floats and prepared decimal digits into UTF-16 text under a .NET style format
 * string. Most numbers first become a NumberDigits: significant digits, a sign and a scale, read
 * as 0.d1d2d3... times ten to the scale. AppendNumber then classifies the format, rounds those
 * digits in place and lays them out as fixed, scientific, general or custom text. Integers in
 * hexadecimal or plain decimal form skip that step, as do NaN and the infinities. Output is
 * appended to the caller's string, with '.', ',' and '-' as fixed symbols.
 */
#include "Platform/ManagedRuntime/Corlib/NumberFormatting.h"

#include "Platform/ManagedRuntime/ManagedException.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace mr {

namespace {

constexpr int kMaxFormatPrecision = 99;
// Significant digits a double or float is converted with unless the format calls for more; also
// the point where the general form turns scientific.
constexpr int kDoublePrecision = 15;
constexpr int kSinglePrecision = 7;

// The result of classifying a format. With m_Standard false the string is a custom pattern, and
// the other two fields mean nothing.
struct FormatSpecifier {
    bool m_Standard = false;
    char16_t m_Letter = u'G';
    int m_Precision = -1;  // -1: none given
};

// A standard format is one letter and at most a few digits; anything else is custom.
FormatSpecifier ClassifyFormat(std::u16string_view format)
{
    FormatSpecifier f;
    // An empty format means G without a precision, which the defaults already hold.
    if (format.empty()) {
        f.m_Standard = true;
        return f;
    }
    char16_t c = format[0];
    // Patterns such as "0.00" or "#,##0" leave here, still marked custom.
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
        return f;
    size_t i = 1;
    int precision = -1;
    while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
        precision = (precision < 0 ? 0 : precision) * 10 + (format[i] - u'0');
        // Checked after each digit, so the number stays below 1000 and cannot overflow however
        // long the digit run is.
        if (precision > kMaxFormatPrecision)
            ThrowBadFormatSpecifier();
        ++i;
    }
    // Something follows the digits, as in "F2x", so the whole string is a custom pattern.
    if (i != format.size())
        return f;
    f.m_Standard = true;
    f.m_Letter = c;
    f.m_Precision = precision;
    return f;
}

void AppendAscii(std::u16string& out, const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        out.push_back(static_cast<char16_t>(text[i]));
}

// A negative count is allowed and writes nothing; callers pass the plain difference between wanted
// and present digits.
void AppendZeros(std::u16string& out, int count)
{
    if (count > 0)
        out.append(static_cast<size_t>(count), u'0');
}

// Keeps `position` significant digits, rounding half up on the digit text; strips trailing zeros
// unless asked not to. A number that rounds away to nothing loses its sign.
void RoundDigits(NumberDigits& n, int position, bool keepTrailingZeros = false)
{
    // Ends at the smaller of position and digit count. A negative position leaves it at 0, meaning
    // that nothing is kept.
    int i = 0;
    while (i < position && i < n.m_Count)
        ++i;
    // Rounds up only if the cut lies exactly at position. For 0.005 with two decimals the scale is
    // -2 and the position 0, so the 5 counts; for 0.0005 the position is -1, and the number
    // becomes zero.
    if (i == position && i < n.m_Count && n.m_Digits[i] >= '5') {
        // Nines swallow the carry. 9.996 to two decimals has digits 9996 and scale 1; three nines
        // are dropped, then the branch below makes it "1" with scale 2, which is 10.
        while (i > 0 && n.m_Digits[i - 1] == '9')
            --i;
        if (i > 0) {
            ++n.m_Digits[i - 1];
        } else {
            ++n.m_Scale;
            n.m_Digits[0] = '1';
            i = 1;
        }
        keepTrailingZeros = false;  // the digits after the carry are zeros by construction
    } else if (!keepTrailingZeros) {
        while (i > 0 && n.m_Digits[i - 1] == '0')
            --i;
    }
    // Resets the scale as well, so the layout code sees an ordinary zero and -0.001 with two
    // decimals prints as 0.00.
    if (i == 0 && n.m_Count > 0) {
        n.m_Scale = 0;
        n.m_Negative = false;
    }
    n.m_Count = i;
    n.m_Digits[i] = 0;
}

// Positions outside the stored digits read as '0'. The layout code relies on this for the zeros
// that were stripped after the last digit and for those between the point and the first one.
char DigitAt(const NumberDigits& n, int index)
{
    return index >= 0 && index < n.m_Count ? n.m_Digits[index] : '0';
}

void AppendSign(std::u16string& out, const NumberDigits& n)
{
    if (n.m_Negative)
        out.push_back(u'-');
}

// Integer digits (with optional groups of three), then `decimals` fraction digits.
void AppendFixed(std::u16string& out, const NumberDigits& n, int decimals, bool groups)
{
    // A positive scale is the count of digits before the point, even when fewer digits are stored:
    // "12" with scale 4 prints as 1200.
    int integerDigits = n.m_Scale > 0 ? n.m_Scale : 0;
    if (integerDigits == 0) {
        out.push_back(u'0');
    } else {
        for (int i = 0; i < integerDigits; ++i) {
            out.push_back(static_cast<char16_t>(DigitAt(n, i)));
            int left = integerDigits - 1 - i;
            // Counts the digits still to come, so groups line up from the right: 1234567 gets a
            // comma with 6 and with 3 left.
            if (groups && left > 0 && left % 3 == 0)
                out.push_back(u',');
        }
    }
    if (decimals > 0) {
        out.push_back(u'.');
        // The index may start below zero. For 0.05, digits "5" and scale -1, positions -1 and 0
        // give "05".
        for (int i = 0; i < decimals; ++i)
            out.push_back(static_cast<char16_t>(DigitAt(n, n.m_Scale + i)));
    }
}

void AppendExponent(std::u16string& out, int exponent, char16_t letter, int minDigits, bool plusSign)
{
    out.push_back(letter);
    if (exponent < 0) {
        out.push_back(u'-');
        exponent = -exponent;
    } else if (plusSign) {
        out.push_back(u'+');
    }
    char text[16];
    auto r = std::to_chars(text, text + sizeof(text), exponent);
    // Pads to the minimum width only; 5 with three digits gives 005, and a longer exponent is
    // never cut.
    AppendZeros(out, minDigits - static_cast<int>(r.ptr - text));
    AppendAscii(out, text, static_cast<size_t>(r.ptr - text));
}

// d.ddd then the exponent; `digits` is the number of mantissa digits written.
void AppendScientific(std::u16string& out, const NumberDigits& n, int digits, char16_t letter, int minExponentDigits)
{
    out.push_back(static_cast<char16_t>(DigitAt(n, 0)));
    if (digits > 1) {
        out.push_back(u'.');
        for (int i = 1; i < digits; ++i)
            out.push_back(static_cast<char16_t>(DigitAt(n, i)));
    }
    // One digit stands before the point, so the exponent is one less than the scale: 1234 has
    // scale 4 and prints as 1.234E+003. Zero has no digits and takes exponent 0.
    AppendExponent(out, n.m_Count ? n.m_Scale - 1 : 0, letter, minExponentDigits, true);
}

// The general form: fixed without trailing zeros, scientific when the exponent is below -4 or
// reaches the precision.
void AppendGeneral(std::u16string& out, const NumberDigits& n, int precision, char16_t exponentLetter, bool allowScientific)
{
    // This form writes its own sign, while the fixed and scientific helpers leave that to their
    // caller.
    AppendSign(out, n);
    // The scale is the exponent plus one. So 0.0001, with scale -3, stays fixed, and 0.00001, with
    // scale -4, becomes 1E-05.
    bool scientific = allowScientific && n.m_Count > 0 && (n.m_Scale > precision || n.m_Scale < -3);
    if (scientific) {
        AppendScientific(out, n, n.m_Count, exponentLetter, 2);
        return;
    }
    int scale = n.m_Scale;
    if (scale <= 0) {
        out.push_back(u'0');
    } else {
        for (int i = 0; i < scale; ++i)
            out.push_back(static_cast<char16_t>(DigitAt(n, i)));
    }
    // The point appears only if digits remain after the integer part. For 0.0012, digits "12" and
    // scale -2, two zeros are written after the point and then 12.
    if (n.m_Count > scale) {
        out.push_back(u'.');
        AppendZeros(out, -scale);
        for (int i = scale > 0 ? scale : 0; i < n.m_Count; ++i)
            out.push_back(static_cast<char16_t>(n.m_Digits[i]));
    }
}

// ---- custom formats -------------------------------------------------------------------------

struct CustomLayout {
    int m_IntegerPlaceholders = 0;
    int m_MinIntegerDigits = 0;   // placeholders from the first '0' to the point
    int m_FractionPlaceholders = 0;
    int m_MinFractionDigits = 0;  // up to the last '0' after the point
    bool m_Groups = false;
    int m_ScaleShift = 0;         // powers of ten: +2 per '%', -3 per scaling ','
    bool m_HasPoint = false;
};

// Reads the placeholders of a custom format, skipping quoted and escaped literals.
CustomLayout ScanCustomFormat(std::u16string_view format)
{
    // First of two passes: rounding and padding depend on the whole pattern, so it must be
    // measured before a character is written. AppendCustom's loop must skip quotes and escapes in
    // the same way.
    CustomLayout l;
    int firstZero = -1;
    int pendingCommas = 0;  // commas seen after the last integer placeholder
    for (size_t i = 0; i < format.size(); ++i) {
        char16_t c = format[i];
        if (c == u'\\') {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            // A quote that is never closed takes the rest of the format as literal text.
            size_t end = format.find(c, i + 1);
            i = end == std::u16string_view::npos ? format.size() : end;
        } else if (c == u'0' || c == u'#') {
            if (l.m_HasPoint) {
                ++l.m_FractionPlaceholders;
                if (c == u'0')
                    l.m_MinFractionDigits = l.m_FractionPlaceholders;
            } else {
                // A comma between integer placeholders asks for grouping, as in "#,##0". Commas
                // after the last one stay pending and divide by a thousand each: 1234567890 under
                // "0,," prints as 1235.
                if (pendingCommas > 0)
                    l.m_Groups = true;
                pendingCommas = 0;
                if (c == u'0' && firstZero < 0)
                    firstZero = l.m_IntegerPlaceholders;
                ++l.m_IntegerPlaceholders;
            }
        } else if (c == u'.') {
            if (!l.m_HasPoint) {
                l.m_HasPoint = true;
                l.m_ScaleShift -= 3 * pendingCommas;
                pendingCommas = 0;
            }
        } else if (c == u',') {
            // Commas before the first placeholder or after the point have no effect.
            if (!l.m_HasPoint && l.m_IntegerPlaceholders > 0)
                ++pendingCommas;
        } else if (c == u'%') {
            l.m_ScaleShift += 2;
        }
    }
    if (!l.m_HasPoint)
        l.m_ScaleShift -= 3 * pendingCommas;
    // For "#,##0" the first zero is placeholder 3 of 4, so at least one digit is shown; "0##"
    // forces three.
    l.m_MinIntegerDigits = firstZero < 0 ? 0 : l.m_IntegerPlaceholders - firstZero;
    return l;
}

void AppendCustom(std::u16string& out, NumberDigits& n, std::u16string_view format)
{
    CustomLayout l = ScanCustomFormat(format);
    // Zero keeps scale 0. Shifted by a '%', its scale of 2 would print as "00%" under "0%".
    if (n.m_Count)
        n.m_Scale += l.m_ScaleShift;
    // Must follow the shift, because the number of digits to keep is counted from the scaled
    // point.
    RoundDigits(n, n.m_Scale + l.m_FractionPlaceholders);
    // Integer digits, padded to the minimum with leading zeros.
    std::string integer;
    for (int i = 0; i < n.m_Scale; ++i)
        integer.push_back(DigitAt(n, i));
    if (static_cast<int>(integer.size()) < l.m_MinIntegerDigits)
        integer.insert(0, static_cast<size_t>(l.m_MinIntegerDigits) - integer.size(), '0');
    std::string fraction;
    for (int i = 0; i < l.m_FractionPlaceholders; ++i)
        fraction.push_back(DigitAt(n, n.m_Scale + i));
    // Drops zeros that only '#' asked for: 1.5 under "0.0##" ends as 1.5.
    while (static_cast<int>(fraction.size()) > l.m_MinFractionDigits && fraction.back() == '0')
        fraction.pop_back();

    // The sign precedes the whole pattern, including leading literals, so -5 under "$0" gives -$5.
    AppendSign(out, n);
    const int length = static_cast<int>(integer.size());
    auto appendIntegerDigit = [&](int index) {
        out.push_back(static_cast<char16_t>(integer[static_cast<size_t>(index)]));
        int left = length - 1 - index;
        if (l.m_Groups && left > 0 && left % 3 == 0)
            out.push_back(u',');
    };
    int placeholder = 0;  // integer placeholders passed
    int fractionIndex = 0;
    bool afterPoint = false;
    for (size_t i = 0; i < format.size(); ++i) {
        char16_t c = format[i];
        if (c == u'\\') {
            if (i + 1 < format.size())
                out.push_back(format[++i]);
        } else if (c == u'\'' || c == u'"') {
            size_t end = format.find(c, i + 1);
            size_t stop = end == std::u16string_view::npos ? format.size() : end;
            out.append(format.substr(i + 1, stop - i - 1));
            i = stop;
        } else if ((c == u'0' || c == u'#') && !afterPoint) {
            // Lines the digits up with the placeholders from the right. Under "###" the number 5
            // gives indexes -2, -1 and 0, so only the last one writes. For 1234 under "00" the
            // first index is 2, and the loop below writes 1 and 2 ahead of it.
            int index = length - l.m_IntegerPlaceholders + placeholder;
            if (placeholder == 0)
                for (int k = 0; k < index; ++k)
                    appendIntegerDigit(k);  // digits beyond the placeholders go before the first
            if (index >= 0)
                appendIntegerDigit(index);
            ++placeholder;
        } else if (c == u'0' || c == u'#') {
            if (fractionIndex < static_cast<int>(fraction.size()))
                out.push_back(static_cast<char16_t>(fraction[static_cast<size_t>(fractionIndex)]));
            ++fractionIndex;
        } else if (c == u'.') {
            // No fraction digits, no point: 3 under "0.##" prints as 3. The flag is still set, so
            // later placeholders count as fraction places.
            if (!afterPoint && !fraction.empty())
                out.push_back(u'.');
            afterPoint = true;
        } else if (c == u',') {
            // grouping and scaling only
        } else {
            // Other characters are copied as they are, including '%', whose scaling has already
            // been applied.
            out.push_back(c);
        }
    }
    if (l.m_IntegerPlaceholders == 0 && !afterPoint)
        for (int k = 0; k < length; ++k)
            appendIntegerDigit(k);
}

// Zero is stored as no digits with scale 0, the form the layout code expects. A uint64_t has at
// most 20 digits, so the buffer suffices.
void DigitsFromUnsigned(NumberDigits& n, uint64_t value)
{
    char text[24];
    auto r = std::to_chars(text, text + sizeof(text), value);
    int count = static_cast<int>(r.ptr - text);
    n.m_Scale = value ? count : 0;
    n.m_Count = value ? count : 0;
    std::memcpy(n.m_Digits, text, static_cast<size_t>(n.m_Count));
    n.m_Digits[n.m_Count] = 0;
}

// Digits of a finite value: correctly rounded to `precision` significant digits, or the shortest
// that read back to the same value when precision is 0.
template <class F> void DigitsFromFloating(NumberDigits& n, F value, int precision)
{
    // signbit also sees the sign of -0, which value < 0 would miss; the digits are then taken from
    // the absolute value.
    n.m_Negative = std::signbit(value);
    if (value == 0) {
        n.m_Count = 0;
        n.m_Scale = 0;
        return;
    }
    char text[64];
    // In scientific form the precision counts digits after the point, so one less than the
    // significant digits is asked for.
    std::to_chars_result r = precision > 0 ? std::to_chars(text, text + sizeof(text), std::fabs(value), std::chars_format::scientific, precision - 1)
                                           : std::to_chars(text, text + sizeof(text), std::fabs(value), std::chars_format::scientific);
    // "d.ddde+XX"
    int count = 0;
    const char* p = text;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            n.m_Digits[count++] = *p;
    int exponent = 0;
    // std::from_chars accepts a minus but not a plus, so a '+' is stepped over.
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    while (count > 0 && n.m_Digits[count - 1] == '0')
        --count;
    n.m_Count = count;
    n.m_Digits[count] = 0;
    // The text means d.ddd, the stored form 0.dddd, hence one more: 150 arrives as 1.5e+02 and
    // becomes "15" with scale 3.
    n.m_Scale = exponent + 1;
}

template <class F> void AppendFloating(std::u16string& out, F value, std::u16string_view format, bool isDouble)
{
    // NaN and the infinities are written before the format is read, so the format has no influence
    // on them.
    if (std::isnan(value)) {
        out += u"NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? u"-Infinity" : u"Infinity";
        return;
    }
    FormatSpecifier f = ClassifyFormat(format);
    const int basePrecision = isDouble ? kDoublePrecision : kSinglePrecision;
    NumberDigits n;
    // Uses the shortest digits that read back to the same value. The precision passed on only
    // decides when to go scientific and cuts no digits, so 0.1 + 0.2 prints all 17.
    if (f.m_Standard && (f.m_Letter == u'R' || f.m_Letter == u'r')) {
        DigitsFromFloating(n, value, 0);
        AppendGeneral(out, n, basePrecision, u'E', true);
        return;
    }
    int precision = basePrecision;
    if (f.m_Standard) {
        char16_t upper = f.m_Letter & ~0x20;
        // E writes one digit more than its precision, so its limit is one lower than that of G. 17
        // digits for a double and 9 for a float are enough to identify any value; the other
        // formats stay at 15 or 7, with zeros filling further decimals.
        if (upper == u'E' && f.m_Precision > basePrecision - 1)
            precision = isDouble ? 17 : 9;
        else if (upper == u'G' && f.m_Precision > basePrecision)
            precision = isDouble ? 17 : 9;
    }
    DigitsFromFloating(n, value, precision);
    AppendNumber(out, n, isDouble ? NumberKind::kDouble : NumberKind::kSingle, format);
}

}  // namespace

void ThrowBadFormatSpecifier()
{
    Throw<System::FormatException>(String::FromUtf8("Format specifier was invalid."));
}

uint64_t IntegerValue::Magnitude() const
{
    if (!IsNegative())
        return m_Bits;
    // Fills the bits above the width with ones, then negates: an 8 bit -128 is 0x80 and gives 128.
    // Width 64 is kept apart because shifting by 64 is undefined. The result is unsigned, so the
    // minimum of each width fits.
    uint64_t extended = m_Width == 64 ? m_Bits : (m_Bits | (~uint64_t(0) << m_Width));
    return ~extended + 1;
}

// Rounds n in place, so the caller's digits are used up by the call.
void AppendNumber(std::u16string& out, NumberDigits& n, NumberKind kind, std::u16string_view format)
{
    FormatSpecifier f = ClassifyFormat(format);
    if (!f.m_Standard) {
        AppendCustom(out, n, format);
        return;
    }
    const char16_t letter = f.m_Letter;
    const char16_t upper = letter & ~0x20;
    const int precision = f.m_Precision;
    switch (upper) {
    case u'F':
    case u'N': {
        int decimals = precision < 0 ? 2 : precision;
        // Digits are counted from the first significant one, so the decimals are added to the
        // scale: 1234.5 with two decimals may keep 4 + 2.
        RoundDigits(n, n.m_Scale + decimals);
        AppendSign(out, n);
        AppendFixed(out, n, decimals, upper == u'N');
        return;
    }
    case u'E': {
        int digits = (precision < 0 ? 6 : precision) + 1;
        RoundDigits(n, digits);
        AppendSign(out, n);
        AppendScientific(out, n, digits, letter == u'e' ? u'e' : u'E', 3);
        return;
    }
    case u'G': {
        char16_t exponentLetter = letter == u'g' ? u'e' : u'E';
        if (kind == NumberKind::kDecimal && precision <= 0) {
            // A decimal's general form keeps its scale: every digit, no exponent.
            if (n.m_Count == 0)
                n.m_Negative = false;
            AppendGeneral(out, n, 0, exponentLetter, false);
            return;
        }
        int digits = precision;
        if (digits <= 0)
            digits = kind == NumberKind::kSingle ? kSinglePrecision : kind == NumberKind::kDouble ? kDoublePrecision : n.m_Count;
        RoundDigits(n, digits);
        // An integer without a precision compares its scale with the digit capacity, which keeps
        // it out of scientific form.
        AppendGeneral(out, n, kind == NumberKind::kInteger && precision <= 0 ? NumberDigits::kCapacity : digits, exponentLetter, true);
        return;
    }
    default:
        // D and X end here too: they are handled only in AppendInteger, so other kinds of number
        // reject them.
        ThrowBadFormatSpecifier();
    }
}

void AppendInteger(std::u16string& out, IntegerValue value, std::u16string_view format)
{
    FormatSpecifier f = ClassifyFormat(format);
    if (f.m_Standard) {
        char16_t upper = f.m_Letter & ~0x20;
        if (upper == u'X') {
            const char* alphabet = f.m_Letter == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            char text[16];
            int count = 0;
            uint64_t bits = value.m_Bits;
            // Runs at least once, so zero gives "0". Digits come out lowest first and are written
            // back in reverse, after padding: 255 under X4 gives 00FF. A negative number shows its
            // stored bits, with no minus.
            do {
                text[count++] = alphabet[bits & 15];
                bits >>= 4;
            } while (bits);
            AppendZeros(out, f.m_Precision - count);
            while (count > 0)
                out.push_back(static_cast<char16_t>(text[--count]));
            return;
        }
        // G with a precision is not taken here, since it may round: 1234 under G2 goes through
        // AppendNumber and gives 1.2E+03.
        if (upper == u'D' || (upper == u'G' && f.m_Precision <= 0)) {
            NumberDigits n;
            DigitsFromUnsigned(n, value.Magnitude());
            if (value.IsNegative())
                out.push_back(u'-');
            // Zeros go between the sign and the digits and do not count the sign: -5 under D3
            // gives -005.
            AppendZeros(out, f.m_Precision - n.m_Count);
            // Zero has no stored digits; the padding supplies them for D3, and only without a
            // precision is one written by hand.
            if (n.m_Count == 0 && f.m_Precision <= 0)
                out.push_back(u'0');
            AppendAscii(out, n.m_Digits, static_cast<size_t>(n.m_Count));
            return;
        }
    }
    NumberDigits n;
    DigitsFromUnsigned(n, value.Magnitude());
    n.m_Negative = value.IsNegative();
    AppendNumber(out, n, NumberKind::kInteger, format);
}

void AppendDouble(std::u16string& out, double value, std::u16string_view format)
{
    AppendFloating(out, value, format, true);
}

// Passes the value on as a float, so the shortest digits are searched among floats: 0.1f under R
// gives 0.1, where widening to double first would bring out a long tail.
void AppendSingle(std::u16string& out, float value, std::u16string_view format)
{
    AppendFloating(out, value, format, false);
}

}  // namespace mr
