/*
 * Classifies characters and maps their case from two-stage Unicode tables, and exposes the results
 * as the managed System.Char. The CodePoint functions in mr accept full 32-bit code points, while
 * the Char methods see one UTF-16 unit, so each half of a surrogate pair is judged alone. Most
 * predicates reduce to a category or a contiguous range of categories, with shortcuts for ASCII in
 * some of them. The overloads taking a string and an index validate both and then forward to the
 * single-character form.
 */
#include "Platform/ManagedRuntime/Corlib/CharInfo.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreInterfaces.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace mr {

namespace {
#include "Platform/ManagedRuntime/Corlib/UnicodeTables.inc"

using System::Globalization::UnicodeCategory;

// Two-stage lookup: the high bits pick a block number, the low byte picks the entry inside that
// block. For 0x416 it reads stage 1 at 4, then stage 2 at block * 256 + 0x16. There is no range
// check, so callers must reject values from 0x110000 up first.
uint16_t CaseIndexOf(uint32_t codePoint)
{
    return kUnicodeCaseStage2[kUnicodeCaseStage1[codePoint >> 8] * 256u + (codePoint & 0xFF)];
}

// Both ends are inclusive, and the test relies on the enum keeping related categories next to each
// other. DecimalDigitNumber to OtherNumber is 8 to 10, for example, so LetterNumber (9) is covered
// as well. Reordering the enum would silently change several predicates.
bool CharCategoryIn(char16_t c, UnicodeCategory first, UnicodeCategory last)
{
    auto k = static_cast<int32_t>(CodePointCategory(c));
    return k >= static_cast<int32_t>(first) && k <= static_cast<int32_t>(last);
}

void CharInfoCheckIndex(String s, int32_t index)
{
    // Null is ruled out before the length is read. For a string of length 3 the valid indexes are
    // 0 to 2; the length itself is rejected.
    if (!s)
        Throw(CreateArgumentNullException("s"));
    if (index < 0 || index >= s.get_Length())
        Throw<System::ArgumentOutOfRangeException>(String::FromUtf8("index"));
}

}  // namespace

UnicodeCategory CodePointCategory(uint32_t codePoint)
{
    // Keeps the stage 1 index within 0x10FF, the block of the last code point 0x10FFFF; anything
    // higher counts as unassigned.
    if (codePoint >= 0x110000)
        return UnicodeCategory::OtherNotAssigned;
    return static_cast<UnicodeCategory>(kUnicodeCategoryStage2[kUnicodeCategoryStage1[codePoint >> 8] * 256u + (codePoint & 0xFF)]);
}

uint32_t CodePointToUpper(uint32_t codePoint)
{
    if (codePoint >= 0x110000)
        return codePoint;
    if (codePoint < 0x80)
        return codePoint >= u'a' && codePoint <= u'z' ? codePoint - 32 : codePoint;
    // Deltas are stored in pairs, upper at the even position and lower at the odd one. The
    // addition is signed because a mapping can go down as well as up; a delta of -32 takes 0x436
    // to 0x416.
    return static_cast<uint32_t>(static_cast<int32_t>(codePoint) + kUnicodeCaseDeltas[2 * CaseIndexOf(codePoint)]);
}

uint32_t CodePointToLower(uint32_t codePoint)
{
    if (codePoint >= 0x110000)
        return codePoint;
    if (codePoint < 0x80)
        return codePoint >= u'A' && codePoint <= u'Z' ? codePoint + 32 : codePoint;
    return static_cast<uint32_t>(static_cast<int32_t>(codePoint) + kUnicodeCaseDeltas[2 * CaseIndexOf(codePoint) + 1]);
}

bool IsWhiteSpaceUnit(char16_t c)
{
    // Tab to carriage return (0x09 to 0x0D) and 0x85 have the category Control, so the separator
    // test below would miss them. They are listed by hand here, and above 0xFF the category alone
    // decides.
    if (c <= 0xFF)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0;
    return CharCategoryIn(c, UnicodeCategory::SpaceSeparator, UnicodeCategory::ParagraphSeparator);
}

}  // namespace mr

