/*
 * Turns number text into integers, floats and doubles in two stages. ScanNumberText reduces the
 * text to significant digits, a sign and a power of ten; ParseIntegerText then accumulates those
 * digits with range checks, while ParseFloatingText writes them back as plain ASCII for
 * std::from_chars. Hexadecimal text skips the scan and goes to ParseHexText, and "NaN" and
 * "Infinity" are tried only after the scan has failed. The parsers report a ParseStatus and share
 * no state; exceptions are left to CheckNumberStyles, ThrowParseFailure and RequireText.
 */
#include "Platform/ManagedRuntime/Corlib/NumberParsing.h"

#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Platform/ManagedRuntime/ManagedException.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace mr {

using System::Globalization::HasStyle;
using System::Globalization::NumberStyles;

namespace {

constexpr char16_t kCurrencySymbol = 0x00A4;  // the invariant culture's currency sign
constexpr int64_t kExponentLimit = 100000000;  // beyond this every number over- or underflows

bool IsParseWhite(char16_t c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}


// `bits` is written only on success, so the caller must preset it. The digits are a raw bit
// pattern: "FF" at width 8 gives 0xFF, which a signed type then reads as -1.
ParseStatus ParseHexText(std::u16string_view text, NumberStyles styles, int width, uint64_t& bits)
{
    size_t i = 0, end = text.size();
    if (HasStyle(styles, NumberStyles::AllowLeadingWhite))
        while (i < end && IsParseWhite(text[i]))
            ++i;
    if (HasStyle(styles, NumberStyles::AllowTrailingWhite))
        while (end > i && IsParseWhite(text[end - 1]))
            --end;
    if (i == end)
        return ParseStatus::kFormat;
    uint64_t value = 0;
    int significantBits = 0;
    for (; i < end; ++i) {
        int d = HexDigitValue(text[i]);
        if (d < 0)
            return ParseStatus::kFormat;
        if (significantBits == 0 && d == 0)
            continue;
        // The first nonzero digit counts only the bits it uses, each later one four. At width 8,
        // "1FF" counts 1, 5, 9 and overflows, while "00FF" counts 4, 8 and fits.
        significantBits = significantBits == 0 ? (d >= 8 ? 4 : d >= 4 ? 3 : d >= 2 ? 2 : 1) : significantBits + 4;
        if (significantBits > width) {
            // Keep reading: a malformed character later is still a format error.
            for (++i; i < end; ++i)
                if (HexDigitValue(text[i]) < 0)
                    return ParseStatus::kFormat;
            return ParseStatus::kOverflow;
        }
        value = (value << 4) | static_cast<uint64_t>(d);
    }
    bits = value;
    return ParseStatus::kOk;
}

bool EqualsIgnoreAsciiCase(std::u16string_view text, std::u16string_view word)
{
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t a = text[i], b = word[i];
        if (a >= u'A' && a <= u'Z')
            a += 32;
        if (b >= u'A' && b <= u'Z')
            b += 32;
        if (a != b)
            return false;
    }
    return true;
}

// "NaN", "Infinity" with an optional sign, in any letter case, inside the allowed blanks.
bool ParseSpecialFloating(std::u16string_view text, NumberStyles styles, double& value)
{
    size_t i = 0, end = text.size();
    if (HasStyle(styles, NumberStyles::AllowLeadingWhite))
        while (i < end && IsParseWhite(text[i]))
            ++i;
    if (HasStyle(styles, NumberStyles::AllowTrailingWhite))
        while (end > i && IsParseWhite(text[end - 1]))
            --end;
    std::u16string_view body = text.substr(i, end - i);
    bool negative = false;
    // The sign must touch the word: "-Infinity" passes, "- Infinity" does not. A sign before "NaN"
    // is accepted and dropped.
    if (!body.empty() && (body[0] == u'-' || body[0] == u'+') && HasStyle(styles, NumberStyles::AllowLeadingSign)) {
        negative = body[0] == u'-';
        body.remove_prefix(1);
    }
    if (EqualsIgnoreAsciiCase(body, u"NaN")) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (EqualsIgnoreAsciiCase(body, u"Infinity")) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    return false;
}

