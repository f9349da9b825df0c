/*
 * Formats, parses, looks up and boxes enum values, working from the list of named values in the
 * enum's class record. Inside, a value of any width travels as an int64_t: ReadEnumValue widens it
 * from storage, StoreEnumValue cuts it back to the enum's width, and EnumBits masks it so that two
 * values can be compared. The public Enum methods first turn the Type into a class record with
 * EnumClassOf, which throws for anything but an enum. They then combine NumberOfBox,
 * ParseEnumText, AppendEnumText and BoxEnum.
 */
#include "Platform/ManagedRuntime/Corlib/EnumHelpers.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Platform/ManagedRuntime/Corlib/NumberFormatting.h"
#include "Platform/ManagedRuntime/Corlib/NumberParsing.h"

#include <algorithm>
#include <cstring>

// An enum that carries this attribute has its "G" text written as a list of member names by
// AppendEnumText.
MR_DESCRIBE(System::FlagsAttribute, c)
{
    c.Name(mr::kCorlibImageName, "System", "FlagsAttribute").Serializable();
    MR_CTOR(c, ctor);
}

namespace mr {

namespace {

// A class that is not an enum is returned as it is, so the helpers below also work on a plain
// boxed integer.
const ManagedClass* EnumBaseOf(const ManagedClass* k)
{
    return k->m_IsEnum && k->m_EnumBase ? k->m_EnumBase : k;
}

// Decides whether a value is printed and parsed with a sign.
bool EnumIsUnsigned(const ManagedClass* k)
{
    uint8_t code = EnumBaseOf(k)->m_TypeCode;
    return code == kTypeByte || code == kTypeUInt16 || code == kTypeUInt32 || code == kTypeUInt64 || code == kTypeChar || code == kTypeBoolean;
}

// The value stored in the enum's width (two's complement, little-endian).
void StoreEnumValue(const ManagedClass* k, int64_t value, void* out)
{
    // Only the low bytes are kept, without a range check: 300 stored in a one-byte enum becomes
    // 44.
    std::memcpy(out, &value, k->m_ValueSize <= 8 ? k->m_ValueSize : 8);
}

// Values of the enum's width compare as their unsigned bit patterns in flags tests.
uint64_t EnumBits(const ManagedClass* k, int64_t value)
{
    // Eight-byte values skip the mask because a shift by 64 is undefined. In a one-byte enum both
    // -1 and 255 give 0xFF, so they compare equal whether or not the value was sign-extended.
    uint32_t size = EnumBaseOf(k)->m_ValueSize;
    return size >= 8 ? static_cast<uint64_t>(value) : static_cast<uint64_t>(value) & ((uint64_t(1) << (8 * size)) - 1);
}

void AppendEnumNumber(std::u16string& out, const ManagedClass* k, int64_t value)
{
    // An unsigned 64-bit value above the signed range is held as a negative int64_t; going through
    // EnumBits prints -1 as 18446744073709551615 there.
    if (EnumIsUnsigned(k))
        AppendInteger(out, MakeIntegerValue(EnumBits(k, value)), {});
    else
        AppendInteger(out, MakeIntegerValue(value), {});
}

// When several members share a value, the first in the record's list wins. The result points into
// the class record; null means that no member has the value.
const EnumValue* FindEnumMember(const ManagedClass* k, int64_t value)
{
    for (const EnumValue& v : k->m_EnumValues)
        if (EnumBits(k, v.m_Value) == EnumBits(k, value))
            return &v;
    return nullptr;
}

void AppendUtf8Name(std::u16string& out, const std::string& name)
{
    // The cast through unsigned char keeps a byte from being sign-extended into a wrong UTF-16
    // unit.
    for (char c : name)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));  // member names are ASCII
}

