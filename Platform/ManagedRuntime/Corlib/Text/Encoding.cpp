/*
 * Describes the encoding classes to the managed runtime and converts between UTF-16 text and
 * bytes. The public overloads check their arguments, then call the virtual methods that each
 * encoding implements. Encoding runs in two passes: EncodedLength gives the size of the output,
 * and EncodeTo fills it without a bounds check, so the two must agree to the byte. Decoding runs
 * once into a buffer sized by MaxDecodedLength, and DecodeTo returns how much of it was used.
 * DecodeTo treats the end of its input as final, so a caller that feeds bytes in pieces must first
 * cut each piece with CompletePrefix.
 */
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

#include <cstring>

using mr::kCorlibImageName;

MR_DESCRIBE(System::Text::Encoding, c)
{
    c.Name(kCorlibImageName, "System.Text", "Encoding").Serializable();
    // Matches the pure virtual methods of the C++ class: only the derived encodings can be
    // created.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_FIELD(c, codePage, mr::Private);
    MR_STATIC_FIELD(c, utf8, mr::Private);
    MR_STATIC_FIELD(c, ascii, mr::Private);
    MR_STATIC_FIELD(c, unicode, mr::Private);
    MR_STATIC_FIELD(c, bigEndianUnicode, mr::Private);
    MR_STATIC_FIELD(c, latin1, mr::Private);
    MR_PROPERTY_GET(c, UTF8);
    MR_PROPERTY_GET(c, ASCII);
    MR_PROPERTY_GET(c, Unicode);
    MR_PROPERTY_GET(c, BigEndianUnicode);
    MR_PROPERTY_GET(c, Latin1);
    MR_PROPERTY_GET(c, WebName);
    MR_PROPERTY_GET(c, CodePage);
    MR_STATIC_METHOD(c, GetEncoding, mr::Public);
    // GetBytes, GetByteCount, GetString, GetChars and GetCharCount are overloaded, so each entry
    // spells out a signature to pick one overload; the name alone would be ambiguous. The native
    // helpers, such as EncodedLength and DecodeTo, are not registered here.
    MR_METHOD_SIG(c, GetBytes, mr::Public, mr::Array<uint8_t>(mr::String));
    MR_METHOD_SIG(c, GetBytes, mr::Public, mr::Array<uint8_t>(mr::String, int32_t, int32_t));
    MR_METHOD_SIG(c, GetBytes, mr::Public, mr::Array<uint8_t>(mr::Array<char16_t>));
    MR_METHOD_SIG(c, GetBytes, mr::Public, mr::Array<uint8_t>(mr::Array<char16_t>, int32_t, int32_t));
    MR_METHOD_SIG(c, GetByteCount, mr::Public, int32_t(mr::String));
    MR_METHOD_SIG(c, GetByteCount, mr::Public, int32_t(mr::Array<char16_t>));
    MR_METHOD_SIG(c, GetByteCount, mr::Public, int32_t(mr::Array<char16_t>, int32_t, int32_t));
    MR_METHOD_SIG(c, GetString, mr::Public, mr::String(mr::Array<uint8_t>));
    MR_METHOD_SIG(c, GetString, mr::Public, mr::String(mr::Array<uint8_t>, int32_t, int32_t));
    MR_METHOD_SIG(c, GetChars, mr::Public, mr::Array<char16_t>(mr::Array<uint8_t>));
    MR_METHOD_SIG(c, GetChars, mr::Public, mr::Array<char16_t>(mr::Array<uint8_t>, int32_t, int32_t));
    MR_METHOD_SIG(c, GetCharCount, mr::Public, int32_t(mr::Array<uint8_t>));
    MR_METHOD_SIG(c, GetCharCount, mr::Public, int32_t(mr::Array<uint8_t>, int32_t, int32_t));
    MR_METHOD(c, GetPreamble, mr::Public).Virtual();
}

MR_DESCRIBE(System::Text::UTF8Encoding, c)
{
    c.Name(kCorlibImageName, "System.Text", "UTF8Encoding").Serializable();
    MR_FIELD(c, emitIdentifier, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(bool));
}

