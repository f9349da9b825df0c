// Character properties of UTF-16 units and code points from the Unicode 15.0 tables
// (UnicodeTables.inc, written by Tools/UnicodeTableWriter): general categories, the tests of
// System.Char and the invariant simple case mappings. Read-only tables: any thread.
#pragma once

#include "Platform/ManagedRuntime/ManagedString.h"

namespace System::Globalization {
// The general categories, numbered as the managed enum is.
enum class UnicodeCategory : int32_t {
    UppercaseLetter = 0,
    LowercaseLetter = 1,
    TitlecaseLetter = 2,
    ModifierLetter = 3,
    OtherLetter = 4,
    NonSpacingMark = 5,
    SpacingCombiningMark = 6,
    EnclosingMark = 7,
    DecimalDigitNumber = 8,
    LetterNumber = 9,
    OtherNumber = 10,
    SpaceSeparator = 11,
    LineSeparator = 12,
    ParagraphSeparator = 13,
    Control = 14,
    Format = 15,
    Surrogate = 16,
    PrivateUse = 17,
    ConnectorPunctuation = 18,
    DashPunctuation = 19,
    OpenPunctuation = 20,
    ClosePunctuation = 21,
    InitialQuotePunctuation = 22,
    FinalQuotePunctuation = 23,
    OtherPunctuation = 24,
    MathSymbol = 25,
    CurrencySymbol = 26,
    ModifierSymbol = 27,
    OtherSymbol = 28,
    OtherNotAssigned = 29,
};
}  // namespace System::Globalization

namespace mr {

// Category of a code point (0 … 0x10FFFF; anything above is unassigned).
System::Globalization::UnicodeCategory CodePointCategory(uint32_t codePoint);
// Simple (one-to-one) invariant case mappings of a code point; unmapped points map to themselves.
uint32_t CodePointToUpper(uint32_t codePoint);
uint32_t CodePointToLower(uint32_t codePoint);
// White space: Zs, Zl, Zp, U+0009–U+000D, U+0085.
bool IsWhiteSpaceUnit(char16_t c);
// Value of an ASCII hexadecimal digit (either case), or -1 for any other unit.
inline int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

}  // namespace mr

namespace System {

// The static members of System.Char, over UTF-16 units (a surrogate is its own category).
struct Char {
    static constexpr char16_t MaxValue = 0xFFFF;
    static constexpr char16_t MinValue = 0;
    static Globalization::UnicodeCategory GetUnicodeCategory(char16_t c) { return mr::CodePointCategory(c); }
    static bool IsLetter(char16_t c);
    static bool IsDigit(char16_t c);  // Nd
    static bool IsLetterOrDigit(char16_t c);
    static bool IsUpper(char16_t c);
    static bool IsLower(char16_t c);
    static bool IsNumber(char16_t c);      // Nd, Nl, No
    static bool IsPunctuation(char16_t c);  // Pc Pd Ps Pe Pi Pf Po
    static bool IsSymbol(char16_t c);       // Sm Sc Sk So
    static bool IsSeparator(char16_t c);    // Zs Zl Zp
    static bool IsControl(char16_t c);
    static bool IsWhiteSpace(char16_t c) { return mr::IsWhiteSpaceUnit(c); }
    static bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
    static bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
    static bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
    static bool IsSurrogatePair(char16_t high, char16_t low) { return IsHighSurrogate(high) && IsLowSurrogate(low); }
    // The unit's invariant simple mapping; surrogates map to themselves.
    static char16_t ToUpper(char16_t c) { return static_cast<char16_t>(IsSurrogate(c) ? c : mr::CodePointToUpper(c)); }
    static char16_t ToLower(char16_t c) { return static_cast<char16_t>(IsSurrogate(c) ? c : mr::CodePointToLower(c)); }
    static char16_t ToUpperInvariant(char16_t c) { return ToUpper(c); }
    static char16_t ToLowerInvariant(char16_t c) { return ToLower(c); }
    // The members over a string's unit at index (ArgumentNullException, ArgumentOutOfRangeException).
    static bool IsLetter(mr::String s, int32_t index);
    static bool IsDigit(mr::String s, int32_t index);
    static bool IsWhiteSpace(mr::String s, int32_t index);
    static bool IsSurrogate(mr::String s, int32_t index);
    static Globalization::UnicodeCategory GetUnicodeCategory(mr::String s, int32_t index);
    static mr::String ToString(char16_t c);
    static char16_t Parse(mr::String s);  // exactly one unit, else FormatException
    static bool TryParse(mr::String s, char16_t& result);
    static int32_t CompareTo(char16_t value, char16_t other) { return static_cast<int32_t>(value) - static_cast<int32_t>(other); }
    static bool Equals(char16_t value, char16_t other) { return value == other; }
    static int32_t GetHashCode(char16_t value) { return static_cast<int32_t>(value) | (static_cast<int32_t>(value) << 16); }
};

}  // namespace System