// Splits the value into member names, largest first, and falls back to the number when the members
// can't cover every bit.
void AppendFlagsText(std::u16string& out, const ManagedClass* k, int64_t value)
{
    uint64_t bits = EnumBits(k, value);
    // Zero has no bits to split, so it is settled here: the name of a zero member, or "0".
    if (bits == 0) {
        if (const EnumValue* zero = FindEnumMember(k, 0))
            AppendUtf8Name(out, zero->m_Name);
        else
            out.push_back(u'0');
        return;
    }
    std::vector<const EnumValue*> members;
    // Zero members are left out because the mask test below would accept them for any value.
    for (const EnumValue& v : k->m_EnumValues)
        if (EnumBits(k, v.m_Value) != 0)
            members.push_back(&v);
    // Descending order lets a combined member win over its parts: with Read=1, Write=2 and Both=3,
    // the value 3 is written as "Both". The stable sort keeps the listed order among equal values,
    // and the first one clears the bits, so its duplicates are passed over.
    std::stable_sort(members.begin(), members.end(),
                     [&](const EnumValue* a, const EnumValue* b) { return EnumBits(k, a->m_Value) > EnumBits(k, b->m_Value); });
    std::vector<const EnumValue*> used;
    uint64_t left = bits;
    for (const EnumValue* v : members) {
        uint64_t m = EnumBits(k, v->m_Value);
        if ((left & m) == m) {
            left &= ~m;
            used.push_back(v);
        }
    }
    // One uncovered bit discards all the names found: with members 1 and 2, the value 5 is written
    // as "5", not as a name plus a remainder.
    if (left != 0) {
        AppendEnumNumber(out, k, value);
        return;
    }
    // The names were gathered from the largest down, so walking backwards writes them in ascending
    // order. The separator is left out after the last one, at index 0.
    for (size_t i = used.size(); i-- > 0;) {
        AppendUtf8Name(out, used[i]->m_Name);
        if (i)
            out += u", ";
    }
}

ManagedClass* EnumClassOf(Ref<System::Type> type)
{
    if (!type)
        Throw(CreateArgumentNullException("enumType"));
    ManagedClass* k = type->GetClassRecord();
    if (!k || !k->m_IsEnum)
        Throw<System::ArgumentException>(String::FromUtf8("Type provided must be an Enum."), String::FromUtf8("enumType"));
    return k;
}

// Compares unit by unit, with no culture rules; ignoreCase folds both sides to upper case.
bool EnumSameName(std::u16string_view text, const std::string& name, bool ignoreCase)
{
    if (text.size() != name.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t a = text[i], b = static_cast<unsigned char>(name[i]);
        if (ignoreCase ? System::Char::ToUpper(a) != System::Char::ToUpper(b) : a != b)
            return false;
    }
    return true;
}

