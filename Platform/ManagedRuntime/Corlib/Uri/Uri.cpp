/*
 * Parses URI texts into normalised, percent-encoded components and answers queries from them. Text
 * is trimmed, split into its parts, checked and escaped into a ParsedUri, and only a complete
 * success is copied into a Uri by StoreParsed. The parsing helpers return a reason text on failure
 * and null on success, so the constructors can throw it while the TryCreate overloads just return
 * false. Resolving against a base composes a new text and sends it through the same parser. Most
 * getters first require an absolute URI, because a relative one holds only its original text.
 */
#include "Platform/ManagedRuntime/Corlib/Uri/Uri.h"

#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/CollectionSupport.h"
#include "Platform/ManagedRuntime/Corlib/ExceptionDescription.h"

#include <array>

namespace System {

namespace {

using mr::String;

// Collects the result of a parse outside any Uri, so a failure halfway leaves no half-filled
// object behind. Except for the scheme, which is only lower-cased, the texts are stored already
// escaped.
struct ParsedUri {
    std::u16string m_Scheme;
    std::u16string m_UserInfo;
    std::u16string m_Host;
    std::u16string m_Path;
    std::u16string m_Query;     // with "?" when present
    std::u16string m_Fragment;  // with "#" when present
    // Stays -1 when no port digits were written, which also covers "host:" with nothing after the
    // colon.
    int32_t m_Port = -1;
    bool m_HasAuthority = false;
};

String UriText(std::u16string_view units)
{
    return String::FromUtf16(units.data(), units.size());
}

// Drops units up to and including U+0020 at both ends, so control characters such as tabs and line
// ends go as well as spaces. Inner blanks stay and are escaped later; a text of blanks only gives
// an empty view.
std::u16string_view TrimUriText(std::u16string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && text[b] <= u' ')
        ++b;
    while (e > b && text[e - 1] <= u' ')
        --e;
    return text.substr(b, e - b);
}


// The set includes delimiters such as "/", "?" and "@", so escaping a component leaves them as
// written. "%" is not in it, as AppendEscaped treats that separately.
bool IsUnreservedOrReserved(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return std::u16string_view(u"-._~:/?#[]@!$&'()*+,;=").find(c) != std::u16string_view::npos;
}

// Expects b in 0 to 255 and writes the high digit first: 0x2F becomes "%2F".
void AppendEscapedByte(std::u16string& out, uint32_t b)
{
    static const char16_t kHex[] = u"0123456789ABCDEF";
    out += u'%';
    out += kHex[(b >> 4) & 15];
    out += kHex[b & 15];
}

// The component's text with everything outside the unreserved and reserved sets written as
// percent-encoded UTF-8; existing escapes are kept with upper-case digits, and a "%" that
// starts none becomes "%25".
void AppendEscaped(std::u16string& out, std::u16string_view in)
{
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t c = in[i];
        if (c == u'%') {
            // Bounds are tested before each read, so a "%" in the last two positions counts as
            // starting no escape.
            int hi = i + 1 < in.size() ? mr::HexDigitValue(in[i + 1]) : -1;
            int lo = i + 2 < in.size() ? mr::HexDigitValue(in[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                // Writing the value out again turns "%c3" into "%C3" without decoding it. This
                // also makes escaping repeatable: "%20" stays "%20" on a second pass, which
                // ResolveUri needs because it reparses components that are already escaped.
                AppendEscapedByte(out, static_cast<uint32_t>(hi * 16 + lo));
                i += 2;
            } else {
                out += u"%25";
            }
            continue;
        }
        if (c < 0x80 && IsUnreservedOrReserved(c)) {
            out += c;
            continue;
        }
        uint32_t cp = c;
        // Joins a surrogate pair into one code point and skips its second half. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as "%F0%9F%98%80".
        if ((c & 0xFC00) == 0xD800 && i + 1 < in.size() && (in[i + 1] & 0xFC00) == 0xDC00) {
            cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if ((c & 0xF800) == 0xD800) {
            // U+FFFD takes its place, so lone surrogates come out as "%EF%BF%BD" and the output
            // remains valid UTF-8.
            cp = 0xFFFD;  // an unpaired surrogate
        }
        // Picks the UTF-8 length by code point size. A space is ASCII outside the set and becomes
        // "%20"; U+00E9 takes two bytes, 0xC0 | 3 and 0x80 | 0x29, giving "%C3%A9".
        if (cp < 0x80) {
            AppendEscapedByte(out, cp);
        } else if (cp < 0x800) {
            AppendEscapedByte(out, 0xC0 | (cp >> 6));
            AppendEscapedByte(out, 0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            AppendEscapedByte(out, 0xE0 | (cp >> 12));
            AppendEscapedByte(out, 0x80 | ((cp >> 6) & 0x3F));
            AppendEscapedByte(out, 0x80 | (cp & 0x3F));
        } else {
            AppendEscapedByte(out, 0xF0 | (cp >> 18));
            AppendEscapedByte(out, 0x80 | ((cp >> 12) & 0x3F));
            AppendEscapedByte(out, 0x80 | ((cp >> 6) & 0x3F));
            AppendEscapedByte(out, 0x80 | (cp & 0x3F));
        }
    }
}

std::u16string Escaped(std::u16string_view in)
{
    std::u16string out;
    AppendEscaped(out, in);
    return out;
}

// Changes only A to Z, so the result does not depend on a locale and other letters keep their
// case.
void LowerAscii(std::u16string& s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
}

// Parses "h16" groups of an IPv6 literal (RFC 3986 3.2.2) into eight values; false when malformed.
bool ParseIPv6(std::u16string_view s, std::array<uint32_t, 8>& words)
{
    words.fill(0);
    size_t gap = s.find(u"::");
    // Searching from gap + 1 rejects a second "::" as well as ":::", where the two would overlap.
    if (gap != std::u16string_view::npos && s.find(u"::", gap + 1) != std::u16string_view::npos)
        return false;
    // Reads the groups on one side of the "::", or the whole text when there is none. An empty
    // side is valid, but an empty group within a side is not, so a stray leading or trailing colon
    // fails.
    auto parseSide = [](std::u16string_view side, std::vector<uint32_t>& out, bool mayEndInIPv4) {
        if (side.empty())
            return true;
        size_t start = 0;
        for (;;) {
            size_t colon = side.find(u':', start);
            std::u16string_view g = side.substr(start, colon == std::u16string_view::npos ? std::u16string_view::npos : colon - start);
            bool last = colon == std::u16string_view::npos;
            if (g.empty())
                return false;
            if (last && mayEndInIPv4 && g.find(u'.') != std::u16string_view::npos) {
                uint32_t parts[4];
                size_t count = 0, p = 0;
                while (count < 4) {
                    size_t dot = g.find(u'.', p);
                    std::u16string_view d = g.substr(p, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - p);
                    // At most three digits per part keeps v small, so the 255 test cannot be
                    // fooled by overflow.
                    if (d.empty() || d.size() > 3)
                        return false;
                    uint32_t v = 0;
                    for (char16_t c : d) {
                        if (c < u'0' || c > u'9')
                            return false;
                        v = v * 10 + (c - u'0');
                    }
                    if (v > 255)
                        return false;
                    parts[count++] = v;
                    if (dot == std::u16string_view::npos)
                        break;
                    p = dot + 1;
                }
                // The loop stops after four parts even if more text follows. Counting the dots
                // catches that: "1.2.3.4.5" fills four parts but has four dots, and "1.2.3" stops
                // at three parts.
                if (count != 4 || g.find(u'.', 0) == std::u16string_view::npos || std::count(g.begin(), g.end(), u'.') != 3)
                    return false;
                out.push_back((parts[0] << 8) | parts[1]);
                out.push_back((parts[2] << 8) | parts[3]);
                return true;
            }
            // Four hex digits are the most one 16-bit group can hold.
            if (g.size() > 4)
                return false;
            uint32_t v = 0;
            for (char16_t c : g) {
                int h = mr::HexDigitValue(c);
                if (h < 0)
                    return false;
                v = v * 16 + static_cast<uint32_t>(h);
            }
            out.push_back(v);
            if (last)
                return true;
            start = colon + 1;
        }
    };
    std::vector<uint32_t> left, right;
    if (gap == std::u16string_view::npos) {
        // Without "::" all eight words must be written out.
        if (!parseSide(s, left, true) || left.size() != 8)
            return false;
        std::copy(left.begin(), left.end(), words.begin());
        return true;
    }
    // With a gap the left part can never be the end of the address, so an IPv4 tail is allowed
    // only on the right.
    if (!parseSide(s.substr(0, gap), left, false) || !parseSide(s.substr(gap + 2), right, true))
        return false;
    // The "::" must stand for at least one zero group, which leaves seven for the two sides
    // together.
    if (left.size() + right.size() > 7)
        return false;
    std::copy(left.begin(), left.end(), words.begin());
    // The right side is aligned to the end and the words between remain zero from the fill above.
    // "fe80::1" sets word 0 to 0xfe80 and word 7 to 1.
    std::copy(right.begin(), right.end(), words.end() - static_cast<std::ptrdiff_t>(right.size()));
    return true;
}

bool IsIPv4Loopback(std::u16string_view host)
{
    uint32_t parts = 0, value = 0, first = 0;
    size_t digits = 0;
    // Runs one step past the last unit so that the end closes the final part just as a dot would.
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == u'.') {
            // A long run of digits may wrap value, but the digit count rejects it regardless.
            if (digits == 0 || digits > 3 || value > 255)
                return false;
            if (parts == 0)
                first = value;
            ++parts;
            value = 0;
            digits = 0;
        } else if (host[i] >= u'0' && host[i] <= u'9') {
            value = value * 10 + (host[i] - u'0');
            ++digits;
        } else {
            return false;
        }
    }
    return parts == 4 && first == 127;
}

// ":" is left out, so a host with a further colon is refused: "a:b:80" splits at its last colon
// and the remaining "a:b" fails.
bool IsRegNameChar(char16_t c)
{
    if (c >= 0x80)
        return true;  // international names, written percent-encoded
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return std::u16string_view(u"-._~!$&'()*+,;=%").find(c) != std::u16string_view::npos;
}

// Host and port of an authority; a reason on failure.
const char* ParseHostAndPort(std::u16string_view hostPort, ParsedUri& out)
{
    std::u16string_view host = hostPort, port;
    bool hasPort = false;
    // A bracketed literal is handled first because its own colons would confuse the search for the
    // port separator.
    if (!hostPort.empty() && hostPort[0] == u'[') {
        size_t close = hostPort.find(u']');
        if (close == std::u16string_view::npos)
            return "Invalid URI: The hostname could not be parsed.";
        std::array<uint32_t, 8> words;
        if (!ParseIPv6(hostPort.substr(1, close - 1), words))
            return "Invalid URI: The hostname could not be parsed.";
        // The brackets stay part of the host; get_IsLoopback strips them again before parsing.
        host = hostPort.substr(0, close + 1);
        std::u16string_view after = hostPort.substr(close + 1);
        if (!after.empty()) {
            // Only a port may follow the closing bracket.
            if (after[0] != u':')
                return "Invalid URI: The hostname could not be parsed.";
            hasPort = true;
            port = after.substr(1);
        }
    } else {
        size_t colon = hostPort.rfind(u':');
        if (colon != std::u16string_view::npos) {
            host = hostPort.substr(0, colon);
            port = hostPort.substr(colon + 1);
            hasPort = true;
        }
        for (size_t i = 0; i < host.size(); ++i) {
            if (!IsRegNameChar(host[i]))
                return "Invalid URI: The hostname could not be parsed.";
            // "%" is an allowed character, but in a host it must begin a complete escape. Other
            // components are more lenient and turn a stray "%" into "%25".
            if (host[i] == u'%' && (i + 2 >= host.size() || mr::HexDigitValue(host[i + 1]) < 0 || mr::HexDigitValue(host[i + 2]) < 0))
                return "Invalid URI: The hostname could not be parsed.";
        }
    }
    // An empty port is accepted and treated as not given.
    if (hasPort && !port.empty()) {
        uint32_t value = 0;
        for (char16_t c : port) {
            if (c < u'0' || c > u'9')
                return "Invalid URI: Invalid port specified.";
            value = value * 10 + (c - u'0');
            // Tested after every digit, so value cannot overflow however long the port text is.
            // Leading zeros are harmless: "0080" gives 80.
            if (value > 65535)
                return "Invalid URI: Invalid port specified.";
        }
        out.m_Port = static_cast<int32_t>(value);
    }
    std::u16string lower(host);
    // Lower-casing has to come before escaping, as it also lowers the digits in escapes and
    // Escaped then restores them to upper case.
    LowerAscii(lower);
    out.m_Host = Escaped(lower);
    return nullptr;
}

// An absolute URI text into normalised components; a reason on failure.
const char* ParseAbsoluteUri(std::u16string_view given, ParsedUri& out)
{
    // The limit applies to the text as given, before trimming and before escaping makes it longer.
    if (given.size() > static_cast<size_t>(Uri::kMaxLength))
        return "Invalid URI: The Uri string is too long.";
    std::u16string_view text = TrimUriText(given);
    if (text.empty())
        return "Invalid URI: The URI is empty.";
    mr::UriReference r = mr::SplitUriReference(text);
    if (!r.m_HasScheme)
        return "Invalid URI: The format of the URI could not be determined.";
    out.m_Scheme = r.m_Scheme;
    LowerAscii(out.m_Scheme);
    out.m_HasAuthority = r.m_HasAuthority;
    if (r.m_HasAuthority) {
        std::u16string_view authority = r.m_Authority;
        // The last "@" separates the user information, so "a@b@host" gives the user information
        // "a@b" and the host "host".
        size_t at = authority.rfind(u'@');
        if (at != std::u16string_view::npos) {
            out.m_UserInfo = Escaped(authority.substr(0, at));
            authority = authority.substr(at + 1);
        }
        if (const char* failure = ParseHostAndPort(authority, out))
            return failure;
        if (out.m_Host.empty() && (out.m_Scheme == u"http" || out.m_Scheme == u"https" || out.m_Scheme == u"ftp"))
            return "Invalid URI: The hostname could not be parsed.";
    }
    // Dot segments are resolved only in paths below an authority or starting with "/". A path like
    // the one in "mailto:a" is kept as it stands.
    std::u16string path = r.m_HasAuthority || (!r.m_Path.empty() && r.m_Path[0] == u'/') ? mr::RemoveDotSegments(r.m_Path) : r.m_Path;
    if (r.m_HasAuthority && path.empty())
        path = u"/";
    // Without an authority a path may not start with "//" (it would read back as one).
    if (!r.m_HasAuthority && path.size() >= 2 && path[0] == u'/' && path[1] == u'/')
        path = u"/." + path;
    out.m_Path = Escaped(path);
    // The "?" is stored even for an empty query, so a stored length of 0 means that no query was
    // written. The fragment follows the same rule with "#".
    if (r.m_HasQuery)
        out.m_Query = u"?" + Escaped(r.m_Query);
    if (r.m_HasFragment)
        out.m_Fragment = u"#" + Escaped(r.m_Fragment);
    return nullptr;
}

[[noreturn]] void ThrowUriFormat(const char* reason)
{
    mr::Throw<UriFormatException>(String::FromUtf8(reason));
}

// Keeps the original text untrimmed and unescaped next to the normalised parts, and marks the Uri
// absolute; call it only after a successful parse.
void StoreParsed(Uri* u, String original, const ParsedUri& p)
{
    u->originalString = original;
    u->isAbsolute = true;
    u->hasAuthority = p.m_HasAuthority;
    u->port = p.m_Port;
    u->scheme = UriText(p.m_Scheme);
    u->userInfo = UriText(p.m_UserInfo);
    u->host = UriText(p.m_Host);
    u->path = UriText(p.m_Path);
    u->query = UriText(p.m_Query);
    u->fragment = UriText(p.m_Fragment);
}

// The kinds' rules: a reason on failure, else whether the text is absolute (parsed into p).
const char* ClassifyUri(String text, UriKind kind, ParsedUri& p, bool& absolute)
{
    if (kind != UriKind::RelativeOrAbsolute && kind != UriKind::Absolute && kind != UriKind::Relative)
        return "The value of the UriKind argument is not valid.";
    std::u16string_view v = text.View();
    if (v.size() > static_cast<size_t>(Uri::kMaxLength))
        return "Invalid URI: The Uri string is too long.";
    // Having a scheme is the only thing that makes a text absolute here.
    absolute = mr::SplitUriReference(TrimUriText(v)).m_HasScheme;
    if (kind == UriKind::Relative && absolute)
        return "A relative URI cannot be created because the 'uriString' parameter represents an absolute URI.";
    // Relative text gets no further checks and p is left untouched; the caller has to look at
    // absolute before using p.
    if (!absolute) {
        if (kind == UriKind::Absolute)
            return "Invalid URI: The format of the URI could not be determined.";
        return nullptr;
    }
    return ParseAbsoluteUri(v, p);
}

// Rebuilds the split form from a Uri's stored parts, which makes sense only for an absolute one.
mr::UriReference ReferenceOf(Uri* u)
{
    mr::UriReference r;
    r.m_HasScheme = true;
    r.m_Scheme = std::u16string(u->scheme.View());
    r.m_HasAuthority = u->hasAuthority;
    if (u->hasAuthority) {
        if (u->userInfo.get_Length() > 0)
            r.m_Authority = std::u16string(u->userInfo.View()) + u"@";
        r.m_Authority += u->host.View();
        // An explicitly written port is kept even when it is the scheme's default.
        if (u->port >= 0) {
            std::string port = std::to_string(u->port);
            r.m_Authority += u':';
            r.m_Authority += std::u16string(port.begin(), port.end());
        }
    }
    r.m_Path = std::u16string(u->path.View());
    r.m_HasQuery = u->query.get_Length() > 0;
    // Skips the stored "?", since in this form the flag tells whether a query is present and the
    // text excludes the mark. The fragment below drops its "#" likewise.
    if (r.m_HasQuery)
        r.m_Query = std::u16string(u->query.View().substr(1));
    r.m_HasFragment = u->fragment.get_Length() > 0;
    if (r.m_HasFragment)
        r.m_Fragment = std::u16string(u->fragment.View().substr(1));
    return r;
}

// Resolution of a reference text against an absolute base; a reason on failure.
const char* ResolveUri(Uri* baseUri, String relative, ParsedUri& p, std::u16string& composed)
{
    std::u16string_view v = relative.View();
    if (v.size() > static_cast<size_t>(Uri::kMaxLength))
        return "Invalid URI: The Uri string is too long.";
    // The length limit covers the reference alone at this point; ParseAbsoluteUri applies it again
    // to the composed result, so a short reference on a long base can still fail.
    mr::UriReference target = mr::ResolveUriReference(ReferenceOf(baseUri), mr::SplitUriReference(TrimUriText(v)));
    composed = mr::ComposeUriReference(target);
    return ParseAbsoluteUri(composed, p);
}

// Runs only the Object constructor, because the Uri constructors parse text and throw, which
// TryCreate must avoid.
mr::Ref<Uri> NewEmptyUri()
{
    Uri* u = mr::AllocateInstance<Uri>();
    u->mr::Object::ctor();
    return mr::Ref<Uri>(u);
}

// Shared by both resolving constructors; the second argument is passed as a flag because one has a
// String and the other a Uri. A missing base is reported ahead of a missing reference.
void CheckResolveArguments(mr::Ref<Uri> baseUri, bool relativeGiven)
{
    if (!baseUri)
        mr::ThrowArgumentNull("baseUri");
    if (!relativeGiven)
        mr::ThrowArgumentNull("relativeUri");
    if (!baseUri->isAbsolute)
        mr::ThrowArgumentOutOfRange("baseUri", "This operation is not supported for a relative URI.");
}

}  // namespace