namespace System {

using Globalization::UnicodeCategory;

bool Char::IsLetter(char16_t c)
{
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61. The neighbours stay
    // out, as '@' becomes 0x60 and '[' becomes 0x7B, just outside 'a' to 'z'.
    if (c < 0x80)
        return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
    return mr::CharCategoryIn(c, UnicodeCategory::UppercaseLetter, UnicodeCategory::OtherLetter);
}

bool Char::IsDigit(char16_t c)
{
    if (c < 0x80)
        return c >= u'0' && c <= u'9';
    // Decimal digits of other scripts count too, so a true result does not mean that c - '0' is a
    // digit value.
    return GetUnicodeCategory(c) == UnicodeCategory::DecimalDigitNumber;
}

bool Char::IsLetterOrDigit(char16_t c)
{
    return IsLetter(c) || IsDigit(c);
}

bool Char::IsUpper(char16_t c)
{
    return GetUnicodeCategory(c) == UnicodeCategory::UppercaseLetter;
}

bool Char::IsLower(char16_t c)
{
    return GetUnicodeCategory(c) == UnicodeCategory::LowercaseLetter;
}

// Wider than IsDigit: letter-like numbers such as Roman numeral characters and other numbers such
// as fractions also pass.
bool Char::IsNumber(char16_t c)
{
    return mr::CharCategoryIn(c, UnicodeCategory::DecimalDigitNumber, UnicodeCategory::OtherNumber);
}

bool Char::IsPunctuation(char16_t c)
{
    return mr::CharCategoryIn(c, UnicodeCategory::ConnectorPunctuation, UnicodeCategory::OtherPunctuation);
}

bool Char::IsSymbol(char16_t c)
{
    return mr::CharCategoryIn(c, UnicodeCategory::MathSymbol, UnicodeCategory::OtherSymbol);
}

// Narrower than IsWhiteSpaceUnit: a tab is a Control character and therefore no separator.
bool Char::IsSeparator(char16_t c)
{
    return mr::CharCategoryIn(c, UnicodeCategory::SpaceSeparator, UnicodeCategory::ParagraphSeparator);
}

bool Char::IsControl(char16_t c)
{
    return GetUnicodeCategory(c) == UnicodeCategory::Control;
}

bool Char::IsLetter(mr::String s, int32_t index)
{
    mr::CharInfoCheckIndex(s, index);
    return IsLetter(s.View()[static_cast<size_t>(index)]);
}

bool Char::IsDigit(mr::String s, int32_t index)
{
    mr::CharInfoCheckIndex(s, index);
    return IsDigit(s.View()[static_cast<size_t>(index)]);
}

bool Char::IsWhiteSpace(mr::String s, int32_t index)
{
    mr::CharInfoCheckIndex(s, index);
    return IsWhiteSpace(s.View()[static_cast<size_t>(index)]);
}

bool Char::IsSurrogate(mr::String s, int32_t index)
{
    mr::CharInfoCheckIndex(s, index);
    return IsSurrogate(s.View()[static_cast<size_t>(index)]);
}

Globalization::UnicodeCategory Char::GetUnicodeCategory(mr::String s, int32_t index)
{
    mr::CharInfoCheckIndex(s, index);
    return GetUnicodeCategory(s.View()[static_cast<size_t>(index)]);
}

mr::String Char::ToString(char16_t c)
{
    return mr::String::FromUtf16(&c, 1);
}

bool Char::TryParse(mr::String s, char16_t& result)
{
    // Cleared first, so a failed parse leaves 0 in the result. The length counts UTF-16 units,
    // which means a character stored as a surrogate pair has length 2 and is refused.
    result = 0;
    if (!s || s.get_Length() != 1)
        return false;
    result = s.View()[0];
    return true;
}

char16_t Char::Parse(mr::String s)
{
    // TryParse returns false for null and for a wrong length alike, so null is singled out here to
    // raise its own exception type.
    if (!s)
        mr::Throw(mr::CreateArgumentNullException("s"));
    char16_t result;
    if (!TryParse(s, result))
        mr::Throw<FormatException>(mr::String::FromUtf8("String must be exactly one character long."));
    return result;
}

}  // namespace System

// The record described is that of the C++ type char16_t, which stands for System.Char in
// signatures; System::Char only supplies the functions. The casts pick the single-character
// overload where a name has several.
MR_DESCRIBE_VALUE(char16_t, c)
{
    using C = System::Char;
    c.Name(mr::kCorlibImageName, "System", "Char").Serializable();
    c.ImplementsMetadataOnly<System::IComparable>();
    c.ImplementsMetadataOnly<System::IComparableOf<char16_t>>();
    c.ImplementsMetadataOnly<System::IEquatable<char16_t>>();
    c.ValueMethod<static_cast<mr::String (*)(char16_t)>(&C::ToString)>("ToString", mr::Public);
    c.ValueMethod<&C::GetHashCode>("GetHashCode", mr::Public);
    c.Method<static_cast<bool (*)(char16_t)>(&C::IsLetter)>("IsLetter", mr::Public);
    c.Method<static_cast<bool (*)(char16_t)>(&C::IsDigit)>("IsDigit", mr::Public);
    c.Method<&C::IsLetterOrDigit>("IsLetterOrDigit", mr::Public);
    c.Method<&C::IsUpper>("IsUpper", mr::Public);
    c.Method<&C::IsLower>("IsLower", mr::Public);
    c.Method<&C::IsPunctuation>("IsPunctuation", mr::Public);
    c.Method<&C::IsControl>("IsControl", mr::Public);
    c.Method<static_cast<bool (*)(char16_t)>(&C::IsWhiteSpace)>("IsWhiteSpace", mr::Public);
    c.Method<static_cast<bool (*)(char16_t)>(&C::IsSurrogate)>("IsSurrogate", mr::Public);
    c.Method<&C::ToUpper>("ToUpper", mr::Public);
    c.Method<&C::ToLower>("ToLower", mr::Public);
    c.Method<&C::Parse>("Parse", mr::Public);
    c.Method<&C::TryParse>("TryParse", mr::Public);
}

MR_DESCRIBE_ENUM(System::Globalization::UnicodeCategory, c)
{
    c.Name(mr::kCorlibImageName, "System.Globalization", "UnicodeCategory").Serializable();
    // The position in this array is the enum value: index 8 registers DecimalDigitNumber as 8. The
    // order must follow the enum, and the loop bound must equal the number of names.
    static const char* const kNames[] = {"UppercaseLetter", "LowercaseLetter", "TitlecaseLetter", "ModifierLetter", "OtherLetter",
                                         "NonSpacingMark", "SpacingCombiningMark", "EnclosingMark", "DecimalDigitNumber", "LetterNumber",
                                         "OtherNumber", "SpaceSeparator", "LineSeparator", "ParagraphSeparator", "Control", "Format",
                                         "Surrogate", "PrivateUse", "ConnectorPunctuation", "DashPunctuation", "OpenPunctuation",
                                         "ClosePunctuation", "InitialQuotePunctuation", "FinalQuotePunctuation", "OtherPunctuation",
                                         "MathSymbol", "CurrencySymbol", "ModifierSymbol", "OtherSymbol", "OtherNotAssigned"};
    for (int32_t i = 0; i < 30; ++i)
        c.Value(kNames[i], static_cast<System::Globalization::UnicodeCategory>(i));
}