MR_DESCRIBE(System::Text::ASCIIEncoding, c)
{
    c.Name(kCorlibImageName, "System.Text", "ASCIIEncoding").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(System::Text::UnicodeEncoding, c)
{
    c.Name(kCorlibImageName, "System.Text", "UnicodeEncoding").Serializable();
    MR_FIELD(c, bigEndian, mr::Private);
    MR_FIELD(c, byteOrderMark, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(bool, bool));
}

MR_DESCRIBE(System::Text::Latin1Encoding, c)
{
    c.Name(kCorlibImageName, "System.Text", "Latin1Encoding").Serializable();
    MR_CTOR(c, ctor);
}

namespace mr {

// The order of the checks decides which exception a caller sees when several arguments are bad:
// null buffer first, then index, then count, then the end of the range. An empty range at the very
// end passes: length 5 accepts index 5 with count 0.
void CheckBufferRange(Object* buffer, int64_t bufferLength, int32_t index, int32_t count, const char* bufferName,
                      bool outOfRangeForEnd)
{
    if (!buffer)
        Throw(CreateArgumentNullException(bufferName));
    if (index < 0)
        Throw<System::ArgumentOutOfRangeException>(String::FromUtf8("index"), String::FromUtf8("Non-negative number required."));
    if (count < 0)
        Throw<System::ArgumentOutOfRangeException>(String::FromUtf8("count"), String::FromUtf8("Non-negative number required."));
    // The sum is taken in 64 bits, because index 2147483647 with count 1 would overflow int32_t
    // and could slip past the comparison.
    if (static_cast<int64_t>(index) + count > bufferLength) {
        if (outOfRangeForEnd)
            Throw<System::ArgumentOutOfRangeException>(String::FromUtf8(bufferName),
                                                        String::FromUtf8("Index and count must refer to a location within the buffer."));
        Throw<System::ArgumentException>(
            String::FromUtf8("Offset and length were out of bounds for the array or count is greater than the number of elements from index to the end of the source collection."));
    }
}

Array<uint8_t> ByteArrayOf(const void* bytes, size_t length)
{
    Array<uint8_t> a = Array<uint8_t>::New(static_cast<int64_t>(length));
    // An empty view may carry a null data pointer, as the default PreambleBytes result does, and
    // memcpy must not be given null even for zero bytes.
    if (length)
        std::memcpy(a.Data(), bytes, length);
    return a;
}

}  // namespace mr

namespace {

constexpr char16_t kEncodingReplacement = 0xFFFD;

bool EncodingIsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool EncodingIsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// One byte per character for ASCII and Latin-1: a surrogate pair is one character, so it
// becomes one "?", as does any character at or above the encoding's limit.
size_t SingleByteEncodedLength(std::u16string_view units)
{
    size_t n = units.size();
    // Written as i + 1 < size, not i < size - 1, because the unsigned subtraction would wrap
    // around for empty input.
    for (size_t i = 0; i + 1 < units.size(); ++i)
        if (EncodingIsHighSurrogate(units[i]) && EncodingIsLowSurrogate(units[i + 1])) {
            --n;
            // Steps over the low half, so that it is not looked at again as the start of another
            // pair.
            ++i;
        }
    return n;
}

// Characters below limit are written as their own value. Surrogates lie above both limits in use,
// 0x80 and 0x100, so a pair always reaches the second test, where its low half is skipped and one
// "?" stands for both.
void SingleByteEncodeTo(std::u16string_view units, uint8_t* out, char16_t limit)
{
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t c = units[i];
        if (c < limit) {
            *out++ = static_cast<uint8_t>(c);
            continue;
        }
        if (EncodingIsHighSurrogate(c) && i + 1 < units.size() && EncodingIsLowSurrogate(units[i + 1]))
            ++i;
        *out++ = '?';
    }
}

// The scratch buffer decoding writes into before the string is made (one per thread; a huge one
// is given back after use).
struct DecodeScratch {
    std::u16string m_Units;
    // Grows the buffer but never shrinks it, so units from an earlier decode may remain in it;
    // only the count returned by DecodeTo tells which are valid. Growing can move the storage, so
    // a pointer from an earlier call must not be used after this one.
    char16_t* Reserve(size_t n)
    {
        if (m_Units.size() < n)
            m_Units.resize(n);
        return m_Units.data();
    }
    // Above 1048576 units the storage is swapped into a temporary and freed with it; clear() would
    // normally keep the capacity. Call it only after the result has been copied out, since it can
    // invalidate the pointer Reserve returned.
    void Trim()
    {
        if (m_Units.size() > (size_t(1) << 20))
            std::u16string().swap(m_Units);
    }
};
// Being per thread, the buffer lets shared encoding instances decode on several threads without a
// lock.
thread_local DecodeScratch t_DecodeScratch;

std::u16string_view EncodingStringRange(mr::String text, int32_t index, int32_t count)
{
    if (!text)
        mr::Throw(mr::CreateArgumentNullException("s"));
    // The length is read only after the null test above. Passing true makes a range past the end
    // an ArgumentOutOfRangeException naming "s".
    mr::CheckBufferRange(text.ObjectStart(), text.get_Length(), index, count, "s", true);
    return text.View().substr(static_cast<size_t>(index), static_cast<size_t>(count));
}

std::u16string_view EncodingCharRange(mr::Array<char16_t> chars, int32_t index, int32_t count)
{
    // The length falls back to 0 for a null array so that CheckBufferRange can run and report the
    // null itself. The data pointer is used only after that check has passed.
    mr::CheckBufferRange(chars.ObjectStart(), chars ? chars.get_Length() : 0, index, count, "chars", true);
    return std::u16string_view(chars.Data() + index, static_cast<size_t>(count));
}

std::u16string_view EncodingWholeChars(mr::Array<char16_t> chars)
{
    if (!chars)
        mr::Throw(mr::CreateArgumentNullException("chars"));
    return std::u16string_view(chars.Data(), static_cast<size_t>(chars.get_Length()));
}

void EncodingByteRange(mr::Array<uint8_t> bytes, int32_t index, int32_t count)
{
    mr::CheckBufferRange(bytes.ObjectStart(), bytes ? bytes.get_Length() : 0, index, count, "bytes", true);
}

// Guards the narrowing to int32_t. UTF-8 can need three bytes for one UTF-16 unit, so 800 million
// such units would need 2.4 billion bytes, more than an int32_t holds.
int32_t EncodingCountToInt(size_t n)
{
    if (n > static_cast<size_t>(INT32_MAX))
        mr::Throw<System::ArgumentOutOfRangeException>(mr::String::FromUtf8("count"),
                                                        mr::String::FromUtf8("Too many characters. The resulting number of bytes is larger than what can be returned as an int."));
    return static_cast<int32_t>(n);
}

mr::String EncodingAsciiName(const char* text)
{
    return mr::String::FromUtf8(text);
}

}  // namespace