void Uri::ctor(String text)
{
    ctor(text, UriKind::Absolute);
}

void Uri::ctor(String text, UriKind kind)
{
    if (!text)
        mr::ThrowArgumentNull("uriString");
    Base::ctor();
    ParsedUri p;
    bool absolute = false;
    if (const char* failure = ClassifyUri(text, kind, p, absolute))
        ThrowUriFormat(failure);
    if (absolute) {
        StoreParsed(this, text, p);
    } else {
        originalString = text;
        isAbsolute = false;
    }
}

void Uri::ctor(mr::Ref<Uri> baseUri, String relative)
{
    CheckResolveArguments(baseUri, static_cast<bool>(relative));
    Base::ctor();
    ParsedUri p;
    std::u16string composed;
    if (const char* failure = ResolveUri(baseUri.get(), relative, p, composed))
        ThrowUriFormat(failure);
    // The composed text becomes the original string, not the relative text that was passed in.
    StoreParsed(this, UriText(composed), p);
}

// An absolute second Uri wins over the base, yet the base is still validated first. A relative one
// passes its original text to the String overload.
void Uri::ctor(mr::Ref<Uri> baseUri, mr::Ref<Uri> relative)
{
    CheckResolveArguments(baseUri, static_cast<bool>(relative));
    if (relative->isAbsolute) {
        Base::ctor();
        ParsedUri p;
        if (const char* failure = ParseAbsoluteUri(relative->originalString.View(), p))
            ThrowUriFormat(failure);
        StoreParsed(this, relative->originalString, p);
        return;
    }
    ctor(baseUri, relative->originalString);
}

