#include "Modules/OndrelWebRequest/HeaderHelper.h"

#include "Modules/OndrelWebRequest/WebErrors.h"

#include <cstring>

namespace
{
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The bytes a header name may hold: visible ASCII other than the 17 separators.
struct TokenTable
{
    bool allowed[256] = {};
    constexpr TokenTable()
    {
        for (int c = 0x21; c <= 0x7E; ++c)
            allowed[c] = true;
        for (char c : std::string_view("()<>@,;:\\\"/[]?={}"))
            allowed[static_cast<unsigned char>(c)] = false;
    }
};
constexpr TokenTable kTokenTable;

// Value bytes that need no state: printable ASCII other than quotes, backslash and parentheses.
struct PlainValueTable
{
    bool plain[256] = {};
    constexpr PlainValueTable()
    {
        for (int c = 0x20; c <= 0x7E; ++c)
            plain[c] = true;
        for (char c : std::string_view("\"\\()"))
            plain[static_cast<unsigned char>(c)] = false;
    }
};
constexpr PlainValueTable kPlainValueTable;

// The framing, connection and identity headers the transport and the engine set. Compared
// without regard to case: HTTP names are case-insensitive, so "content-length" would override
// the framing just as well as "Content-Length".
constexpr std::string_view kForbiddenNames[] = {
    "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection", "Content-Length",
    "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer", "Transfer-Encoding", "Upgrade",
    "Via", "X-Ondrel-Version",
};
} // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

HeaderHelper::HeaderHelper() : m_Headers(kMemWebRequest)
{
}

uint32_t HeaderHelper::HashName(std::string_view name)
{
    // Eight bytes at a time with bit 5 set in each: upper- and lower-case letters hash alike
    // (a few other bytes pair up too, which only costs a full comparison).
    constexpr uint64_t kFold = 0x2020202020202020ull;
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ name.size();
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8)
    {
        uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        hash = (hash ^ (word | kFold)) * 0xFF51AFD7ED558CCDull;
    }
    if (i < name.size())
    {
        uint64_t word = 0;
        std::memcpy(&word, name.data() + i, name.size() - i);
        hash = (hash ^ (word | (kFold >> (8 * (8 - (name.size() - i)))))) * 0xFF51AFD7ED558CCDull;
    }
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

HeaderHelper::Header* HeaderHelper::FindHeader(std::string_view name, uint32_t hash)
{
    for (Header& header : m_Headers)
        if (header.nameHash == hash && EqualsIgnoringAsciiCase(std::string_view(header.name.c_str(), header.name.size()), name))
            return &header;
    return nullptr;
}

const core::string* HeaderHelper::Find(std::string_view name) const
{
    Header* header = const_cast<HeaderHelper*>(this)->FindHeader(name, HashName(name));
    return header != nullptr ? &header->value : nullptr;
}

void HeaderHelper::Set(std::string_view name, std::string_view value, SetMode mode)
{
    const uint32_t hash = HashName(name);
    if (Header* header = FindHeader(name, hash))
    {
        if (mode == kAppend)
        {
            header->value.append(",", 1);
            header->value.append(value.data(), value.size());
        }
        else
            header->value.assign(value.data(), value.size());
        return;
    }
    if (m_Headers.capacity() == 0)
        m_Headers.reserve(kInitialCapacity);
    m_Headers.emplace_back();
    Header& added = m_Headers.back();
    added.name.assign(name.data(), name.size());
    added.value.assign(value.data(), value.size());
    added.nameHash = hash;
}

int32_t HeaderHelper::SetChecked(std::string_view name, std::string_view value)
{
    const int32_t code = CheckRequestHeader(name, value);
    if (code == kWebErrorOK)
        Set(name, value, kReplace);
    return code;
}

bool HeaderHelper::IsValidName(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (!kTokenTable.allowed[static_cast<unsigned char>(c)])
            return false;
    return true;
}

bool HeaderHelper::IsValidValue(std::string_view value, bool commentsAllowed)
{
    bool inQuotes = false;
    int depth = 0;
    for (size_t i = 0; i < value.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (kPlainValueTable.plain[c])
            continue;
        if (c == '\r')
        {
            // Only a folded line: CR LF followed by a space or a tab, taken as one.
            if (i + 2 >= value.size() || value[i + 1] != '\n' || (value[i + 2] != ' ' && value[i + 2] != '\t'))
                return false;
            i += 2;
            continue;
        }
        if (c == '"')
        {
            inQuotes = !inQuotes;
            continue;
        }
        if (c == '\\')
        {
            if (!inQuotes)
                return false;
            // The escaped byte is held to the same rule as the rest: an escaped CR or LF would
            // otherwise end the header line on the wire.
            if (++i >= value.size())
                return false;
            const unsigned char escaped = static_cast<unsigned char>(value[i]);
            if (escaped < 0x20 || escaped >= 0x7F)
                return false;
            continue;
        }
        if (c < 0x20 || c >= 0x7F)
            return false;
        if (!inQuotes)
        {
            if (c == '(')
            {
                if (!commentsAllowed)
                    return false;
                ++depth;
            }
            else if (c == ')')
            {
                if (depth == 0)
                    return false;
                --depth;
            }
        }
    }
    return !inQuotes && depth == 0;
}

bool HeaderHelper::IsForbiddenName(std::string_view name)
{
    using namespace std::string_view_literals;
    if (StartsWithIgnoringAsciiCase(name, "sec-"sv) || StartsWithIgnoringAsciiCase(name, "proxy-"sv))
        return true;
    for (std::string_view forbidden : kForbiddenNames)
        if (EqualsIgnoringAsciiCase(name, forbidden))
            return true;
    return false;
}

int32_t HeaderHelper::CheckRequestHeader(std::string_view name, std::string_view value)
{
    if (!IsValidName(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    using namespace std::string_view_literals;
    const bool commentsAllowed = !EqualsIgnoringAsciiCase(name, "Accept-Encoding"sv) && !EqualsIgnoringAsciiCase(name, "Accept-Language"sv) &&
                                 !EqualsIgnoringAsciiCase(name, "From"sv);
    if (!IsValidValue(value, commentsAllowed))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    if (IsForbiddenName(name))
        return kWebErrorCannotOverrideSystemHeaders;
    return kWebErrorOK;
}
