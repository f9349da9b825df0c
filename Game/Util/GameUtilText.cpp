// GameUtil's text helpers: wrapping, cutting, version texts, comparisons and conversions.
#include "Game/Util/GameUtil.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Platform/ManagedRuntime/Corlib/RegularExpressions/Regex.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"

namespace Brelloq
{
namespace
{
// Cuts, cleans, compares and converts texts, counting lengths and positions in UTF-16 units rather
// than visible characters. Wrapping takes one source line at a time: WrapText asks FindWrapLength
// where an over-long piece ends, then corrects a cut that falls inside a surrogate pair. Version
// parsing first passes the text through StripVersionText. CompareOrdinal depends on the shared
// comparer that cctor stores; the other functions work from their arguments.
constexpr char16_t kLineFeed = u'\n';

// A character above U+FFFF takes two units, high half first: U+1F600 is D83D DE00.
bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
// The class library's white-space test, with its Latin-1 rule inline (the wrap tests every unit).
inline bool IsWhite(char16_t c)
{
    // The no-break space (0xA0) counts as white, so a line may break there too.
    if (c <= 0xFF)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0;
    return mr::IsWhiteSpaceUnit(c);
}
} // namespace

// The caller must guarantee width units from pos on, as there is no bounds check here. With "hello
// big world", pos 0 and width 8, the scan starts at the "i" of "big", meets the space at 5 and
// returns 5. The result is 0 when the white run starts at pos itself.
int32_t GameUtil::FindWrapLength(mr::String text, int32_t pos, int32_t width)
{
    std::u16string_view units = text.View();
    for (int32_t i = width - 1; i >= 0; --i)
    {
        if (!IsWhite(units[size_t(pos + i)]))
            continue;
        while (i > 0 && IsWhite(units[size_t(pos + i - 1)]))
            --i;
        return i;
    }
    return width;
}

mr::String GameUtil::WrapText(mr::String text, int32_t width)
{
    // This also keeps the division in the reserve below from dividing by zero.
    if (width < 1)
        return text;
    std::u16string_view units = text.View();
    const int32_t length = static_cast<int32_t>(units.size());
    // Built in one native buffer and turned into a text once: a builder's append per piece would
    // cost more than the scan.
    std::u16string out;
    out.reserve(units.size() + units.size() / static_cast<size_t>(width) + 1);
    int32_t pos = 0;
    while (pos < length)
    {
        const size_t feed = units.find(kLineFeed, static_cast<size_t>(pos));
        const int32_t lineEnd = feed == std::u16string_view::npos ? length : static_cast<int32_t>(feed);
        // A final line feed adds no extra empty line: "a" and "a\n" both give "a\n".
        const int32_t nextStart = feed == std::u16string_view::npos ? length : lineEnd + 1;
        if (pos == lineEnd)
        {
            out.push_back(kLineFeed);
            pos = nextStart;
            continue;
        }
        while (pos < lineEnd)
        {
            // Only a remainder longer than width is searched, which meets FindWrapLength's
            // precondition.
            int32_t piece = lineEnd - pos > width ? FindWrapLength(text, pos, width) : lineEnd - pos;
            // A hard break between the halves of a surrogate pair would leave two broken
            // characters: break before the pair, or after it when the piece would be empty.
            if (piece > 0 && pos + piece < lineEnd && IsHighSurrogate(units[size_t(pos + piece - 1)]) &&
                IsLowSurrogate(units[size_t(pos + piece)]))
                piece = piece > 1 ? piece - 1 : piece + 1;
            out.append(units.substr(static_cast<size_t>(pos), static_cast<size_t>(piece)));
            out.push_back(kLineFeed);
            pos += piece;
            // This skip also guarantees progress: a piece of 0 means the unit at pos is white, so
            // pos still moves on.
            while (pos < lineEnd && IsWhite(units[size_t(pos)]))
                ++pos;
        }
        pos = nextStart;
    }
    return mr::String::FromUtf16(out.data(), out.size());
}

mr::String GameUtil::Truncate(mr::String text, int32_t count)
{
    // The smaller length keeps Substring within the text: "abc" with count 5 stays "abc".
    return text.Substring(0, std::min(text.get_Length(), count));
}

mr::String GameUtil::StripVersionText(mr::String text)
{
    if (mr::String::IsNullOrEmpty(text))
        return text;
    // Both alternatives can match in one call. A text without digits becomes empty, which
    // TryParseVersion then reports as false.
    return System::Text::RegularExpressions::Regex::Replace(text, u"^[^0-9]+|\\s+$"_ms, mr::String::Empty());
}

bool GameUtil::TryParseVersion(mr::String text, mr::Ref<System::Version>& version)
{
    version = nullptr;
    if (mr::String::IsNullOrEmpty(text))
        return false;
    if (!System::Version::TryParse(StripVersionText(text), version))
    {
        version = nullptr;
        return false;
    }
    return true;
}

mr::String GameUtil::ApplyUrlSubstitutions(mr::String text)
{
    // The percent sign itself is left alone, so existing escapes survive: "a b+c%20" becomes
    // "a%20b%2Bc%20".
    return text.Replace(u" "_ms, u"%20"_ms).Replace(u"+"_ms, u"%2B"_ms);
}

int32_t GameUtil::CompareOrdinal(mr::String a, mr::String b)
{
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    return S().ordinalComparer->Compare(a, b);
}

mr::String GameUtil::ToBinaryText(int32_t value)
{
    // Unsigned, so that the right shift brings in zeros and the loop ends for negative values too.
    uint32_t bits = static_cast<uint32_t>(value);
    char16_t digits[32];
    int32_t count = 0;
    do
    {
        // Digits fill the buffer from its end, lowest bit first: 6 writes 0, 1, 1 into slots 31,
        // 30, 29 and reads "110". The do-while gives 0 its single digit.
        digits[31 - count++] = (bits & 1u) != 0 ? u'1' : u'0';
        bits >>= 1;
    } while (bits != 0);
    return mr::String::FromUtf16(digits + 32 - count, size_t(count));
}

mr::Array<uint8_t> GameUtil::ToAsciiBytes(mr::String text)
{
    const int32_t length = text.get_Length();
    std::u16string_view units = text.View();
    mr::Array<uint8_t> bytes = mr::Array<uint8_t>::New(length);
    // A surrogate pair yields two question marks, since each unit is converted alone.
    for (int32_t i = 0; i < length; ++i)
        bytes[i] = units[size_t(i)] < 128 ? static_cast<uint8_t>(units[size_t(i)]) : static_cast<uint8_t>('?');
    return bytes;
}

mr::String GameUtil::BytesToText(mr::Array<uint8_t> bytes)
{
    if (!bytes || bytes.get_Length() == 0)
    {
        OndrelEngine::Debug::LogError(u"There are no bytes to read as text."_ms);
        return mr::String::Empty();
    }
    return System::Text::Encoding::get_UTF8()->GetString(bytes);
}
} // namespace Brelloq
