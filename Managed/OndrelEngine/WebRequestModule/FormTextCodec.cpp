/*
 * Escapes byte arrays for URLs and form bodies and turns them back. The two Url methods only pass
 * the tables set by the static constructor to the general Encode and Decode, which take the escape
 * byte and space replacement as arguments and so serve other schemes too. Encode builds a
 * 256-entry table, measures the output and then writes it into an array of exactly that size.
 * Decode walks the input once and collects into a vector, because its output length is not known
 * beforehand. Inputs are only read; the result is a new array.
 */
#include "Managed/OndrelEngine/WebRequestModule/FormTextCodec.h"

#include <cstring>
#include <vector>

#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"

namespace OndrelEngine::Networking
{
namespace
{
// Everything printable but letters, digits and "-._~" (which stay as they are in a URL).
constexpr const char* kUrlForbidden = "!\"#$%&'()*+,/:;<=>?@[\\]^`{|}";
constexpr const char* kHexDigitsLower = "0123456789abcdef";
constexpr const char* kHexDigitsUpper = "0123456789ABCDEF";

mr::Array<uint8_t> AsciiBytes(const char* text)
{
    return System::Text::Encoding::get_ASCII()->GetBytes(mr::String::FromUtf8(text));
}

mr::Array<uint8_t> ToArray(const std::vector<uint8_t>& bytes)
{
    // The copy is skipped for an empty vector, whose data pointer may be null; the result is then
    // an empty array, not a null one.
    mr::Array<uint8_t> result = mr::Array<uint8_t>::New(static_cast<int64_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(result.Data(), bytes.data(), bytes.size());
    return result;
}

int32_t DigitValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'K')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c;
}
} // namespace

void FormTextCodec::cctor()
{
    Statics& s = StaticsStorage();
    s.urlEscapeByte = '%';
    s.urlSpaceReplacement = mr::Array<uint8_t>::New(1);
    // '+' is also in the forbidden set, so a literal plus is encoded as %2B and decoding can tell
    // it from a space.
    s.urlSpaceReplacement.Data()[0] = '+';
    s.urlForbidden = AsciiBytes(kUrlForbidden);
    s.hexDigitsLower = AsciiBytes(kHexDigitsLower);
    s.hexDigitsUpper = AsciiBytes(kHexDigitsUpper);
}

mr::Array<uint8_t> FormTextCodec::UrlEncodeBytes(mr::Array<uint8_t> input)
{
    Statics& s = S();
    return Encode(input, s.urlEscapeByte, s.urlSpaceReplacement, s.urlForbidden, s.hexDigitsUpper);
}

mr::Array<uint8_t> FormTextCodec::UrlDecodeBytes(mr::Array<uint8_t> input)
{
    Statics& s = S();
    return Decode(input, s.urlEscapeByte, s.urlSpaceReplacement);
}

