/*
 * Parses, prints, compares and generates 128-bit identifiers. Nearly all of it goes through one
 * intermediate form, 16 bytes in the order the digits are written: parsing and the random
 * generator fill such an array and turn it into fields, while printing and ordering turn the
 * fields back into it. The managed byte-array form differs from it only by reversed bytes within
 * the first three fields. Equality and hashing skip this form and read the struct's memory
 * directly, so they depend on its layout having no padding.
 */
#include "Platform/ManagedRuntime/Corlib/Guid.h"

#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

#include <cstring>
#include <cerrno>
#include <sys/random.h>

// Instance members are static C++ functions that take the value as their first argument, and those
// go through ValueMethod; the managed static members go through Method. The casts pick one
// overload where a name has several.
MR_DESCRIBE_VALUE(System::Guid, c)
{
    using G = System::Guid;
    using Provider = mr::Ref<System::IFormatProvider>;
    c.Name(mr::kCorlibImageName, "System", "Guid").Serializable();
    c.ImplementsMetadataOnly<System::IComparable>();
    c.ImplementsMetadataOnly<System::IFormattable>();
    c.ImplementsMetadataOnly<System::IComparableOf<G>>();
    c.ImplementsMetadataOnly<System::IEquatable<G>>();
    MR_FIELD(c, _a, mr::Private);
    MR_FIELD(c, _b, mr::Private);
    MR_FIELD(c, _c, mr::Private);
    MR_FIELD(c, _d, mr::Private);
    MR_FIELD(c, _e, mr::Private);
    MR_FIELD(c, _f, mr::Private);
    MR_FIELD(c, _g, mr::Private);
    MR_FIELD(c, _h, mr::Private);
    MR_FIELD(c, _i, mr::Private);
    MR_FIELD(c, _j, mr::Private);
    MR_FIELD(c, _k, mr::Private);
    c.ValueMethod<&G::ConstructFromText>(".ctor", mr::Public);
    c.ValueMethod<&G::ConstructFromBytes>(".ctor", mr::Public);
    c.Method<&G::NewGuid>("NewGuid", mr::Public);
    c.Method<&G::Parse>("Parse", mr::Public);
    c.Method<&G::TryParse>("TryParse", mr::Public);
    c.ValueMethod<static_cast<mr::String (*)(G)>(&G::ToString)>("ToString", mr::Public);
    c.ValueMethod<static_cast<mr::String (*)(G, mr::String)>(&G::ToString)>("ToString", mr::Public);
    c.ValueMethod<static_cast<mr::String (*)(G, mr::String, Provider)>(&G::ToString)>("ToString", mr::Public);
    c.ValueMethod<static_cast<bool (*)(G, G)>(&G::Equals)>("Equals", mr::Public);
    c.ValueMethod<static_cast<bool (*)(G, mr::Ref<mr::Object>)>(&G::Equals)>("Equals", mr::Public);
    c.ValueMethod<&G::GetHashCode>("GetHashCode", mr::Public);
    c.ValueMethod<static_cast<int32_t (*)(G, G)>(&G::CompareTo)>("CompareTo", mr::Public);
    c.ValueMethod<static_cast<int32_t (*)(G, mr::Ref<mr::Object>)>(&G::CompareTo)>("CompareTo", mr::Public);
    c.Method<&G::op_Equality>("op_Equality", mr::Public);
    c.Method<&G::op_Inequality>("op_Inequality", mr::Public);
}