// Converts straight to F, because a float that went through double would be rounded twice. `value`
// is 0 after any failure, and a zero or underflowing result keeps the sign of the text: "-0" gives
// -0.0.
template <class F> ParseStatus ParseFloatingText(std::u16string_view text, NumberStyles styles, F& value)
{
    value = 0;
    ScannedNumber n;
    if (!ScanNumberText(text, styles, n)) {
        double special;
        if (!ParseSpecialFloating(text, styles, special))
            return ParseStatus::kFormat;
        value = static_cast<F>(special);
        return ParseStatus::kOk;
    }
    if (n.m_Count == 0) {
        value = n.m_Negative ? -F(0) : F(0);
        return ParseStatus::kOk;
    }
    // The digits form a fraction of at least 0.1, so a scale above 400 means at least 10^400, far
    // beyond double. Settling both extremes here also keeps the exponent short enough for the
    // buffer.
    if (n.m_Scale > 400)
        return ParseStatus::kOverflow;
    if (n.m_Scale < -400) {
        value = n.m_Negative ? -F(0) : F(0);
        return ParseStatus::kOk;
    }
    // digits, then "e" and the exponent of the last digit
    char buffer[ScannedNumber::kMaxDigits + 32];
    int length = n.m_Count;
    std::memcpy(buffer, n.m_Digits, static_cast<size_t>(length));
    if (n.m_DroppedNonZero)
        buffer[length++] = '1';  // a sticky digit: the value lies strictly above the kept digits
    // `length` must still count digits alone here, the sticky one included. "12.5" scans as digits
    // 125 with scale 2, so the exponent is 2 - 3 = -1 and the buffer reads "125e-1".
    const int64_t exponent = n.m_Scale - length;
    buffer[length++] = 'e';
    auto r = std::to_chars(buffer + length, buffer + sizeof(buffer), exponent);
    F result = 0;
    auto parsed = std::from_chars(buffer, r.ptr, result);
    if (parsed.ec == std::errc::result_out_of_range) {
        // from_chars gives one error for both ends of the range; the scale tells them apart.
        // "1e350" has scale 351 and overflows, "1e-350" has scale -349 and becomes 0.
        if (n.m_Scale > 0)
            return ParseStatus::kOverflow;
        result = 0;
    } else if (parsed.ec != std::errc()) {
        return ParseStatus::kFormat;
    }
    if (std::isinf(result))
        return ParseStatus::kOverflow;
    value = n.m_Negative ? -result : result;
    return ParseStatus::kOk;
}

}  // namespace