mr::Array<uint8_t> FormTextCodec::Encode(mr::Array<uint8_t> input, uint8_t escape, mr::Array<uint8_t> space, mr::Array<uint8_t> forbidden,
    mr::Array<uint8_t> digits)
{
    const int32_t length = input.get_Length();
    const int32_t spaceLength = space.get_Length();
    const int32_t forbiddenLength = forbidden.get_Length();
    // The digits are indexed by a half byte, 0 to 15, so a shorter alphabet is refused before the
    // table is built.
    if (digits.get_Length() < 16)
        mr::Throw<System::IndexOutOfRangeException>();
    // Each byte's output, up to three bytes, with its length in the fourth: one lookup and one
    // four-byte store per byte, with no branch on the byte's kind (a space replacement longer
    // than three bytes takes the byte-by-byte loop instead).
    const uint8_t* digitBytes = digits.Data();
    const uint8_t* spaceBytes = space.Data();
    uint8_t code[256][4];
    for (int b = 0; b < 256; ++b)
    {
        // The default rule: bytes 32 to 126 stand for themselves, the rest are escaped. Byte 0xE9
        // gives the escape byte, digit 14 and digit 9, which is %E9 with the URL tables.
        const bool escaped = b < 32 || b > 126;
        code[b][0] = escaped ? escape : static_cast<uint8_t>(b);
        code[b][1] = escaped ? digitBytes[b >> 4] : 0;
        code[b][2] = escaped ? digitBytes[b & 15] : 0;
        code[b][3] = escaped ? 3 : 1;
    }
    const uint8_t* forbiddenBytes = forbidden.Data();
    // Overrides the default entries, so '&' (0x26) becomes %26. A byte listed twice just gets the
    // same entry again.
    for (int32_t i = 0; i < forbiddenLength; ++i)
    {
        const uint8_t b = forbiddenBytes[i];
        code[b][0] = escape;
        code[b][1] = digitBytes[b >> 4];
        code[b][2] = digitBytes[b & 15];
        code[b][3] = 3;
    }
    // The space entry is set last, so the replacement wins even if the forbidden set contains a
    // space. A replacement of length 0 drops spaces from the output.
    constexpr uint8_t kSpace = ' ';
    const bool shortSpace = spaceLength <= 3;
    if (shortSpace)
    {
        for (int k = 0; k < 3; ++k)
            code[kSpace][k] = k < spaceLength ? spaceBytes[k] : 0;
        code[kSpace][3] = static_cast<uint8_t>(spaceLength);
    }
    else
        code[kSpace][3] = 0; // counted and written apart below
    const uint8_t* in = input.Data();
    // First pass: the exact output length, so that the result is written in place once.
    int64_t outLength = 0;
    // With the URL tables, "a b&" counts 1 + 1 + 1 + 3 = 6 bytes, for "a+b%26".
    for (int32_t i = 0; i < length; ++i)
        outLength += code[in[i]][3];
    if (!shortSpace)
    {
        // The table gives a space length 0 in this case, so the first sum left spaces out and they
        // are added here at their full length.
        int64_t spaces = 0;
        for (int32_t i = 0; i < length; ++i)
            spaces += in[i] == ' ';
        outLength += spaces * spaceLength;
    }
    mr::Array<uint8_t> result = mr::Array<uint8_t>::New(outLength);
    uint8_t* out = result.Data();
    uint8_t* const outEnd = out + outLength;
    int32_t i = 0;
    if (shortSpace)
    {
        // Four bytes are stored for each input byte, so this stops while four still fit.
        for (; i < length && outEnd - out >= 4; ++i)
        {
            // The store may write up to three bytes too many, the length byte among them. They
            // land inside the result and later output overwrites them, because out advances by the
            // true length alone.
            std::memcpy(out, code[in[i]], 4);
            out += code[in[i]][3];
        }
        // Fewer than four bytes of room remain, so the tail copies exact lengths; a four-byte
        // store here would run past the array.
        for (; i < length; ++i)
        {
            std::memcpy(out, code[in[i]], code[in[i]][3]);
            out += code[in[i]][3];
        }
        return result;
    }
    for (; i < length; ++i)
    {
        const uint8_t b = in[i];
        if (b == ' ')
        {
            for (int32_t k = 0; k < spaceLength; ++k)
                *out++ = spaceBytes[k];
        }
        else
        {
            std::memcpy(out, code[b], code[b][3]);
            out += code[b][3];
        }
    }
    return result;
}

mr::Array<uint8_t> FormTextCodec::Decode(mr::Array<uint8_t> input, uint8_t escape, mr::Array<uint8_t> space)
{
    const int32_t length = input.get_Length();
    const int32_t spaceLength = space.get_Length();
    std::vector<uint8_t> out;
    // Each step consumes at least one input byte and emits exactly one, so the output never
    // outgrows this reservation.
    out.reserve(static_cast<size_t>(length));
    const uint8_t* in = input.Data();
    int32_t i = 0;
    while (i < length)
    {
        // The length test is essential: MatchesAt accepts an empty pattern everywhere, and
        // advancing by 0 would loop forever. The replacement is tried before the escape, so it
        // takes precedence if it begins with the escape byte.
        if (MatchesAt(input, i, space) && spaceLength > 0)
        {
            out.push_back(' ');
            i += spaceLength;
        }
        else if (in[i] == escape && i + 2 < length)
        {
            // Reached only when two bytes follow the escape: "%41" becomes 'A', while in "a%4" the
            // '%' and the '4' are copied as they stand.
            out.push_back(HexPairToByte(input, i + 1));
            i += 3;
        }
        else
        {
            out.push_back(in[i]);
            i += 1;
        }
    }
    return ToArray(out);
}