namespace System::Text {

void Encoding::ctor(int32_t page)
{
    Base::ctor();
    codePage = page;
}

void Encoding::cctor()
{
    Statics& s = StaticsStorage();
    // The shared UTF-8 instance has a preamble, unlike one made by the constructor without
    // arguments, which passes false.
    s.utf8 = mr::New<UTF8Encoding>(true);
    s.ascii = mr::New<ASCIIEncoding>();
    s.unicode = mr::New<UnicodeEncoding>(false, true);
    s.bigEndianUnicode = mr::New<UnicodeEncoding>(true, true);
    s.latin1 = mr::New<Latin1Encoding>();
}

mr::Ref<Encoding> Encoding::get_UTF8()
{
    return S().utf8;
}
mr::Ref<Encoding> Encoding::get_ASCII()
{
    return S().ascii;
}
mr::Ref<Encoding> Encoding::get_Unicode()
{
    return S().unicode;
}
mr::Ref<Encoding> Encoding::get_BigEndianUnicode()
{
    return S().bigEndianUnicode;
}
mr::Ref<Encoding> Encoding::get_Latin1()
{
    return S().latin1;
}

// Aliases resolve to the same shared object, so "utf8" and "UTF-8" return one instance, the one
// that has a preamble. An empty name matches no entry and ends in the ArgumentException.
mr::Ref<Encoding> Encoding::GetEncoding(mr::String name)
{
    if (!name)
        mr::Throw(mr::CreateArgumentNullException("name"));
    std::string lower;
    for (char16_t c : name.View()) {
        // A non-ASCII or overlong name cannot match the table, so it is replaced by "?", which is
        // no entry either, and falls through to the exception. The size test also bounds how much
        // of a long name is copied.
        if (c >= 0x80 || lower.size() > 32) {
            lower = "?";
            break;
        }
        char a = static_cast<char>(c);
        // Folds only A to Z by hand, so the result does not depend on the current locale.
        lower += (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
    }
    const struct {
        const char* m_Name;
        // A pointer to member lets the table name a static field without reading it; the instance
        // is fetched only for the entry that matches.
        mr::Ref<Encoding> Statics::*m_Instance;
    } names[] = {
        {"utf-8", &Statics::utf8},          {"utf8", &Statics::utf8},           {"us-ascii", &Statics::ascii},
        {"ascii", &Statics::ascii},         {"utf-16", &Statics::unicode},      {"utf-16le", &Statics::unicode},
        {"unicode", &Statics::unicode},     {"utf-16be", &Statics::bigEndianUnicode}, {"iso-8859-1", &Statics::latin1},
        {"latin1", &Statics::latin1},
    };
    for (const auto& n : names)
        if (lower == n.m_Name)
            return S().*n.m_Instance;
    // The message quotes the name as the caller gave it, not the lower-cased copy.
    mr::Throw<ArgumentException>(mr::String::Concat(mr::String::Concat(EncodingAsciiName("'"), name),
                                                    EncodingAsciiName("' is not a supported encoding name.")),
                                 EncodingAsciiName("name"));
}

void Encoding::Encode(std::u16string_view units, std::string& out)
{
    // Existing contents of out are kept: the new bytes start at the old size, and the string grows
    // by exactly what EncodeTo will write.
    size_t at = out.size();
    out.resize(at + EncodedLength(units));
    EncodeTo(units, reinterpret_cast<uint8_t*>(out.data() + at));
}

void Encoding::Decode(const uint8_t* bytes, size_t length, std::u16string& out)
{
    size_t at = out.size();
    // Grows to the upper bound first, then cuts back to what was really written. Three bytes
    // forming one UTF-8 character reserve 3 units and keep 1.
    out.resize(at + MaxDecodedLength(length));
    out.resize(at + DecodeTo(bytes, length, out.data() + at));
}

static mr::Array<uint8_t> EncodeToArray(Encoding* e, std::u16string_view units)
{
    size_t n = e->EncodedLength(units);
    // The size is checked before the array is allocated, so an oversized result throws before any
    // byte is written.
    mr::Array<uint8_t> a = mr::Array<uint8_t>::New(EncodingCountToInt(n));
    e->EncodeTo(units, a.Data());
    return a;
}

mr::Array<uint8_t> Encoding::GetBytes(mr::String text)
{
    if (!text)
        mr::Throw(mr::CreateArgumentNullException("s"));
    return EncodeToArray(this, text.View());
}

mr::Array<uint8_t> Encoding::GetBytes(mr::String text, int32_t index, int32_t count)
{
    return EncodeToArray(this, EncodingStringRange(text, index, count));
}

mr::Array<uint8_t> Encoding::GetBytes(mr::Array<char16_t> chars)
{
    return EncodeToArray(this, EncodingWholeChars(chars));
}

mr::Array<uint8_t> Encoding::GetBytes(mr::Array<char16_t> chars, int32_t index, int32_t count)
{
    return EncodeToArray(this, EncodingCharRange(chars, index, count));
}

int32_t Encoding::GetByteCount(mr::String text)
{
    if (!text)
        mr::Throw(mr::CreateArgumentNullException("s"));
    return EncodingCountToInt(EncodedLength(text.View()));
}

int32_t Encoding::GetByteCount(mr::Array<char16_t> chars)
{
    return EncodingCountToInt(EncodedLength(EncodingWholeChars(chars)));
}

int32_t Encoding::GetByteCount(mr::Array<char16_t> chars, int32_t index, int32_t count)
{
    return EncodingCountToInt(EncodedLength(EncodingCharRange(chars, index, count)));
}

mr::String Encoding::GetString(mr::Array<uint8_t> bytes)
{
    if (!bytes)
        mr::Throw(mr::CreateArgumentNullException("bytes"));
    return GetString(bytes, 0, bytes.get_Length());
}

// Decodes into the thread's scratch buffer because the final length is known only afterwards; the
// string is then made from exactly n units.
mr::String Encoding::GetString(mr::Array<uint8_t> bytes, int32_t index, int32_t count)
{
    EncodingByteRange(bytes, index, count);
    DecodeScratch& scratch = t_DecodeScratch;
    char16_t* out = scratch.Reserve(MaxDecodedLength(static_cast<size_t>(count)));
    size_t n = DecodeTo(bytes.Data() + index, static_cast<size_t>(count), out);
    // Tested on the decoded length, not on count: a long run of multi-byte UTF-8 may still fit
    // once decoded.
    if (n > static_cast<size_t>(mr::kMaxStringLength))
        mr::ThrowOutOfMemory();
    mr::String s = mr::String::FromUtf16(out, n);
    // Must come after the string is built, since out points into the buffer that this may free.
    scratch.Trim();
    return s;
}

mr::Array<char16_t> Encoding::GetChars(mr::Array<uint8_t> bytes)
{
    if (!bytes)
        mr::Throw(mr::CreateArgumentNullException("bytes"));
    return GetChars(bytes, 0, bytes.get_Length());
}

mr::Array<char16_t> Encoding::GetChars(mr::Array<uint8_t> bytes, int32_t index, int32_t count)
{
    EncodingByteRange(bytes, index, count);
    DecodeScratch& scratch = t_DecodeScratch;
    char16_t* out = scratch.Reserve(MaxDecodedLength(static_cast<size_t>(count)));
    size_t n = DecodeTo(bytes.Data() + index, static_cast<size_t>(count), out);
    mr::Array<char16_t> a = mr::Array<char16_t>::New(static_cast<int64_t>(n));
    if (n)
        std::memcpy(a.Data(), out, n * sizeof(char16_t));
    // The units are already copied into the array, so the scratch storage may go.
    scratch.Trim();
    return a;
}

int32_t Encoding::GetCharCount(mr::Array<uint8_t> bytes)
{
    if (!bytes)
        mr::Throw(mr::CreateArgumentNullException("bytes"));
    return GetCharCount(bytes, 0, bytes.get_Length());
}

// Performs the full decode and discards the text, so the count agrees with what GetChars returns,
// replacements included.
int32_t Encoding::GetCharCount(mr::Array<uint8_t> bytes, int32_t index, int32_t count)
{
    EncodingByteRange(bytes, index, count);
    DecodeScratch& scratch = t_DecodeScratch;
    char16_t* out = scratch.Reserve(MaxDecodedLength(static_cast<size_t>(count)));
    size_t n = DecodeTo(bytes.Data() + index, static_cast<size_t>(count), out);
    scratch.Trim();
    // The cast cannot overflow: an encoding yields at most one unit per byte, or count / 2 + 1 for
    // UTF-16.
    return static_cast<int32_t>(n);
}

mr::Array<uint8_t> Encoding::GetPreamble()
{
    std::string_view p = PreambleBytes();
    // PreambleBytes is virtual, so this one body serves each encoding. Copying into a new array
    // keeps a caller's changes away from the literal behind the view.
    return mr::ByteArrayOf(p.data(), p.size());
}

// ---- UTF-8 ----

void UTF8Encoding::ctor()
{
    ctor(false);
}

void UTF8Encoding::ctor(bool encoderShouldEmitUTF8Identifier)
{
    Base::ctor(65001);
    emitIdentifier = encoderShouldEmitUTF8Identifier;
}

mr::String UTF8Encoding::get_WebName()
{
    return EncodingAsciiName("utf-8");
}

std::string_view UTF8Encoding::PreambleBytes()
{
    return emitIdentifier ? std::string_view("\xEF\xBB\xBF", 3) : std::string_view();
}

// Must follow the same cases as EncodeTo. An unpaired surrogate counts 3 because its replacement
// U+FFFD is written as EF BF BD.
size_t UTF8Encoding::EncodedLength(std::u16string_view units)
{
    size_t n = 0;
    const size_t length = units.size();
    for (size_t i = 0; i < length; ++i) {
        char16_t c = units[i];
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (EncodingIsHighSurrogate(c) && i + 1 < length && EncodingIsLowSurrogate(units[i + 1])) {
            n += 4;
            // The low half is already covered by the four bytes; without this step it would be
            // counted again as unpaired.
            ++i;
        } else
            n += 3;  // a BMP character, or the replacement of an unpaired surrogate
    }
    return n;
}

void UTF8Encoding::EncodeTo(std::u16string_view units, uint8_t* out)
{
    const size_t length = units.size();
    const char16_t* u = units.data();
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = u[i];
        if (c < 0x80) {
            *out++ = static_cast<uint8_t>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<uint8_t>(0xC0 | (c >> 6));
            *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (EncodingIsHighSurrogate(static_cast<char16_t>(c)) && i + 1 < length && EncodingIsLowSurrogate(u[i + 1])) {
                // Joins the pair into one code point. D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600, which is written as F0 9F 98 80.
                c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00u);
                ++i;
                *out++ = static_cast<uint8_t>(0xF0 | (c >> 18));
                *out++ = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
                *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
            } else {
                *out++ = 0xEF;
                *out++ = 0xBF;
                *out++ = 0xBD;
            }
        } else {
            *out++ = static_cast<uint8_t>(0xE0 | (c >> 12));
            *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
    }
}

// Well-formed sequences by lead byte: the number of continuation bytes and the allowed range
// of the first one (the others are 80–BF). An invalid lead has none.
struct Utf8LeadRule {
    uint8_t m_Follow;
    uint8_t m_Low;
    uint8_t m_High;
};

// The narrowed first ranges keep out what plain bit patterns would let through: E0 and F0 reject
// overlong forms, ED rejects the surrogates D800 to DFFF, and F4 stops at U+10FFFF. C0, C1 and F5
// to FF can start no valid sequence, and a continuation byte is no lead either. ED has to be
// tested before the wider E1 to EF range, which contains it.
static Utf8LeadRule Utf8RuleOf(uint8_t b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return {1, 0x80, 0xBF};
    if (b == 0xE0)
        return {2, 0xA0, 0xBF};
    if (b == 0xED)
        return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF)
        return {2, 0x80, 0xBF};
    if (b == 0xF0)
        return {3, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {3, 0x80, 0xBF};
    if (b == 0xF4)
        return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

// Each pass of the loop consumes at least one byte and writes no more units than the bytes it
// consumed, which is why the default MaxDecodedLength of one unit per byte is enough. A four-byte
// sequence writes two units.
size_t UTF8Encoding::DecodeTo(const uint8_t* s, size_t length, char16_t* out)
{
    char16_t* start = out;
    size_t i = 0;
    while (i < length) {
        uint8_t b = s[i];
        if (b < 0x80) {
            // A run of ASCII: eight bytes at a time while it lasts, then byte by byte.
            while (i + 8 <= length) {
                uint64_t word;
                // memcpy avoids an unaligned read. The mask tests the top bit of all eight bytes
                // at once, so byte order does not matter.
                std::memcpy(&word, s + i, 8);
                if (word & 0x8080808080808080ull)
                    break;
                for (int k = 0; k < 8; ++k)
                    out[k] = s[i + k];
                out += 8;
                i += 8;
            }
            // Handles the last few bytes, or the ASCII bytes in front of the first non-ASCII one
            // in the word that ended the loop above.
            while (i < length && s[i] < 0x80)
                *out++ = s[i++];
            continue;
        }
        // The common well-formed two- and three-byte forms, checked inline.
        if (b >= 0xC2 && b <= 0xDF && i + 1 < length && (s[i + 1] & 0xC0) == 0x80) {
            *out++ = static_cast<char16_t>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if ((b & 0xF0) == 0xE0 && i + 2 < length && (s[i + 2] & 0xC0) == 0x80) {
            uint8_t t = s[i + 1];
            // Applies the special ranges of E0 and ED to the second byte. A sequence that fails
            // here is not dropped: it goes on to the general path below, which works out how many
            // bytes one replacement covers.
            bool ok = b == 0xE0 ? (t >= 0xA0 && t <= 0xBF) : b == 0xED ? (t >= 0x80 && t <= 0x9F) : (t & 0xC0) == 0x80;
            if (ok) {
                *out++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((t & 0x3F) << 6) | (s[i + 2] & 0x3F));
                i += 3;
                continue;
            }
        }
        Utf8LeadRule rule = Utf8RuleOf(b);
        // A stray continuation byte or an impossible lead becomes one replacement by itself, and
        // decoding resumes at the next byte.
        if (rule.m_Follow == 0) {
            *out++ = kEncodingReplacement;
            ++i;
            continue;
        }
        // Keeps only the payload bits of the lead: mask 0x1F with one following byte, 0x0F with
        // two, 0x07 with three.
        uint32_t c = b & (0x7F >> (rule.m_Follow + 1));
        // j counts the bytes accepted so far, lead included. It ends at m_Follow + 1 only if the
        // whole sequence was good.
        size_t j = 1;
        for (; j <= rule.m_Follow; ++j) {
            if (i + j >= length)
                break;
            uint8_t t = s[i + j];
            uint8_t low = j == 1 ? rule.m_Low : 0x80;
            uint8_t high = j == 1 ? rule.m_High : 0xBF;
            if (t < low || t > high)
                break;
            c = (c << 6) | (t & 0x3F);
        }
        if (j <= rule.m_Follow) {
            // The maximal prefix of a well-formed sequence becomes one replacement character.
            *out++ = kEncodingReplacement;
            // The offending byte is not consumed, as it may start a character of its own. E2 82 41
            // gives one replacement for E2 82 and then "A"; E0 80 stops at j = 1, so the 80 gets
            // its own replacement.
            i += j;
            continue;
        }
        i += j;
        if (c >= 0x10000) {
            // Splits the code point into a surrogate pair: 0x1F600 becomes 0xF600, whose upper
            // bits give D83D and whose low ten bits give DE00.
            c -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(c);
        }
    }
    return static_cast<size_t>(out - start);
}

// Returns less than length only when the buffer ends inside a sequence that later bytes could
// still complete. With 5 bytes ending in E2 82 it returns 3, and the caller should put the other
// two in front of the next piece.
size_t UTF8Encoding::CompletePrefix(const uint8_t* bytes, size_t length)
{
    // Look back at most three bytes for a lead byte whose sequence the buffer cuts short.
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        uint8_t b = bytes[length - back];
        if ((b & 0xC0) == 0x80)
            continue;  // a continuation byte: keep looking for its lead
        Utf8LeadRule rule = Utf8RuleOf(b);
        // back - 1 bytes follow the lead, so the sequence is incomplete exactly when the lead asks
        // for at least back of them. E2 82 AC has back = 3 and needs 2, so it is whole.
        if (rule.m_Follow >= back) {
            // Hold the lead back only when what follows it so far is still well formed.
            bool wellFormed = true;
            for (size_t k = 1; k < back; ++k) {
                uint8_t t = bytes[length - back + k];
                uint8_t low = k == 1 ? rule.m_Low : 0x80;
                uint8_t high = k == 1 ? rule.m_High : 0xBF;
                if (t < low || t > high)
                    wellFormed = false;
            }
            // A broken tail such as E0 80 cannot be repaired by more bytes, so it is released at
            // once and DecodeTo replaces it.
            if (wellFormed)
                return length - back;
        }
        return length;
    }
    // Reached when the bytes looked at were all continuation bytes, or the buffer is empty. Three
    // in a row either finish a four-byte character or are stray, so there is nothing to wait for.
    return length;
}

// ---- ASCII ----

void ASCIIEncoding::ctor()
{
    Base::ctor(20127);
}

mr::String ASCIIEncoding::get_WebName()
{
    return EncodingAsciiName("us-ascii");
}

size_t ASCIIEncoding::EncodedLength(std::u16string_view units)
{
    return SingleByteEncodedLength(units);
}

void ASCIIEncoding::EncodeTo(std::u16string_view units, uint8_t* out)
{
    // U+00E9 is above this limit and becomes "?", while Latin-1 with its limit of 0x100 writes it
    // as the byte E9.
    SingleByteEncodeTo(units, out, 0x80);
}

size_t ASCIIEncoding::DecodeTo(const uint8_t* bytes, size_t length, char16_t* out)
{
    // One unit per byte, so the result length equals the input length even when bytes are
    // replaced.
    for (size_t i = 0; i < length; ++i)
        out[i] = bytes[i] < 0x80 ? bytes[i] : u'?';
    return length;
}

// ---- UTF-16 ----

void UnicodeEncoding::ctor()
{
    ctor(false, true);
}

void UnicodeEncoding::ctor(bool isBigEndian, bool writeByteOrderMark)
{
    Base::ctor(isBigEndian ? 1201 : 1200);
    bigEndian = isBigEndian;
    byteOrderMark = writeByteOrderMark;
}

mr::String UnicodeEncoding::get_WebName()
{
    return EncodingAsciiName(bigEndian ? "utf-16BE" : "utf-16");
}

std::string_view UnicodeEncoding::PreambleBytes()
{
    if (!byteOrderMark)
        return {};
    return bigEndian ? std::string_view("\xFE\xFF", 2) : std::string_view("\xFF\xFE", 2);
}

size_t UnicodeEncoding::EncodedLength(std::u16string_view units)
{
    // Two bytes per unit holds for replaced surrogates too, since U+FFFD is also a single unit.
    return units.size() * 2;
}

void UnicodeEncoding::EncodeTo(std::u16string_view units, uint8_t* out)
{
    const size_t length = units.size();
    for (size_t i = 0; i < length; ++i) {
        char16_t c = units[i];
        // The neighbours are read from units, which is never changed, so a replacement does not
        // affect how the next unit is judged. In high, high, low the first is replaced and the
        // other two are kept as a pair; in high, low, low only the last is replaced.
        if (EncodingIsHighSurrogate(c) && i + 1 < length && EncodingIsLowSurrogate(units[i + 1])) {
            // A pair is written as it is.
        } else if (EncodingIsLowSurrogate(c) && i > 0 && EncodingIsHighSurrogate(units[i - 1])) {
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kEncodingReplacement;
        }
        uint8_t lo = static_cast<uint8_t>(c & 0xFF), hi = static_cast<uint8_t>(c >> 8);
        *out++ = bigEndian ? hi : lo;
        *out++ = bigEndian ? lo : hi;
    }
}

// Assembles the units first and repairs them in place in a second pass, where both halves of a
// pair can be compared as whole units whatever the byte order. Five bytes give two units plus one
// replacement, which fills the length / 2 + 1 units of MaxDecodedLength.
size_t UnicodeEncoding::DecodeTo(const uint8_t* bytes, size_t length, char16_t* out)
{
    size_t n = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        out[n++] = bigEndian ? static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]) : static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    // Unpaired surrogates in the units become replacements.
    for (size_t i = 0; i < n; ++i) {
        if (EncodingIsHighSurrogate(out[i]) && i + 1 < n && EncodingIsLowSurrogate(out[i + 1]))
            ++i;
        else if (out[i] >= 0xD800 && out[i] <= 0xDFFF)
            out[i] = kEncodingReplacement;
    }
    // Runs after the repair pass and adds the one unit that MaxDecodedLength reserves beyond
    // length / 2.
    if (length & 1)
        out[n++] = kEncodingReplacement;  // a trailing odd byte
    return n;
}