std::u16string_view EnumTrimBlanks(std::u16string_view v)
{
    while (!v.empty() && IsWhiteSpaceUnit(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && IsWhiteSpaceUnit(v.back()))
        v.remove_suffix(1);
    return v;
}

enum class EnumParseStatus { kOk, kEmpty, kUnknown, kOverflow };

// Accepts a number or a comma-separated list of member names. On failure value stays 0; bad is set
// only for kUnknown and is a view into the caller's text, which must stay alive while it is used.
EnumParseStatus ParseEnumText(const ManagedClass* k, std::u16string_view text, bool ignoreCase, int64_t& value, std::u16string_view& bad)
{
    value = 0;
    text = EnumTrimBlanks(text);
    if (text.empty())
        return EnumParseStatus::kEmpty;
    char16_t first = text[0];
    // Text that starts like a number but isn't one, such as "1, 2", falls through to the name
    // search; only an overflow ends the parse here.
    if ((first >= u'0' && first <= u'9') || first == u'-' || first == u'+') {
        uint64_t bits = 0;
        const bool isUnsigned = EnumIsUnsigned(k);
        int width = static_cast<int>(8 * EnumBaseOf(k)->m_ValueSize);
        // The enum's own width and sign set the limits, so "300" overflows in an unsigned one-byte
        // enum.
        ParseStatus status = ParseIntegerText(text, System::Globalization::NumberStyles::AllowLeadingSign, width > 64 ? 64 : width, !isUnsigned, bits);
        if (status == ParseStatus::kOk) {
            // sign-extend signed values of narrow widths
            if (!isUnsigned && width < 64 && (bits >> (width - 1)) & 1)
                bits |= ~uint64_t(0) << width;
            // Example for a signed one-byte enum: the pattern 0xFF has bit 7 set, the upper 56
            // bits are filled, and the value becomes -1.
            value = static_cast<int64_t>(bits);
            return EnumParseStatus::kOk;
        }
        if (status == ParseStatus::kOverflow)
            return EnumParseStatus::kOverflow;
    }
    uint64_t result = 0;
    size_t start = 0;
    // The <= gives a trailing comma one more round with an empty part, which fails as an unknown
    // name; with < the text "Read," would pass.
    while (start <= text.size()) {
        size_t comma = text.find(u',', start);
        size_t end = comma == std::u16string_view::npos ? text.size() : comma;
        std::u16string_view part = EnumTrimBlanks(text.substr(start, end - start));
        const EnumValue* match = nullptr;
        for (const EnumValue& v : k->m_EnumValues)
            if (EnumSameName(part, v.m_Name, ignoreCase)) {
                match = &v;
                break;
            }
        if (!match) {
            bad = part;
            return EnumParseStatus::kUnknown;
        }
        // Names are combined for any enum, with or without the flags attribute: "Read, Write" with
        // values 1 and 2 gives 3.
        result |= EnumBits(k, match->m_Value);
        if (comma == std::u16string_view::npos)
            break;
        start = comma + 1;
    }
    // These bits are masked to the enum's width and not sign-extended. Boxing stores only the low
    // bytes, so the stored value is the same either way.
    value = static_cast<int64_t>(result);
    return EnumParseStatus::kOk;
}

Ref<Object> BoxEnum(ManagedClass* k, int64_t value)
{
    // Eight aligned bytes hold the widest enum; a narrower value fills the first bytes and the
    // rest stay zero.
    alignas(8) unsigned char bytes[8] = {};
    StoreEnumValue(k, value, bytes);
    return Ref<Object>::FromObject(BoxValue(k, bytes));
}

// The number inside a box of the enum or of an integer type.
int64_t NumberOfBox(Ref<Object> value)
{
    if (!value)
        Throw(CreateArgumentNullException("value"));
    ManagedClass* k = value->GetClass();
    // An enum is judged by its underlying type. The range test relies on the type codes from char
    // to UInt64 being consecutive integer types.
    uint8_t code = EnumBaseOf(k)->m_TypeCode;
    if (!k->m_IsValueType || code < kTypeChar || code > kTypeUInt64)
        Throw<System::ArgumentException>(String::FromUtf8("The value passed in must be an enum base or an underlying type for an enum, such as an Int32."),
                                         String::FromUtf8("value"));
    return ReadEnumValue(k, static_cast<BoxObject*>(value.ObjectStart())->Value());
}

}  // namespace

// Signed types are sign-extended and the others zero-extended: the byte 0xFF reads as -1 from an
// SByte and as 255 from a Byte. The default case copies eight bytes, so value must point to that
// many for any type not listed.
int64_t ReadEnumValue(const ManagedClass* k, const void* value)
{
    const ManagedClass* base = EnumBaseOf(k);
    switch (base->m_TypeCode) {
    case kTypeSByte: return *static_cast<const int8_t*>(value);
    case kTypeBoolean:
    case kTypeByte: return *static_cast<const uint8_t*>(value);
    case kTypeInt16: return *static_cast<const int16_t*>(value);
    case kTypeChar:
    case kTypeUInt16: return *static_cast<const uint16_t*>(value);
    case kTypeInt32: return *static_cast<const int32_t*>(value);
    case kTypeUInt32: return *static_cast<const uint32_t*>(value);
    default: {
        int64_t v;
        std::memcpy(&v, value, sizeof(v));
        return v;
    }
    }
}