namespace {


// The range ends at U+200A, so a zero-width space (U+200B) is not trimmed and makes the text fail
// to parse.
bool GuidIsBlank(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x2028 || c == 0x2029 || c == 0x3000 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x1680 || c == 0x202F || c == 0x205F || c == 0x85;
}

// The 16 bytes in text order (the order the digits are written).
void GuidToTextOrder(const System::Guid& g, uint8_t out[16])
{
    // Shifting the high byte out first makes the result independent of the machine's byte order:
    // _a = 0x01234567 gives 01 23 45 67.
    uint32_t a = static_cast<uint32_t>(g._a);
    uint16_t b = static_cast<uint16_t>(g._b), c = static_cast<uint16_t>(g._c);
    out[0] = static_cast<uint8_t>(a >> 24);
    out[1] = static_cast<uint8_t>(a >> 16);
    out[2] = static_cast<uint8_t>(a >> 8);
    out[3] = static_cast<uint8_t>(a);
    out[4] = static_cast<uint8_t>(b >> 8);
    out[5] = static_cast<uint8_t>(b);
    out[6] = static_cast<uint8_t>(c >> 8);
    out[7] = static_cast<uint8_t>(c);
    const uint8_t rest[8] = {g._d, g._e, g._f, g._g, g._h, g._i, g._j, g._k};
    std::memcpy(out + 8, rest, 8);
}

// The exact inverse of GuidToTextOrder; the two must change together or parsed texts would no
// longer print back the same.
System::Guid GuidFromTextOrder(const uint8_t t[16])
{
    System::Guid g;
    // The bytes are widened to uint32_t first, because a byte of 0x80 or more shifted left by 24
    // would not fit in a signed int. The 16-bit fields have room in an int, and the cast wraps
    // them: FF EE becomes -18.
    g._a = static_cast<int32_t>((uint32_t(t[0]) << 24) | (uint32_t(t[1]) << 16) | (uint32_t(t[2]) << 8) | t[3]);
    g._b = static_cast<int16_t>((t[4] << 8) | t[5]);
    g._c = static_cast<int16_t>((t[6] << 8) | t[7]);
    g._d = t[8], g._e = t[9], g._f = t[10], g._g = t[11], g._h = t[12], g._i = t[13], g._j = t[14], g._k = t[15];
    return g;
}

[[noreturn]] void ThrowGuidFormat()
{
    mr::Throw<System::FormatException>(mr::String::FromUtf8(
        "Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx)."));
}

}  // namespace

