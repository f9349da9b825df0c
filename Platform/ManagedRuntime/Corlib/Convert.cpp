/*
 * Implements the parts of Convert that are not templates: Base64 in both directions, digits in a
 * chosen base, the reading of boxed numbers and the exceptions that the header's conversions
 * throw. Encoding checks its range, sizes the string and fills it in place. Decoding goes over the
 * text twice, first to validate and count, then to write the bytes. ReadBoxedNumber sorts a box
 * into one of a few wide kinds, from which ConvertFromObject goes on. The class description at the
 * end instantiates the header's templates once per source type, giving managed callers their
 * overloads.
 */
#include "Platform/ManagedRuntime/Corlib/Convert.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

#include <cstring>

namespace mr {

namespace {

// A character's position is the six-bit value it stands for. Base64Value is the inverse, so the
// two must change together.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for everything outside the alphabet, including blanks and "=". FromBase64String relies
// on that to skip them in its second pass.
int Base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

bool IsBase64Blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

[[noreturn]] void ThrowBadBase64Character()
{
    Throw<System::FormatException>(String::FromUtf8(
        "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two padding characters, or an illegal character among the padding characters."));
}

// Digits are produced from the lowest up and then reversed. For -42 in base 10, bits is 2^64 - 42,
// its negation gives the magnitude 42, and the buffer receives '2', '4', '-' before becoming
// "-42". The smallest int64_t works too, since its magnitude 2^63 fits in uint64_t. The longest
// text is 64 binary digits, within the 70 characters.
String DigitsInBase(uint64_t bits, int32_t toBase, bool negativeDecimal)
{
    char text[70];
    int count = 0;
    // Bits per digit for the bases that are powers of two; base 10 does not use it.
    const int shift = toBase == 2 ? 1 : toBase == 8 ? 3 : 4;
    if (toBase == 10) {
        uint64_t magnitude = negativeDecimal ? ~bits + 1 : bits;
        // Testing at the end lets zero produce the single digit "0".
        do {
            text[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (negativeDecimal)
            text[count++] = '-';
    } else {
        do {
            text[count++] = "0123456789abcdef"[bits & ((1u << shift) - 1)];
            bits >>= shift;
        } while (bits);
    }
    std::u16string out;
    while (count > 0)
        out.push_back(static_cast<char16_t>(text[--count]));
    return String::FromUtf16(out.data(), out.size());
}

// Must run before DigitsInBase, which would treat an unlisted base as 16.
void CheckConvertBase(int32_t toBase)
{
    if (toBase != 2 && toBase != 8 && toBase != 10 && toBase != 16)
        Throw<System::ArgumentException>(String::FromUtf8("Invalid Base."), String::FromUtf8("toBase"));
}

}  // namespace

void ThrowConvertOverflow(const char* typeName)
{
    std::string text = std::string("Value was either too large or too small for ") +
                       ((typeName[0] == 'I' || typeName[0] == 'U') ? "an " : "a ") + typeName + ".";
    Throw<System::OverflowException>(String::FromUtf8(text.c_str()));
}

void ThrowConvertInvalidCast(const char* from, const char* to)
{
    std::string text = std::string("Invalid cast from '") + from + "' to '" + to + "'.";
    Throw<System::InvalidCastException>(String::FromUtf8(text.c_str()));
}

// The box must not be null. On true, m_Kind tells which field of n was filled; on false, n is
// untouched.
bool ReadBoxedNumber(Object* box, BoxedNumber& n)
{
    ManagedClass* k = box->GetClass();
    if (!k->m_IsValueType)
        return false;
    const void* value = static_cast<BoxObject*>(box)->Value();
    using Kind = BoxedNumber::Kind;
    // Copies the value out by bytes, with the type of the tag argument deciding how many.
    auto load = [&](auto tag) {
        decltype(tag) v;
        std::memcpy(&v, value, sizeof(v));
        return v;
    };
    // An enum with a UInt64 base is carried as unsigned, because values from 2^63 up come back
    // from ReadEnumValue as negative int64_t. The other integer bases fit in the signed field.
    if (k->m_IsEnum) {
        int64_t v = ReadEnumValue(k, value);
        if (k->m_EnumBase && k->m_EnumBase->m_TypeCode == kTypeUInt64) {
            n.m_Kind = Kind::kUnsigned;
            n.m_Unsigned = static_cast<uint64_t>(v);
        } else {
            n.m_Kind = Kind::kSigned;
            n.m_Signed = v;
        }
        return true;
    }
    switch (k->m_TypeCode) {
    // A Boolean travels in the signed field as 0 or 1, and a Char below in the unsigned one;
    // ConvertFromObject reads the same fields.
    case kTypeBoolean: n.m_Kind = Kind::kBoolean; n.m_Signed = load(bool()) ? 1 : 0; return true;
    case kTypeChar: n.m_Kind = Kind::kChar; n.m_Unsigned = load(char16_t()); return true;
    case kTypeSByte: n.m_Kind = Kind::kSigned; n.m_Signed = load(int8_t()); return true;
    case kTypeInt16: n.m_Kind = Kind::kSigned; n.m_Signed = load(int16_t()); return true;
    case kTypeInt32: n.m_Kind = Kind::kSigned; n.m_Signed = load(int32_t()); return true;
    case kTypeInt64: n.m_Kind = Kind::kSigned; n.m_Signed = load(int64_t()); return true;
    case kTypeByte: n.m_Kind = Kind::kUnsigned; n.m_Unsigned = load(uint8_t()); return true;
    case kTypeUInt16: n.m_Kind = Kind::kUnsigned; n.m_Unsigned = load(uint16_t()); return true;
    case kTypeUInt32: n.m_Kind = Kind::kUnsigned; n.m_Unsigned = load(uint32_t()); return true;
    case kTypeUInt64: n.m_Kind = Kind::kUnsigned; n.m_Unsigned = load(uint64_t()); return true;
    case kTypeSingle: n.m_Kind = Kind::kFloating; n.m_Floating = load(float()); return true;
    case kTypeDouble: n.m_Kind = Kind::kFloating; n.m_Floating = load(double()); return true;
    default: break;
    }
    // Decimal is recognised by its class, as the switch has no type code for it.
    if (k == ClassOf<System::Decimal>()) {
        n.m_Kind = Kind::kDecimal;
        n.m_Decimal = load(System::Decimal());
        return true;
    }
    return false;
}

}  // namespace mr

namespace System {

mr::String Convert::ToBase64String(mr::Array<uint8_t> bytes)
{
    // Tested here as well because the length is read before the other overload can check.
    if (!bytes)
        mr::Throw(mr::CreateArgumentNullException("inArray"));
    return ToBase64String(bytes, 0, bytes.get_Length());
}

mr::String Convert::ToBase64String(mr::Array<uint8_t> bytes, int32_t offset, int32_t length)
{
    if (!bytes)
        mr::Throw(mr::CreateArgumentNullException("inArray"));
    if (offset < 0 || length < 0)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8(offset < 0 ? "offset" : "length"));
    // The sum is taken in 64 bits, since offset + length could overflow int32_t and slip past the
    // test.
    if (static_cast<int64_t>(offset) + length > bytes.get_Length())
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("offset"));
    // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    const size_t outLength = (static_cast<size_t>(length) + 2) / 3 * 4;
    if (outLength > static_cast<size_t>(mr::kMaxStringLength))
        mr::ThrowOutOfMemory();
    mr::StringObject* s = mr::AllocateStringObject(outLength);
    const uint8_t* in = bytes.Data() + offset;
    char16_t* out = s->m_Chars;
    int32_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes form 24 bits, cut into four six-bit indexes from the top. The bytes 77, 97,
        // 110 become "TWFu".
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *out++ = static_cast<char16_t>(mr::kBase64Alphabet[v >> 18]);
        *out++ = static_cast<char16_t>(mr::kBase64Alphabet[(v >> 12) & 63]);
        *out++ = static_cast<char16_t>(mr::kBase64Alphabet[(v >> 6) & 63]);
        *out++ = static_cast<char16_t>(mr::kBase64Alphabet[v & 63]);
    }
    // One or two bytes are left. Absent bytes count as zero bits and "=" fills the group: 77 alone
    // gives "TQ==", and 77, 97 give "TWE=".
    if (i < length) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (i + 1 < length)
            v |= uint32_t(in[i + 1]) << 8;
        *out++ = static_cast<char16_t>(mr::kBase64Alphabet[v >> 18]);
        *out++ = static_cast<char16_t>(mr::kBase64Alphabet[(v >> 12) & 63]);
        *out++ = i + 1 < length ? static_cast<char16_t>(mr::kBase64Alphabet[(v >> 6) & 63]) : u'=';
        *out++ = u'=';
    }
    *out = 0;
    return mr::String(s);
}