// Reports failure by returning false where the constructor would throw, with result null; an
// unknown kind also ends up here as false.
bool Uri::TryCreate(String text, UriKind kind, mr::Ref<Uri>& result)
{
    result = nullptr;
    if (!text)
        return false;
    ParsedUri p;
    bool absolute = false;
    if (ClassifyUri(text, kind, p, absolute))
        return false;
    mr::Ref<Uri> u = NewEmptyUri();
    if (absolute) {
        StoreParsed(u.get(), text, p);
    } else {
        u->originalString = text;
    }
    result = u;
    return true;
}

// Repeats the conditions of CheckResolveArguments as plain tests, so null arguments and a relative
// base give false.
bool Uri::TryCreate(mr::Ref<Uri> baseUri, String relative, mr::Ref<Uri>& result)
{
    result = nullptr;
    if (!baseUri || !relative || !baseUri->isAbsolute)
        return false;
    ParsedUri p;
    std::u16string composed;
    if (ResolveUri(baseUri.get(), relative, p, composed))
        return false;
    mr::Ref<Uri> u = NewEmptyUri();
    StoreParsed(u.get(), UriText(composed), p);
    result = u;
    return true;
}

bool Uri::TryCreate(mr::Ref<Uri> baseUri, mr::Ref<Uri> relative, mr::Ref<Uri>& result)
{
    result = nullptr;
    if (!relative)
        return false;
    if (relative->isAbsolute) {
        // An already absolute Uri is shared as the same object, whereas the constructor parses its
        // original text again into a new one.
        result = relative;
        return baseUri && baseUri->isAbsolute;
    }
    return TryCreate(baseUri, relative->originalString, result);
}

