/*
 * Parses URL text into parts, builds file URLs, and implements header fields, request copies and
 * HTTP responses. URLWithString checks all characters and escapes first, then cuts pieces off a
 * shrinking remainder until only the path is left; FileURLWithPath escapes a path and sends it
 * through the same parser. The parts stay escaped as written, and the accessors for user, password
 * and file path decode on each call. Header lookups share one case-blind comparison, which the
 * response also relies on to find its length.
 */
#include "Platform/Foundation/NSURL.h"

#include <cctype>
#include <cstdlib>

#include "Platform/Foundation/BoundStreamPair.h"

namespace
{
int URLHexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Negative marks a character that is no hex digit; callers test for it before using the value.
    return -1;
}

// The characters a URL may hold as written: RFC 3986's unreserved, reserved and '%'.
bool IsURLCharacter(unsigned char c)
{
    if (std::isalnum(c))
        return true;
    switch (c)
    {
    case '-': case '.': case '_': case '~': case ':': case '/': case '?': case '#': case '[': case ']':
    case '@': case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    // '%' passes here by itself; URLWithString checks separately that two hex digits follow.
    case ';': case '=': case '%':
        return true;
    default:
        return false;
    }
}

bool IsValidScheme(const std::string& scheme)
{
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0])))
        return false;
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}
} // namespace

// Makes a single pass and never rereads its output, so "%2541" becomes "%41" and not "A". A '+'
// stays a '+'.
std::string PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            const int high = URLHexDigitValue(text[i + 1]);
            const int low = URLHexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0)
            {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

NSRef<NSURL> NSURL::URLWithString(const std::string& text)
{
    if (text.empty())
        return nullptr;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!IsURLCharacter(c))
            return nullptr;
        // Refuses an escape cut short by the end of the text, such as "%4", as well as one with
        // other characters in it.
        if (c == '%' && (i + 2 >= text.size() || URLHexDigitValue(text[i + 1]) < 0 || URLHexDigitValue(text[i + 2]) < 0))
            return nullptr;
    }
    NSRef<NSURL> url = MakeNSRef<NSURL>();
    url->m_Text = text;
    std::string rest = text;
    // Fragment, then query, then the scheme and authority.
    if (size_t hash = rest.find('#'); hash != std::string::npos)
    {
        if (rest.find('#', hash + 1) != std::string::npos)
            return nullptr; // a fragment cannot hold another fragment mark
        url->m_HasFragment = true;
        url->m_FragmentText = rest.substr(hash + 1);
        // The fragment goes first because it may hold '?', ':' and '/': "a?b#c?d" has the query
        // "b" and the fragment "c?d".
        rest.resize(hash);
    }
    if (size_t question = rest.find('?'); question != std::string::npos)
    {
        url->m_HasQuery = true;
        // Only the first '?' separates, so later ones stay part of the query.
        url->m_QueryText = rest.substr(question + 1);
        rest.resize(question);
    }
    const size_t colon = rest.find(':');
    const size_t slash = rest.find('/');
    // A colon after the first slash belongs to the path, so "/a:b" is a relative reference. A
    // colon at the very start leaves an empty scheme, which is refused.
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
    {
        std::string scheme = rest.substr(0, colon);
        if (!IsValidScheme(scheme))
            return nullptr;
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        url->m_Scheme = scheme;
        rest = rest.substr(colon + 1);
    }
    if (rest.compare(0, 2, "//") == 0)
    {
        url->m_HasAuthority = true;
        const size_t end = rest.find('/', 2);
        std::string authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        rest = end == std::string::npos ? std::string() : rest.substr(end);
        // The last '@' ends the user information, so "u@v@h" has the user "u@v" and the host "h".
        if (size_t at = authority.rfind('@'); at != std::string::npos)
        {
            const std::string userInfo = authority.substr(0, at);
            authority = authority.substr(at + 1);
            // The first ':' splits, so a password may contain more of them. The user is set
            // whenever an '@' was present, even if empty; LoggableString depends on that.
            if (size_t separator = userInfo.find(':'); separator != std::string::npos)
            {
                url->m_User = userInfo.substr(0, separator);
                url->m_Password = userInfo.substr(separator + 1);
            }
            else
            {
                url->m_User = userInfo;
            }
        }
        std::string host = authority;
        std::string port;
        // A bracketed host contains colons of its own, so the port is looked for only after the
        // ']': "[::1]:80" gives the host "[::1]", brackets kept, and port 80.
        if (!authority.empty() && authority[0] == '[')
        {
            const size_t close = authority.find(']');
            if (close == std::string::npos)
                return nullptr;
            host = authority.substr(0, close + 1);
            const std::string after = authority.substr(close + 1);
            if (!after.empty())
            {
                if (after[0] != ':')
                    return nullptr;
                port = after.substr(1);
                if (port.empty())
                    port = "-";
            }
        }
        else if (size_t portColon = authority.rfind(':'); portColon != std::string::npos)
        {
            host = authority.substr(0, portColon);
            port = authority.substr(portColon + 1);
            // An empty port means no port was written, so a colon with nothing after it gets a
            // non-digit instead, and the digit check below refuses the URL.
            if (port.empty())
                port = "-";
        }
        if (host.find_first_of("[]@") != std::string::npos && host.front() != '[')
            return nullptr;
        if (!port.empty())
        {
            // Five digits at most keep the value within an int before the range check: "65535" is
            // accepted, "70000" is not.
            if (port.size() > 5)
                return nullptr;
            for (char c : port)
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    return nullptr;
            const int value = std::atoi(port.c_str());
            if (value > 65535)
                return nullptr;
            url->m_Port = value;
        }
        for (char& c : host)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        url->m_Host = host;
    }
    url->m_Path = rest;
    return url;
}