mr::Array<uint8_t> Convert::FromBase64String(mr::String text)
{
    if (!text)
        mr::Throw(mr::CreateArgumentNullException("s"));
    std::u16string_view v = text.View();
    // First pass: the significant characters and the padding, checked.
    size_t significant = 0, padding = 0;
    // Blanks may stand anywhere, even among the padding, and count towards neither total.
    for (char16_t c : v) {
        if (mr::IsBase64Blank(c))
            continue;
        if (c == u'=') {
            ++padding;
            continue;
        }
        if (mr::Base64Value(c) < 0 || padding > 0)
            mr::ThrowBadBase64Character();  // a character after the padding counts as bad
        ++significant;
    }
    if ((significant + padding) % 4 != 0)
        mr::Throw<FormatException>(mr::String::FromUtf8("Invalid length for a Base-64 char array or string."));
    if (padding > 2)
        mr::ThrowBadBase64Character();
    // A last group of two characters yields one byte and one of three yields two. "TWE=" has three
    // significant characters, hence 0 * 3 + 2 = 2 bytes. An empty text yields an empty array.
    const size_t byteCount = significant / 4 * 3 + (significant % 4 == 0 ? 0 : significant % 4 - 1);
    if (significant % 4 == 1)
        mr::ThrowBadBase64Character();
    auto bytes = mr::Array<uint8_t>::New(static_cast<int64_t>(byteCount));
    uint8_t* out = bytes.Data();
    uint32_t accumulator = 0;
    int bits = 0;
    size_t written = 0;
    // Relies on the first pass: whatever has no value here is a blank or padding.
    for (char16_t c : v) {
        int value = mr::Base64Value(c);
        if (value < 0)
            continue;
        // Each character adds six bits, and a byte leaves once eight are waiting. The waiting
        // count runs 6, 12 to 4, 10 to 2, 8 to 0 within a group, so bytes already written may
        // shift out of the top without harm.
        accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[written++] = static_cast<uint8_t>(accumulator >> bits);
        }
    }
    return bytes;
}