void Uri::CheckAbsolute()
{
    if (!isAbsolute)
        mr::Throw<InvalidOperationException>(u"This operation is not supported for a relative URI."_ms);
}

// Expects a lower-case scheme, as StoreParsed leaves it, and gives -1 for any scheme not listed.
int32_t Uri::DefaultPort(std::u16string_view s)
{
    if (s == u"http")
        return 80;
    if (s == u"https")
        return 443;
    if (s == u"ftp")
        return 21;
    return -1;
}

String Uri::get_Scheme()
{
    CheckAbsolute();
    return scheme;
}

String Uri::get_UserInfo()
{
    CheckAbsolute();
    return userInfo;
}

String Uri::get_Host()
{
    CheckAbsolute();
    return host;
}

int32_t Uri::get_Port()
{
    CheckAbsolute();
    // Falls back to the scheme's port, so a Uri with an unlisted scheme and no written port
    // returns -1.
    return port >= 0 ? port : DefaultPort(scheme.View());
}

bool Uri::get_IsDefaultPort()
{
    CheckAbsolute();
    // An omitted port counts as default for any scheme. A written port on an unlisted scheme does
    // not, as it is compared with -1.
    return port < 0 || port == DefaultPort(scheme.View());
}

String Uri::get_Authority()
{
    CheckAbsolute();
    if (get_IsDefaultPort())
        return host;
    std::string portText = ":" + std::to_string(port);
    return String::Concat(host, String::FromUtf8(portText.c_str()));
}