// Counts up from the initial values of `n`, so it must be a fresh ScannedNumber. After false the
// fields may be partly filled and must not be used. After true the digits have no leading zeros
// and, unless nonzero digits were dropped, no trailing ones.
bool ScanNumberText(std::u16string_view text, NumberStyles styles, ScannedNumber& n)
{
    const size_t length = text.size();
    size_t i = 0;
    // The trailing loop shares these flags, so a sign or currency sign before the digits rules out
    // a second one after them.
    bool signSeen = false, parenthesis = false, currencySeen = false;
    // Leading blanks, sign, parenthesis and currency sign, in any order, each once.
    while (i < length) {
        char16_t c = text[i];
        if (IsParseWhite(c) && HasStyle(styles, NumberStyles::AllowLeadingWhite)) {
            ++i;
        } else if ((c == u'-' || c == u'+') && !signSeen && !parenthesis && HasStyle(styles, NumberStyles::AllowLeadingSign)) {
            signSeen = true;
            n.m_Negative = c == u'-';
            ++i;
        } else if (c == u'(' && !signSeen && !parenthesis && HasStyle(styles, NumberStyles::AllowParentheses)) {
            parenthesis = true;
            n.m_Negative = true;
            ++i;
        } else if (c == kCurrencySymbol && !currencySeen && HasStyle(styles, NumberStyles::AllowCurrencySymbol)) {
            currencySeen = true;
            ++i;
        } else {
            break;
        }
    }
    bool digitsSeen = false, pointSeen = false;
    const bool allowPoint = HasStyle(styles, NumberStyles::AllowDecimalPoint);
    const bool allowGroups = HasStyle(styles, NumberStyles::AllowThousands);
    for (; i < length; ++i) {
        char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            digitsSeen = true;
            if (pointSeen && n.m_FractionDigits < kExponentLimit)
                ++n.m_FractionDigits;
            // Leading zeros are never stored. "0.05" skips both zeros, lowers the scale to -1 and
            // keeps the digit 5: 0.5 × 10^-1.
            if (n.m_Count == 0 && c == u'0') {
                if (pointSeen)
                    --n.m_Scale;  // a leading zero after the point
                continue;
            }
            if (n.m_Count < ScannedNumber::kMaxDigits)
                n.m_Digits[n.m_Count++] = static_cast<char>(c);
            else if (c != u'0')
                n.m_DroppedNonZero = true;
            // Counts digits that are no longer stored too, since they still move the point.
            if (!pointSeen && n.m_Scale < kExponentLimit)
                ++n.m_Scale;
        } else if (c == u'.' && allowPoint && !pointSeen) {
            pointSeen = true;
        } else if (c == u',' && allowGroups && digitsSeen && !pointSeen) {
            // a group separator between integer digits
        } else {
            break;
        }
    }
    if (!digitsSeen)
        return false;
    if (i < length && (text[i] == u'e' || text[i] == u'E') && HasStyle(styles, NumberStyles::AllowExponent)) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < length && (text[j] == u'-' || text[j] == u'+')) {
            negativeExponent = text[j] == u'-';
            ++j;
        }
        // An "e" without digits behind it is not consumed; the trailing loop stops on it and the
        // text is rejected.
        if (j < length && text[j] >= u'0' && text[j] <= u'9') {
            int64_t exponent = 0;
            // The cap stops the accumulation, not the reading: further digits are still consumed,
            // and the exponent stays below 10^9.
            for (; j < length && text[j] >= u'0' && text[j] <= u'9'; ++j)
                if (exponent < kExponentLimit)
                    exponent = exponent * 10 + (text[j] - u'0');
            n.m_Exponent = negativeExponent ? -exponent : exponent;
            n.m_Scale += n.m_Exponent;
            i = j;
        }
    }
    while (i < length) {
        char16_t c = text[i];
        if (IsParseWhite(c) && HasStyle(styles, NumberStyles::AllowTrailingWhite)) {
            ++i;
        } else if ((c == u'-' || c == u'+') && !signSeen && !parenthesis && HasStyle(styles, NumberStyles::AllowTrailingSign)) {
            signSeen = true;
            n.m_Negative = c == u'-';
            ++i;
        } else if (c == u')' && parenthesis) {
            parenthesis = false;
            ++i;
        } else if (c == kCurrencySymbol && !currencySeen && HasStyle(styles, NumberStyles::AllowCurrencySymbol)) {
            currencySeen = true;
            ++i;
        } else {
            break;
        }
    }
    if (i != length || parenthesis)
        return false;
    // "1200" keeps the digits 12 with scale 4. After a dropped nonzero digit the zeros must stay,
    // because the sticky digit is appended right behind the stored ones and would otherwise land
    // too high.
    while (n.m_Count > 0 && n.m_Digits[n.m_Count - 1] == '0' && !n.m_DroppedNonZero)
        --n.m_Count;
    // Without this "0.00" would keep scale -2, and ParseIntegerText, which compares the count with
    // the scale, would see 0 > -2 and report an overflow.
    if (n.m_Count == 0)
        n.m_Scale = 0;
    n.m_Digits[n.m_Count] = 0;
    return true;
}

