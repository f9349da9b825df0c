// Invariant number parsing under System.Globalization.NumberStyles: blanks, signs, parentheses,
// "," groups, "." point, exponents, hexadecimal digits, "NaN" and "Infinity". Results are a
// status (never an exception) so that Parse and TryParse share them. Any thread.
#pragma once

#include "Platform/ManagedRuntime/ManagedString.h"

#include <string_view>

namespace System {
struct Decimal;
namespace Globalization {
enum class NumberStyles : int32_t {
    None = 0,
    AllowLeadingWhite = 1,
    AllowTrailingWhite = 2,
    AllowLeadingSign = 4,
    AllowTrailingSign = 8,
    AllowParentheses = 16,
    AllowDecimalPoint = 32,
    AllowThousands = 64,
    AllowExponent = 128,
    AllowCurrencySymbol = 256,
    AllowHexSpecifier = 512,
    Integer = 7,
    HexNumber = 515,
    Number = 111,
    Float = 167,
    Currency = 383,
    Any = 511,
};
constexpr NumberStyles operator|(NumberStyles a, NumberStyles b)
{
    return static_cast<NumberStyles>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr bool HasStyle(NumberStyles styles, NumberStyles flag)
{
    return (static_cast<int32_t>(styles) & static_cast<int32_t>(flag)) != 0;
}
}  // namespace Globalization
}  // namespace System

namespace mr {

enum class ParseStatus : uint8_t { kOk, kFormat, kOverflow };

// An integer of the given width and signedness; `bits` is its two's-complement pattern.
ParseStatus ParseIntegerText(std::u16string_view text, System::Globalization::NumberStyles styles, int width, bool isSigned,
                             uint64_t& bits);
ParseStatus ParseDoubleText(std::u16string_view text, System::Globalization::NumberStyles styles, double& value);
// Correctly rounded to float; a magnitude beyond float's range is an overflow.
ParseStatus ParseSingleText(std::u16string_view text, System::Globalization::NumberStyles styles, float& value);
ParseStatus ParseDecimalText(std::u16string_view text, System::Globalization::NumberStyles styles, System::Decimal& value);

// ArgumentException for style bits outside NumberStyles, or hexadecimal mixed with other rules
// (or asked of a type that has no hexadecimal form).
void CheckNumberStyles(System::Globalization::NumberStyles styles, bool hexAllowed);
// Throws the exception of a failed parse: FormatException, or OverflowException naming the type.
[[noreturn]] void ThrowParseFailure(ParseStatus status, const char* typeName);
// The text of a string argument, or ArgumentNullException named `parameter` for null.
std::u16string_view RequireText(String text, const char* parameter);

// The scanned form of a decimal number text: value = 0.d1 d2 ... × 10^scale.
struct ScannedNumber {
    static constexpr int kMaxDigits = 800;  // enough for correctly rounded doubles; the rest is a sticky bit
    char m_Digits[kMaxDigits + 2];
    int m_Count = 0;
    int64_t m_Scale = 0;
    bool m_Negative = false;
    bool m_DroppedNonZero = false;   // nonzero digits beyond kMaxDigits
    int64_t m_FractionDigits = 0;    // digits written after the point, zeros included
    int64_t m_Exponent = 0;          // the written exponent
};
// Scans a decimal (not hexadecimal) number text under the styles; false when malformed.
bool ScanNumberText(std::u16string_view text, System::Globalization::NumberStyles styles, ScannedNumber& number);

}  // namespace mr
