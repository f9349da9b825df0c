// Invariant number texts: the standard formats ("D", "X", "N", "F", "G", "E", "R") and the custom
// ones ("0", "#", ".", ",", "%", quoted literals) of integers, floats, doubles and decimals.
// Texts are appended to a UTF-16 buffer; a bad format throws FormatException. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace System {
struct Decimal;
}

namespace mr {

// A number as decimal digits: value = 0.d1 d2 ... dn × 10^scale. Zero has no digits.
struct NumberDigits {
    static constexpr int kCapacity = 40;
    char m_Digits[kCapacity + 1] = {};
    int m_Count = 0;
    int m_Scale = 0;
    bool m_Negative = false;
    // Decimals keep trailing zeros in their general form ("1.50").
    bool m_KeepTrailingZeros = false;
};

// An integer of a managed width: its two's-complement bits, width and signedness.
struct IntegerValue {
    uint64_t m_Bits;
    uint8_t m_Width;  // 8, 16, 32 or 64
    bool m_Signed;
    bool IsNegative() const { return m_Signed && (m_Bits >> (m_Width - 1)) & 1; }
    uint64_t Magnitude() const;
};

template <class I> IntegerValue MakeIntegerValue(I value)
{
    return {static_cast<uint64_t>(value) & (sizeof(I) == 8 ? ~uint64_t(0) : ((uint64_t(1) << (8 * sizeof(I))) - 1)),
            static_cast<uint8_t>(8 * sizeof(I)), std::is_signed_v<I>};
}

void AppendInteger(std::u16string& out, IntegerValue value, std::u16string_view format);
void AppendDouble(std::u16string& out, double value, std::u16string_view format);
void AppendSingle(std::u16string& out, float value, std::u16string_view format);
void AppendDecimal(std::u16string& out, const System::Decimal& value, std::u16string_view format);

// The number formatter over prepared digits; kind selects which specifiers are allowed and the
// default precisions. Used by the functions above and by Decimal.
enum class NumberKind : uint8_t { kInteger, kSingle, kDouble, kDecimal };
void AppendNumber(std::u16string& out, NumberDigits& digits, NumberKind kind, std::u16string_view format);

[[noreturn]] void ThrowBadFormatSpecifier();

}  // namespace mr