size_t UnicodeEncoding::CompletePrefix(const uint8_t* bytes, size_t length)
{
    // Drops a trailing odd byte, which is half a unit: length 5 gives 4. If the unit ending there
    // is a high surrogate, the result falls to 2.
    size_t even = length & ~size_t(1);
    // Keep a trailing high surrogate for the unit that may complete it.
    if (even >= 2) {
        char16_t last = bigEndian ? static_cast<char16_t>((bytes[even - 2] << 8) | bytes[even - 1])
                                  : static_cast<char16_t>(bytes[even - 2] | (bytes[even - 1] << 8));
        if (EncodingIsHighSurrogate(last))
            even -= 2;
    }
    return even;
}

// ---- Latin-1 ----

void Latin1Encoding::ctor()
{
    Base::ctor(28591);
}

mr::String Latin1Encoding::get_WebName()
{
    return EncodingAsciiName("iso-8859-1");
}

size_t Latin1Encoding::EncodedLength(std::u16string_view units)
{
    return SingleByteEncodedLength(units);
}

void Latin1Encoding::EncodeTo(std::u16string_view units, uint8_t* out)
{
    SingleByteEncodeTo(units, out, 0x100);
}

size_t Latin1Encoding::DecodeTo(const uint8_t* bytes, size_t length, char16_t* out)
{
    // Each byte value is the code point itself, so no input is invalid and nothing is replaced.
    for (size_t i = 0; i < length; ++i)
        out[i] = bytes[i];
    return length;
}

}  // namespace System::Text