mr::String Convert::ToString(int32_t value, int32_t toBase)
{
    mr::CheckConvertBase(toBase);
    // Base 10 widens with the sign so that the magnitude can be recovered. Other bases widen
    // without it to keep 32 bits: -1 in base 16 is "ffffffff", not sixteen digits.
    return mr::DigitsInBase(toBase == 10 ? static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint32_t>(value), toBase,
                            toBase == 10 && value < 0);
}

mr::String Convert::ToString(int64_t value, int32_t toBase)
{
    mr::CheckConvertBase(toBase);
    return mr::DigitsInBase(static_cast<uint64_t>(value), toBase, toBase == 10 && value < 0);
}

}  // namespace System

namespace mr {
namespace {
// Managed calls pass arguments by value.
template <class To, class From> To ConvertByValue(From value)
{
    return ConvertValue<To>(value);
}
// Gives the ToString template, which takes a reference, a by-value signature to register.
template <class From> String ConvertToStringByValue(From value)
{
    return System::Convert::ToString(value);
}
// One managed overload of a Convert.ToX member for each source type.
template <class To, class... From> void DescribeConvertOverloads(ClassBuilder<System::Convert>& c, const char* name)
{
    (c.Method<&ConvertByValue<To, From>>(name, Public), ...);
}
template <class... From> void DescribeConvertToString(ClassBuilder<System::Convert>& c)
{
    (c.Method<&ConvertToStringByValue<From>>("ToString", Public), ...);
}
}  // namespace
}  // namespace mr

MR_DESCRIBE(System::Convert, c)
{
    using C = System::Convert;
    using D = System::Decimal;
    using O = mr::Ref<mr::Object>;
    c.Name(mr::kCorlibImageName, "System", "Convert").Sealed();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    c.Method<static_cast<mr::String (*)(mr::Array<uint8_t>)>(&C::ToBase64String)>("ToBase64String", mr::Public);
    c.Method<static_cast<mr::String (*)(mr::Array<uint8_t>, int32_t, int32_t)>(&C::ToBase64String)>("ToBase64String", mr::Public);
    MR_STATIC_METHOD(c, FromBase64String, mr::Public);
    // char16_t is listed only for the integer targets. For bool, floating and Decimal targets
    // ConvertValue throws InvalidCastException for a character.
    mr::DescribeConvertOverloads<bool, bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double, D, mr::String, O>(c, "ToBoolean");
    mr::DescribeConvertOverloads<int32_t, bool, char16_t, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double, D, mr::String, O>(c, "ToInt32");
    mr::DescribeConvertOverloads<uint32_t, bool, char16_t, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double, D, mr::String, O>(c, "ToUInt32");
    mr::DescribeConvertOverloads<int64_t, bool, char16_t, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double, D, mr::String, O>(c, "ToInt64");
    mr::DescribeConvertOverloads<double, bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double, D, mr::String, O>(c, "ToDouble");
    mr::DescribeConvertOverloads<float, bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double, D, mr::String, O>(c, "ToSingle");
    mr::DescribeConvertOverloads<D, bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double, D, mr::String, O>(c, "ToDecimal");
    mr::DescribeConvertToString<bool, char16_t, int32_t, uint32_t, int64_t, uint64_t, float, double, D, O>(c);
    // The casts select the two overloads that take a base.
    c.Method<static_cast<mr::String (*)(int32_t, int32_t)>(&C::ToString)>("ToString", mr::Public);
    c.Method<static_cast<mr::String (*)(int64_t, int32_t)>(&C::ToString)>("ToString", mr::Public);
}
