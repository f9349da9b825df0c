#include "Modules/OndrelWebRequest/HeaderHelper.h"

#include "Modules/OndrelWebRequest/WebErrors.h"

namespace
{
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSeparator(unsigned char c)
{
    switch (c)
    {
        case '(': case ')': case '<': case '>': case '@': case ',': case ';': case ':': case '\\':
        case '"': case '/': case '[': case ']': case '?': case '=': case '{': case '}':
            return true;
        default:
            return false;
    }
}

// The framing, connection and identity headers the transport and the engine set. Compared
// without regard to case: HTTP names are case-insensitive, so "content-length" would override
// the framing just as well as "Content-Length".
const char* const kForbiddenNames[] = {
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

HeaderHelper::Header* HeaderHelper::FindHeader(std::string_view name)
{
    for (Header& header : m_Headers)
        if (EqualsIgnoringAsciiCase(std::string_view(header.name.c_str(), header.name.size()), name))
            return &header;
    return nullptr;
}

const core::string* HeaderHelper::Find(std::string_view name) const
{
    Header* header = const_cast<HeaderHelper*>(this)->FindHeader(name);
    return header != nullptr ? &header->value : nullptr;
}

void HeaderHelper::Set(std::string_view name, std::string_view value, SetMode mode)
{
    if (Header* header = FindHeader(name))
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
    Header header{core::string(name.data(), name.size(), kMemWebRequest), core::string(value.data(), value.size(), kMemWebRequest)};
    m_Headers.push_back(std::move(header));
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
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x21 || u > 0x7E || IsSeparator(u))
            return false;
    }
    return true;
}

bool HeaderHelper::IsValidValue(std::string_view value, bool commentsAllowed)
{
    bool inQuotes = false;
    int depth = 0;
    for (size_t i = 0; i < value.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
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
    if (StartsWithIgnoringAsciiCase(name, "sec-") || StartsWithIgnoringAsciiCase(name, "proxy-"))
        return true;
    for (const char* forbidden : kForbiddenNames)
        if (EqualsIgnoringAsciiCase(name, forbidden))
            return true;
    return false;
}

int32_t HeaderHelper::CheckRequestHeader(std::string_view name, std::string_view value)
{
    if (!IsValidName(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    const bool commentsAllowed = !EqualsIgnoringAsciiCase(name, "Accept-Encoding") && !EqualsIgnoringAsciiCase(name, "Accept-Language") &&
                                 !EqualsIgnoringAsciiCase(name, "From");
    if (!IsValidValue(value, commentsAllowed))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    if (IsForbiddenName(name))
        return kWebErrorCannotOverrideSystemHeaders;
    return kWebErrorOK;
}