namespace System {

// Comparing raw memory works because 4 + 2 + 2 + 8 bytes fill the 16-byte struct without gaps. A
// field that brought in padding would make equal values compare unequal.
bool operator==(const Guid& a, const Guid& b)
{
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

Guid Guid::NewGuid()
{
    uint8_t bytes[16];
    size_t done = 0;
    while (done < sizeof(bytes)) {
        // The kernel may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from what it has. With flags 0 the call waits until the random pool has been
        // initialized.
        ssize_t n = getrandom(bytes + done, sizeof(bytes) - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            mr::Throw<ExecutionEngineException>(mr::String::FromUtf8("The system random source failed."));
        }
        done += static_cast<size_t>(n);
    }
    // These are text-order positions: byte 6 holds the 13th digit and byte 8 the 17th. 0xAB
    // becomes 0x4B and 0x7F becomes 0xBF, so the 13th digit is 4, the 17th is 8, 9, a or b, and
    // 122 bits stay random.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 10xx
    return GuidFromTextOrder(bytes);
}

Guid Guid::FromBytes(const uint8_t b[16])
{
    // The first three fields are stored little-endian in the byte form.
    const uint8_t t[16] = {b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
    // The reordering undoes itself, which is why ToByteArray uses the same index list. Bytes 33 22
    // 11 00 55 44 77 66 print as 00112233-4455-6677.
    return GuidFromTextOrder(t);
}

mr::Array<uint8_t> Guid::ToByteArray() const
{
    uint8_t t[16];
    GuidToTextOrder(*this, t);
    const uint8_t b[16] = {t[3], t[2], t[1], t[0], t[5], t[4], t[7], t[6], t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]};
    mr::Array<uint8_t> a = mr::Array<uint8_t>::New(16);
    std::memcpy(a.Data(), b, 16);
    return a;
}

void Guid::ConstructFromText(Guid& self, mr::String text)
{
    // Parse throws before the assignment, so a rejected text leaves self as it was.
    self = Parse(text);
}

void Guid::ConstructFromBytes(Guid& self, mr::Array<uint8_t> bytes)
{
    if (!bytes)
        mr::Throw(mr::CreateArgumentNullException("b"));
    // FromBytes reads 16 bytes without knowing the array's length, so both shorter and longer
    // arrays must be stopped here.
    if (bytes.get_Length() != 16)
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Byte array for GUID must be exactly 16 bytes long."), mr::String::FromUtf8("b"));
    self = FromBytes(bytes.Data());
}

bool Guid::TryParseText(std::u16string_view v, Guid& result)
{
    result = Guid();
    while (!v.empty() && GuidIsBlank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && GuidIsBlank(v.back()))
        v.remove_suffix(1);
    // 38 is the 36-character dashed form plus a matching pair of brackets. Bracketed text without
    // dashes has 34 characters and fails the length test below, as does text with blanks inside
    // the brackets.
    if (v.size() == 38 && ((v.front() == u'{' && v.back() == u'}') || (v.front() == u'(' && v.back() == u')')))
        v = v.substr(1, 36);
    bool dashed = v.size() == 36;
    // This length test is what keeps the unchecked indexing below in bounds: 32 digits, or 32
    // digits and 4 dashes, are used up exactly.
    if (!dashed && v.size() != 32)
        return false;
    uint8_t t[16];
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        // A dash is due before bytes 4, 6, 8 and 10, which are characters 8, 13, 18 and 23. A dash
        // anywhere else is read as a digit and rejected.
        if (dashed && (i == 4 || i == 6 || i == 8 || i == 10)) {
            if (v[at] != u'-')
                return false;
            ++at;
        }
        int hi = mr::HexDigitValue(v[at]), lo = mr::HexDigitValue(v[at + 1]);
        if (hi < 0 || lo < 0)
            return false;
        t[i] = static_cast<uint8_t>((hi << 4) | lo);
        at += 2;
    }
    // Written only once all 16 bytes are good, so a failed parse leaves the empty value set at the
    // start, not half an identifier.
    result = GuidFromTextOrder(t);
    return true;
}

Guid Guid::Parse(mr::String text)
{
    if (!text)
        mr::Throw(mr::CreateArgumentNullException("input"));
    Guid g;
    if (!TryParseText(text.View(), g))
        ThrowGuidFormat();
    return g;
}

bool Guid::TryParse(mr::String text, Guid& result)
{
    result = Guid();
    return text && TryParseText(text.View(), result);
}

mr::String Guid::ToString(Guid self)
{
    return ToString(self, mr::String());
}

mr::String Guid::ToString(Guid self, mr::String format)
{
    bool dashed = true;
    if (format && format.get_Length() > 0) {
        // The whole format string is compared, so "DD" is refused. The bracketed forms can be
        // parsed but not printed.
        std::u16string_view f = format.View();
        if (f == u"N" || f == u"n")
            dashed = false;
        else if (!(f == u"D" || f == u"d"))
            mr::Throw<FormatException>(mr::String::FromUtf8("Format String can be only \"D\" or \"N\"."));
    }
    static const char16_t kDigits[] = u"0123456789abcdef";
    uint8_t t[16];
    GuidToTextOrder(self, t);
    // Room for 32 digits and 4 dashes. There is no terminator; the count goes along with the
    // buffer, 32 for "N" and 36 for "D".
    char16_t out[36];
    size_t n = 0;
    for (int i = 0; i < 16; ++i) {
        if (dashed && (i == 4 || i == 6 || i == 8 || i == 10))
            out[n++] = u'-';
        out[n++] = kDigits[t[i] >> 4];
        out[n++] = kDigits[t[i] & 15];
    }
    return mr::String::FromUtf16(out, n);
}

mr::String Guid::ToString(Guid self, mr::String format, mr::Ref<IFormatProvider>)
{
    return ToString(self, format);
}

bool Guid::Equals(Guid self, mr::Ref<mr::Object> other)
{
    // The class is checked before unboxing, so null or an object of another type is simply
    // unequal.
    return other && other->GetClass() == mr::ClassOf<Guid>() && self == mr::Unbox<Guid>(other);
}

int32_t Guid::GetHashCode(Guid self)
{
    // Folds the same 16 bytes that equality compares, so equal values hash alike. The copy reads
    // the mixed-size fields as 32-bit words without breaking aliasing rules.
    int32_t words[4];
    std::memcpy(words, &self, sizeof(words));
    return words[0] ^ words[1] ^ words[2] ^ words[3];
}

int32_t Guid::CompareTo(Guid self, Guid other)
{
    // Comparing in text order sorts values as their printed digits sort. Comparing the signed
    // fields would put 80000000-... before 7fffffff-...; here it comes after. The result is
    // reduced to -1, 0 or 1.
    uint8_t a[16], b[16];
    GuidToTextOrder(self, a);
    GuidToTextOrder(other, b);
    int r = std::memcmp(a, b, 16);
    return (r > 0) - (r < 0);
}

int32_t Guid::CompareTo(Guid self, mr::Ref<mr::Object> other)
{
    if (!other)
        return 1;
    if (other->GetClass() != mr::ClassOf<Guid>())
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Object must be of type GUID."), mr::String::FromUtf8("value"));
    return CompareTo(self, mr::Unbox<Guid>(other));
}

}  // namespace System