uint8_t FormTextCodec::HexPairToByte(mr::Array<uint8_t> bytes, int32_t offset)
{
    const int32_t length = bytes.get_Length();
    // Compared against length - 2 so that both bytes exist; an array shorter than two bytes makes
    // every offset fail.
    if (offset < 0 || offset > length - 2)
        mr::Throw<System::IndexOutOfRangeException>();
    const uint8_t* data = bytes.Data();
    uint8_t result = 0;
    for (int32_t k = 0; k < 2; ++k)
    {
        const int32_t d = DigitValue(data[offset + k]);
        if (d > 15)
            return '?';
        // The first digit moves up by a factor of 16 when the second arrives: "4a" gives 4, then 4
        // * 16 + 10 = 74.
        result = static_cast<uint8_t>(result * 16 + d);
    }
    return result;
}

mr::Array<uint8_t> FormTextCodec::ByteToHexPair(uint8_t value, mr::Array<uint8_t> digits)
{
    if (digits.get_Length() < 16)
        mr::Throw<System::IndexOutOfRangeException>();
    mr::Array<uint8_t> pair = mr::Array<uint8_t>::New(2);
    // The high half comes first, so 0x2F gives digits 2 and 15, "2F" with the upper-case alphabet.
    // HexPairToByte reads pairs in the same order.
    pair.Data()[0] = digits.Data()[value >> 4];
    pair.Data()[1] = digits.Data()[value & 15];
    return pair;
}

bool FormTextCodec::ContainsByte(mr::Array<uint8_t> bytes, uint8_t value)
{
    const int32_t length = bytes.get_Length();
    // An empty array contains nothing; the length test answers that before its data is looked at.
    return length > 0 && std::memchr(bytes.Data(), value, static_cast<size_t>(length)) != nullptr;
}

bool FormTextCodec::MatchesAt(mr::Array<uint8_t> bytes, int32_t index, mr::Array<uint8_t> pattern)
{
    const int32_t length = bytes.get_Length();
    const int32_t patternLength = pattern.get_Length();
    // The pattern must fit wholly between index and the end, which also keeps the memcmp below
    // within the array. A negative index is a mismatch, not an error.
    if (index < 0 || static_cast<int64_t>(length) - index < patternLength)
        return false;
    if (patternLength == 0)
        return true;
    return std::memcmp(bytes.Data() + index, pattern.Data(), static_cast<size_t>(patternLength)) == 0;
}
} // namespace OndrelEngine::Networking

MR_DESCRIBE(OndrelEngine::Networking::FormTextCodec, c)
{
    // The tables are described as private fields, so scripts reach them only through the URL
    // methods, while the general methods take their tables from the caller.
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "FormTextCodec").Sealed();
    MR_STATIC_FIELD(c, urlEscapeByte, mr::Private);
    MR_STATIC_FIELD(c, urlSpaceReplacement, mr::Private);
    MR_STATIC_FIELD(c, urlForbidden, mr::Private);
    MR_STATIC_FIELD(c, hexDigitsLower, mr::Private);
    MR_STATIC_FIELD(c, hexDigitsUpper, mr::Private);
    MR_STATIC_METHOD(c, UrlEncodeBytes, mr::Public);
    MR_STATIC_METHOD(c, UrlDecodeBytes, mr::Public);
    MR_STATIC_METHOD(c, Encode, mr::Public);
    MR_STATIC_METHOD(c, Decode, mr::Public);
    MR_STATIC_METHOD(c, HexPairToByte, mr::Public);
    MR_STATIC_METHOD(c, ByteToHexPair, mr::Public);
    MR_STATIC_METHOD(c, ContainsByte, mr::Public);
    MR_STATIC_METHOD(c, MatchesAt, mr::Public);
}