void AppendEnumText(std::u16string& out, ManagedClass* k, int64_t value, std::u16string_view format)
{
    // An empty format means "G". Any longer text becomes "?", which matches no case and so ends in
    // the FormatException.
    char16_t letter = format.size() == 1 ? format[0] : (format.empty() ? u'G' : u'?');
    switch (letter) {
    case u'G':
    case u'g':
        if (k->HasAttribute(ClassOf<System::FlagsAttribute>())) {
            AppendFlagsText(out, k, value);
        } else if (const EnumValue* v = FindEnumMember(k, value)) {
            AppendUtf8Name(out, v->m_Name);
        } else {
            AppendEnumNumber(out, k, value);
        }
        return;
    // Splits into names even when the enum lacks the flags attribute, unlike "G".
    case u'F':
    case u'f':
        AppendFlagsText(out, k, value);
        return;
    case u'D':
    case u'd':
        AppendEnumNumber(out, k, value);
        return;
    case u'X':
    case u'x': {
        // Builds a format with the full digit count of the width: 8 bits give "X02", 32 bits
        // "X08", 64 bits "X16". The letter's case is kept. Using the bit pattern makes -1 in a
        // 32-bit enum come out as FFFFFFFF.
        IntegerValue bits{EnumBits(k, value), static_cast<uint8_t>(8 * EnumBaseOf(k)->m_ValueSize), false};
        char16_t hex[4] = {letter, static_cast<char16_t>(u'0' + (bits.m_Width / 4) / 10), static_cast<char16_t>(u'0' + (bits.m_Width / 4) % 10), 0};
        AppendInteger(out, bits, std::u16string_view(hex, 3));
        return;
    }
    default:
        Throw<System::FormatException>(String::FromUtf8("Format String can be only \"G\", \"g\", \"X\", \"x\", \"F\", \"f\", \"D\" or \"d\"."));
    }
}

}  // namespace mr

namespace System {

using mr::Ref;
using mr::String;

// The box may hold any integer type, not just this enum; only its number is used. A null value is
// rejected inside NumberOfBox, after the checks of the type and the format.
String Enum::Format(Ref<Type> enumType, Ref<mr::Object> value, String format)
{
    mr::ManagedClass* k = mr::EnumClassOf(enumType);
    if (!format)
        mr::Throw(mr::CreateArgumentNullException("format"));
    std::u16string out;
    mr::AppendEnumText(out, k, mr::NumberOfBox(value), format.View());
    return String::FromUtf16(out.data(), out.size());
}

// Returns a null string when no member has the value, and the first listed name when several do.
String Enum::GetName(Ref<Type> enumType, Ref<mr::Object> value)
{
    mr::ManagedClass* k = mr::EnumClassOf(enumType);
    const mr::EnumValue* v = mr::FindEnumMember(k, mr::NumberOfBox(value));
    return v ? String::FromUtf8(v->m_Name.c_str()) : String();
}

mr::Array<String> Enum::GetNames(Ref<Type> enumType)
{
    mr::ManagedClass* k = mr::EnumClassOf(enumType);
    auto names = mr::Array<String>::New(static_cast<int64_t>(k->m_EnumValues.size()));
    for (size_t i = 0; i < k->m_EnumValues.size(); ++i)
        names[static_cast<int64_t>(i)] = String::FromUtf8(k->m_EnumValues[i].m_Name.c_str());
    return names;
}

Ref<mr::ArrayObject> Enum::GetValues(Ref<Type> enumType)
{
    mr::ManagedClass* k = mr::EnumClassOf(enumType);
    // The array holds the enum's values themselves, not boxes, packed at m_ValueSize bytes each.
    // The order is that of GetNames, so equal indexes belong together.
    mr::ArrayObject* array = mr::NewArray(k, static_cast<int64_t>(k->m_EnumValues.size()));
    for (size_t i = 0; i < k->m_EnumValues.size(); ++i)
        mr::StoreEnumValue(k, k->m_EnumValues[i].m_Value, array->Elements() + i * k->m_ValueSize);
    return Ref<mr::ArrayObject>(array);
}

// A string must match one member name exactly, with its case and without trimming or lists. A
// number must equal one member, so 3 is not defined when only 1 and 2 are.
bool Enum::IsDefined(Ref<Type> enumType, Ref<mr::Object> value)
{
    mr::ManagedClass* k = mr::EnumClassOf(enumType);
    if (!value)
        mr::Throw(mr::CreateArgumentNullException("value"));
    if (value->GetClass() == mr::ClassOf<mr::StringObject>()) {
        std::u16string_view name = String::FromObject(value.ObjectStart()).View();
        for (const mr::EnumValue& v : k->m_EnumValues)
            if (mr::EnumSameName(name, v.m_Name, false))
                return true;
        return false;
    }
    mr::ManagedClass* valueClass = value->GetClass();
    // No conversion between integer types: a boxed Int64 asked of an Int32 enum throws, even if
    // the number would match.
    if (valueClass != k && valueClass != k->m_EnumBase)
        mr::Throw<ArgumentException>(String::FromUtf8("The value's type is neither the enum type nor its underlying type."),
                                     String::FromUtf8("value"));
    return mr::FindEnumMember(k, mr::NumberOfBox(value)) != nullptr;
}

Ref<mr::Object> Enum::Parse(Ref<Type> enumType, String text, bool ignoreCase)
{
    mr::ManagedClass* k = mr::EnumClassOf(enumType);
    std::u16string_view view = mr::RequireText(text, "value");
    int64_t value = 0;
    std::u16string_view bad;
    // The failures throw inside the switch, except kUnknown, which leaves it so that the message
    // can quote the part that didn't match.
    switch (mr::ParseEnumText(k, view, ignoreCase, value, bad)) {
    case mr::EnumParseStatus::kOk:
        return mr::BoxEnum(k, value);
    case mr::EnumParseStatus::kEmpty:
        mr::Throw<ArgumentException>(String::FromUtf8("Must specify valid information for parsing in the string."), String::FromUtf8("value"));
    case mr::EnumParseStatus::kOverflow:
        mr::ThrowOverflow();
    case mr::EnumParseStatus::kUnknown:
        break;
    }
    std::string message = "Requested value '" + mr::Utf16ToUtf8(bad.data(), bad.size()) + "' was not found.";
    mr::Throw<ArgumentException>(String::FromUtf8(message.c_str()));
}

bool Enum::TryParse(Ref<Type> enumType, String text, bool ignoreCase, Ref<mr::Object>& result)
{
    // A null or non-enum type still throws here; only bad text is reported by returning false,
    // with result set to null.
    mr::ManagedClass* k = mr::EnumClassOf(enumType);
    result = nullptr;
    if (!text)
        return false;
    int64_t value = 0;
    std::u16string_view bad;
    if (mr::ParseEnumText(k, text.View(), ignoreCase, value, bad) != mr::EnumParseStatus::kOk)
        return false;
    result = mr::BoxEnum(k, value);
    return true;
}

// Neither range nor membership is checked: 257 for a one-byte enum gives the value 1, and a number
// without a name is boxed as well.
Ref<mr::Object> Enum::ToObject(Ref<Type> enumType, int64_t value)
{
    return mr::BoxEnum(mr::EnumClassOf(enumType), value);
}

Ref<mr::Object> Enum::ToObject(Ref<Type> enumType, Ref<mr::Object> value)
{
    mr::ManagedClass* k = mr::EnumClassOf(enumType);
    return mr::BoxEnum(k, mr::NumberOfBox(value));
}

Ref<Type> Enum::GetUnderlyingType(Ref<Type> enumType)
{
    return mr::TypeObjectOf(mr::EnumClassOf(enumType)->m_EnumBase);
}

}  // namespace System