NSRef<NSURL> NSURL::FileURLWithPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return nullptr;
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "file://";
    // Unsigned bytes keep both table indexes within 0 to 15. A space, 0x20, is written as "%20",
    // and '%', '?' and '#' are escaped too, so the parser cannot take them for marks.
    for (unsigned char c : path)
    {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
        {
            text.push_back(static_cast<char>(c));
        }
        else
        {
            text.push_back('%');
            text.push_back(kHex[c >> 4]);
            text.push_back(kHex[c & 15]);
        }
    }
    return URLWithString(text);
}

std::string NSURL::User() const
{
    return m_User ? PercentDecode(*m_User) : std::string();
}

std::string NSURL::Password() const
{
    return m_Password ? PercentDecode(*m_Password) : std::string();
}

std::string NSURL::FilePath() const
{
    return IsFileURL() ? PercentDecode(m_Path) : std::string();
}

std::string NSURL::LoggableString() const
{
    if (!m_User)
        return m_Text;
    std::string text = m_Scheme.empty() ? std::string() : m_Scheme + ":";
    text += "//" + m_Host;
    if (m_Port)
        text += ":" + std::to_string(*m_Port);
    text += m_Path;
    if (m_HasQuery)
        text += "?" + m_QueryText;
    if (m_HasFragment)
        text += "#" + m_FragmentText;
    return text;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter because tolower is undefined for negative values other than EOF, which a
    // plain char may hold.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void HTTPHeaderFields::Set(const std::string& name, const std::string& value)
{
    // Set and Add both search before appending, which keeps each name in the list at most once,
    // whatever its case.
    for (Field& field : m_Fields)
    {
        if (EqualsIgnoringCase(field.first, name))
        {
            field.second = value;
            return;
        }
    }
    m_Fields.emplace_back(name, value);
}

void HTTPHeaderFields::Add(const std::string& name, const std::string& value)
{
    for (Field& field : m_Fields)
    {
        if (EqualsIgnoringCase(field.first, name))
        {
            field.second += ", " + value;
            return;
        }
    }
    m_Fields.emplace_back(name, value);
}

const std::string* HTTPHeaderFields::Find(const std::string& name) const
{
    // The pointer leads into the vector, so a later Set or Add that appends may leave it dangling.
    for (const Field& field : m_Fields)
        if (EqualsIgnoringCase(field.first, name))
            return &field.second;
    return nullptr;
}

NSMutableURLRequest::~NSMutableURLRequest() = default;

NSRef<NSMutableURLRequest> NSMutableURLRequest::Copy() const
{
    // Members are carried over one by one; a new member of the request must be added here, or
    // copies will hold its default.
    NSRef<NSMutableURLRequest> copy = MakeNSRef<NSMutableURLRequest>(m_URL);
    copy->m_Method = m_Method;
    copy->m_Headers = m_Headers;
    copy->m_Body = m_Body;
    copy->m_BodyStream = m_BodyStream;
    copy->m_Timeout = m_Timeout;
    copy->m_CachePolicy = m_CachePolicy;
    return copy;
}

void NSMutableURLRequest::SetHTTPBodyStream(NSInputStream* stream)
{
    m_BodyStream = NSRef<NSInputStream>(stream);
}

NSHTTPURLResponse::NSHTTPURLResponse(NSRef<NSURL> url, int64_t statusCode, HTTPHeaderFields headers)
    : m_Status(statusCode), m_Headers(std::move(headers))
{
    // Assigned in the body because the member belongs to the base class and cannot be in this
    // initialiser list.
    m_URL = std::move(url);
    if (const std::string* length = m_Headers.Find("Content-Length"))
    {
        char* end = nullptr;
        const long long value = std::strtoll(length->c_str(), &end, 10);
        // The number must reach the end of the value: "12, 12", as Add would combine two fields,
        // or "-5" leaves the length at -1.
        if (end != length->c_str() && *end == '\0' && value >= 0)
            m_ExpectedLength = value;
    }
}