String Uri::get_AbsolutePath()
{
    CheckAbsolute();
    return path;
}

String Uri::get_Query()
{
    CheckAbsolute();
    return query;
}

String Uri::get_Fragment()
{
    CheckAbsolute();
    return fragment;
}

String Uri::get_PathAndQuery()
{
    CheckAbsolute();
    return String::Concat(path, query);
}

String Uri::get_AbsoluteUri()
{
    CheckAbsolute();
    std::u16string out(scheme.View());
    out += u':';
    if (hasAuthority) {
        out += u"//";
        if (userInfo.get_Length() > 0) {
            out += userInfo.View();
            out += u'@';
        }
        out += get_Authority().View();
    }
    out += path.View();
    out += query.View();
    out += fragment.View();
    return UriText(out);
}

bool Uri::get_IsFile()
{
    CheckAbsolute();
    return scheme.View() == u"file";
}

bool Uri::get_IsLoopback()
{
    CheckAbsolute();
    std::u16string_view h = host.View();
    // Without a host only a file URI refers to the local machine.
    if (h.empty())
        return scheme.View() == u"file";
    // A plain comparison is enough because hosts are stored in lower case.
    if (h == u"localhost" || IsIPv4Loopback(h))
        return true;
    if (h.size() > 2 && h.front() == u'[') {
        std::array<uint32_t, 8> words;
        if (ParseIPv6(h.substr(1, h.size() - 2), words))
            return words == std::array<uint32_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
    }
    return false;
}