MR_DESCRIBE(System::Enum, c)
{
    using E = System::Enum;
    c.Name(mr::kCorlibImageName, "System", "Enum").Serializable();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    c.ImplementsMetadataOnly<System::IComparable>();
    c.ImplementsMetadataOnly<System::IFormattable>();
    MR_STATIC_METHOD(c, Format, mr::Public);
    MR_STATIC_METHOD(c, GetName, mr::Public);
    MR_STATIC_METHOD(c, GetNames, mr::Public);
    MR_STATIC_METHOD(c, GetValues, mr::Public);
    MR_STATIC_METHOD(c, IsDefined, mr::Public);
    // Parse and ToObject are each registered twice, so the signature is spelled out to tell the
    // overloads apart.
    MR_STATIC_METHOD_SIG(c, Parse, mr::Public, mr::Ref<mr::Object>(mr::Ref<System::Type>, mr::String));
    MR_STATIC_METHOD_SIG(c, Parse, mr::Public, mr::Ref<mr::Object>(mr::Ref<System::Type>, mr::String, bool));
    MR_STATIC_METHOD_SIG(c, ToObject, mr::Public, mr::Ref<mr::Object>(mr::Ref<System::Type>, int64_t));
    MR_STATIC_METHOD_SIG(c, ToObject, mr::Public, mr::Ref<mr::Object>(mr::Ref<System::Type>, mr::Ref<mr::Object>));
    MR_STATIC_METHOD(c, GetUnderlyingType, mr::Public);
    (void)sizeof(E);
}
