/*
 * Turns saved values into the text a record holds and back, with one From/To pair per value type
 * and a second, word-shaped form for truth values. Integers and reals go through std::to_chars and
 * std::from_chars, so the text doesn't depend on the locale. Reading first narrows the text to
 * trimmed ASCII, then demands that the whole remainder parses; decimals instead follow Decimal's
 * own parser. No state is kept between calls.
 */
#include "Game/Save/SaveValueText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq::SaveValueText
{
namespace
{
// Being noreturn, it can end a branch or a whole function, as in ToBool, without a return value. A
// null text is quoted as empty.
[[noreturn]] void ThrowSaveValueFormat(mr::String text, const char16_t* type)
{
    mr::Throw<System::FormatException>(mr::String::Concat(mr::String::Concat(u"The saved text \""_ms, text ? text : mr::String::Empty()),
        mr::String::Concat(u"\" is not a valid "_ms, mr::String::FromUtf16(type, std::char_traits<char16_t>::length(type)))));
}

mr::String FromChars(const char* begin, const char* end)
{
    return mr::String::FromUtf8(begin, static_cast<size_t>(end - begin));
}

// The text as ASCII, without surrounding blanks; false when it holds anything else.
bool SaveAscii(mr::String text, std::string& out)
{
    out.clear();
    for (char16_t c : text.View())
    {
        // Must come before the narrowing cast: U+0131 cut to eight bits would be 0x31, the digit
        // '1'.
        if (c > 0x7F)
            return false;
        out.push_back(static_cast<char>(c));
    }
    const size_t first = out.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
    {
        out.clear();
        return true;
    }
    out = out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
    return true;
}

// Integers beyond their range raise OverflowException; reals beyond theirs read as infinities.
template <class T>
T ParseSaveNumber(mr::String text, const char16_t* type)
{
    std::string digits;
    if (!SaveAscii(text, digits) || digits.empty())
        ThrowSaveValueFormat(text, type);
    const char* begin = digits.data();
    // std::from_chars rejects a leading plus, so "+5" is read from the '5'.
    if (*begin == '+')
        ++begin;
    T value{};
    const auto result = std::from_chars(begin, digits.data() + digits.size(), value);
    // Tested before the general failure below, so "3000000000" as a 32-bit integer raises
    // OverflowException, not FormatException.
    if (result.ec == std::errc::result_out_of_range)
    {
        if constexpr (std::is_floating_point_v<T>)
            return digits[0] == '-' ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        else
            mr::Throw<System::OverflowException>(mr::String::Concat(mr::String::Concat(u"The saved text "_ms, text), u" is out of range"_ms));
    }
    // Parsing stops at the first character that doesn't fit, so the end pointer is compared too:
    // "12abc" yields 12 but is refused.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        ThrowSaveValueFormat(text, type);
    return value;
}
} // namespace

mr::String FromBool(bool value)
{
    return value ? u"1"_ms : u"0"_ms;
}

mr::String FromBoolWord(bool value)
{
    return value ? u"True"_ms : u"False"_ms;
}

mr::String FromInt(int64_t value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return FromChars(buffer, result.ptr);
}

mr::String FromUInt(uint32_t value)
{
    // Widening to 64 bits keeps 4294967295 positive.
    return FromInt(static_cast<int64_t>(value));
}

mr::String FromFloat(float value)
{
    // Gives every NaN, whatever its sign or payload, the one spelling that ToFloat looks for.
    if (std::isnan(value))
        return u"NaN"_ms;
    char buffer[64];
    // Without a precision, this writes the shortest text that reads back to the same float: 0.1f
    // becomes "0.1", whereas widened to double it would be "0.10000000149011612".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return FromChars(buffer, result.ptr);
}

mr::String FromDouble(double value)
{
    if (std::isnan(value))
        return u"NaN"_ms;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return FromChars(buffer, result.ptr);
}

mr::String FromDecimal(System::Decimal value)
{
    return System::Decimal::ToString(value);
}

mr::String FromDateTime(System::DateTime value)
{
    // The binary form carries the date's kind along with its ticks, and can be negative for local
    // times, hence the signed path.
    return FromInt(System::DateTime::ToBinary(value));
}

// Whole numbers are tried first and only 1 is true, so "2" and "-1" are false. Then "true" and
// "false" match in any case, which covers FromBoolWord. Null, blank or other text, such as "1.0",
// raises FormatException.
bool ToBool(mr::String text)
{
    std::string word;
    if (!text || !SaveAscii(text, word))
        ThrowSaveValueFormat(text, u"truth value");
    int64_t number = 0;
    const char* begin = word.data();
    const char* end = word.data() + word.size();
    if (!word.empty())
    {
        const auto result = std::from_chars(begin + (*begin == '+' ? 1 : 0), end, number);
        if (result.ec == std::errc() && result.ptr == end)
            return number == 1;
        if (result.ec == std::errc::result_out_of_range)
            return false;
    }
    // Only the saved word is lowercased, so expected must be given in lower case.
    auto same = [&word](const char* expected) {
        const std::string_view e(expected);
        if (word.size() != e.size())
            return false;
        for (size_t i = 0; i < e.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(word[i])) != e[i])
                return false;
        return true;
    };
    if (same("true"))
        return true;
    if (same("false"))
        return false;
    ThrowSaveValueFormat(text, u"truth value");
}

int32_t ToInt(mr::String text)
{
    return ParseSaveNumber<int32_t>(text, u"32-bit integer");
}

uint32_t ToUInt(mr::String text)
{
    // A minus sign isn't accepted for unsigned types: "-1" raises FormatException, not
    // OverflowException.
    return ParseSaveNumber<uint32_t>(text, u"32-bit unsigned integer");
}

int64_t ToLong(mr::String text)
{
    return ParseSaveNumber<int64_t>(text, u"64-bit integer");
}

float ToFloat(mr::String text)
{
    std::string word;
    if (text && SaveAscii(text, word) && word == "NaN")
        return std::numeric_limits<float>::quiet_NaN();
    return ParseSaveNumber<float>(text, u"32-bit float");
}

double ToDouble(mr::String text)
{
    std::string word;
    if (text && SaveAscii(text, word) && word == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    return ParseSaveNumber<double>(text, u"64-bit float");
}

System::Decimal ToDecimal(mr::String text)
{
    return System::Decimal::Parse(text ? text : mr::String::Empty());
}

System::DateTime ToDateTime(mr::String text)
{
    return System::DateTime::FromBinary(ToLong(text));
}
} // namespace Brelloq::SaveValueText