// Works for relative URIs too, unlike most getters, since it checks isAbsolute itself and falls
// back to the text as given.
String Uri::ToString()
{
    return isAbsolute ? get_AbsoluteUri() : originalString;
}

}  // namespace System

MR_DESCRIBE_ENUM(System::UriKind, c)
{
    using K = System::UriKind;
    c.Name(mr::kCorlibImageName, "System", "UriKind");
    c.Value("RelativeOrAbsolute", K::RelativeOrAbsolute).Value("Absolute", K::Absolute).Value("Relative", K::Relative);
}

MR_DESCRIBE(System::UriFormatException, c)
{
    c.Name(mr::kCorlibImageName, "System", "UriFormatException").Serializable();
    mr::DescribeExceptionConstructors(c);
}

MR_DESCRIBE(System::Uri, c)
{
    using S = mr::String;
    using U = mr::Ref<System::Uri>;
    c.Name(mr::kCorlibImageName, "System", "Uri").Serializable();
    MR_FIELD(c, originalString, mr::Private);
    MR_FIELD(c, isAbsolute, mr::Private);
    MR_FIELD(c, hasAuthority, mr::Private);
    MR_FIELD(c, port, mr::Private);
    MR_FIELD(c, scheme, mr::Private);
    MR_FIELD(c, userInfo, mr::Private);
    MR_FIELD(c, host, mr::Private);
    MR_FIELD(c, path, mr::Private);
    MR_FIELD(c, query, mr::Private);
    MR_FIELD(c, fragment, mr::Private);
    MR_CTOR_SIG(c, ctor, void(S));
    MR_CTOR_SIG(c, ctor, void(S, System::UriKind));
    MR_CTOR_SIG(c, ctor, void(U, S));
    MR_CTOR_SIG(c, ctor, void(U, U));
    // The reference to U in these signatures is the result parameter, and the argument types tell
    // the three overloads apart.
    MR_STATIC_METHOD_SIG(c, TryCreate, mr::Public, bool(S, System::UriKind, U&));
    MR_STATIC_METHOD_SIG(c, TryCreate, mr::Public, bool(U, S, U&));
    MR_STATIC_METHOD_SIG(c, TryCreate, mr::Public, bool(U, U, U&));
    MR_PROPERTY_GET(c, OriginalString);
    MR_PROPERTY_GET(c, IsAbsoluteUri);
    MR_PROPERTY_GET(c, Scheme);
    MR_PROPERTY_GET(c, UserInfo);
    MR_PROPERTY_GET(c, Host);
    MR_PROPERTY_GET(c, Port);
    MR_PROPERTY_GET(c, IsDefaultPort);
    MR_PROPERTY_GET(c, Authority);
    MR_PROPERTY_GET(c, AbsolutePath);
    MR_PROPERTY_GET(c, Query);
    MR_PROPERTY_GET(c, Fragment);
    MR_PROPERTY_GET(c, PathAndQuery);
    MR_PROPERTY_GET(c, AbsoluteUri);
    MR_PROPERTY_GET(c, IsFile);
    MR_PROPERTY_GET(c, IsLoopback);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