// Points and exponents pass if the styles allow them and the value is whole: "1.2e1" has digits 12
// and scale 2 and gives 12; "12.50" has digits 125 against scale 2 and overflows. `bits` stays 0
// on failure.
ParseStatus ParseIntegerText(std::u16string_view text, NumberStyles styles, int width, bool isSigned, uint64_t& bits)
{
    bits = 0;
    if (HasStyle(styles, NumberStyles::AllowHexSpecifier))
        return ParseHexText(text, styles, width, bits);
    ScannedNumber n;
    if (!ScanNumberText(text, styles, n))
        return ParseStatus::kFormat;
    // A nonzero fraction does not fit an integer.
    if (n.m_DroppedNonZero || n.m_Count > n.m_Scale)
        return ParseStatus::kOverflow;
    // The largest uint64_t has 20 digits. The bound also keeps the loop below short when the
    // exponent is huge.
    if (n.m_Scale > 20)
        return ParseStatus::kOverflow;
    uint64_t magnitude = 0;
    for (int64_t k = 0; k < n.m_Scale; ++k) {
        uint64_t digit = k < n.m_Count ? static_cast<uint64_t>(n.m_Digits[k] - '0') : 0;
        // Tested before multiplying, since a wrapped product could look small again.
        if (magnitude > (~uint64_t(0) - digit) / 10)
            return ParseStatus::kOverflow;
        magnitude = magnitude * 10 + digit;
    }
    const uint64_t mask = width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
    if (isSigned) {
        // The negative side reaches one further: at width 8 the limit is 128, so "-128" passes
        // with bits 0x80 and "128" overflows.
        uint64_t limit = uint64_t(1) << (width - 1);  // |min|
        if (n.m_Negative ? magnitude > limit : magnitude >= limit)
            return ParseStatus::kOverflow;
        bits = (n.m_Negative ? ~magnitude + 1 : magnitude) & mask;
    } else {
        if (n.m_Negative && magnitude != 0)
            return ParseStatus::kOverflow;
        if (magnitude > mask)
            return ParseStatus::kOverflow;
        bits = magnitude;
    }
    return ParseStatus::kOk;
}

ParseStatus ParseDoubleText(std::u16string_view text, NumberStyles styles, double& value)
{
    return ParseFloatingText(text, styles, value);
}

ParseStatus ParseSingleText(std::u16string_view text, NumberStyles styles, float& value)
{
    return ParseFloatingText(text, styles, value);
}

void CheckNumberStyles(NumberStyles styles, bool hexAllowed)
{
    int32_t s = static_cast<int32_t>(styles);
    if (s & ~static_cast<int32_t>(NumberStyles::Any | NumberStyles::AllowHexSpecifier))
        Throw<System::ArgumentException>(String::FromUtf8("An undefined NumberStyles value is being used."), String::FromUtf8("style"));
    if (HasStyle(styles, NumberStyles::AllowHexSpecifier)) {
        if (!hexAllowed)
            Throw<System::ArgumentException>(String::FromUtf8("The number style AllowHexSpecifier is not supported on floating point data types."),
                                             String::FromUtf8("style"));
        // HexNumber holds the two blank flags and the hexadecimal one, so AllowHexSpecifier with
        // AllowLeadingSign (512 + 4) is refused.
        if (s & ~static_cast<int32_t>(NumberStyles::HexNumber))
            Throw<System::ArgumentException>(String::FromUtf8("With the AllowHexSpecifier bit set in the enum bit field, the only other valid bits that can be combined into the enum value must be a subset of those in HexNumber."),
                                             String::FromUtf8("style"));
    }
}

// Meant for failures only: whatever is not kOverflow, kOk included, ends as a FormatException.
void ThrowParseFailure(ParseStatus status, const char* typeName)
{
    if (status == ParseStatus::kOverflow) {
        std::string text = std::string("Value was either too large or too small for ") +
                           ((typeName[0] == 'I' || typeName[0] == 'U') ? "an " : "a ") + typeName + ".";
        Throw<System::OverflowException>(String::FromUtf8(text.c_str()));
    }
    Throw<System::FormatException>(String::FromUtf8("Input string was not in a correct format."));
}

std::u16string_view RequireText(String text, const char* parameter)
{
    if (!text)
        Throw(CreateArgumentNullException(parameter));
    return text.View();
}

}  // namespace mr
