// RFC 3986 references: splitting into components (Appendix B), dot-segment removal (5.2.4),
// merging and resolution against a base (5.2.2, 5.2.3) and recomposition (5.3).
#include "Platform/ManagedRuntime/Corlib/Uri/Uri.h"

#include <vector>

namespace mr {

namespace {

bool IsSchemeStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsSchemeChar(char16_t c)
{
    return IsSchemeStart(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

}  // namespace

UriReference SplitUriReference(std::u16string_view text)
{
    UriReference r;
    size_t i = 0;
    size_t colon = text.find_first_of(u":/?#");
    if (colon != std::u16string_view::npos && colon > 0 && text[colon] == u':' && IsSchemeStart(text[0])) {
        bool valid = true;
        for (size_t k = 1; k < colon && valid; ++k)
            valid = IsSchemeChar(text[k]);
        if (valid) {
            r.m_HasScheme = true;
            r.m_Scheme = std::u16string(text.substr(0, colon));
            i = colon + 1;
        }
    }
    if (text.substr(i, 2) == u"//") {
        size_t end = text.find_first_of(u"/?#", i + 2);
        if (end == std::u16string_view::npos)
            end = text.size();
        r.m_HasAuthority = true;
        r.m_Authority = std::u16string(text.substr(i + 2, end - i - 2));
        i = end;
    }
    size_t pathEnd = text.find_first_of(u"?#", i);
    if (pathEnd == std::u16string_view::npos)
        pathEnd = text.size();
    r.m_Path = std::u16string(text.substr(i, pathEnd - i));
    i = pathEnd;
    if (i < text.size() && text[i] == u'?') {
        size_t end = text.find(u'#', i);
        if (end == std::u16string_view::npos)
            end = text.size();
        r.m_HasQuery = true;
        r.m_Query = std::u16string(text.substr(i + 1, end - i - 1));
        i = end;
    }
    if (i < text.size() && text[i] == u'#') {
        r.m_HasFragment = true;
        r.m_Fragment = std::u16string(text.substr(i + 1));
    }
    return r;
}

std::u16string ComposeUriReference(const UriReference& r)
{
    std::u16string out;
    if (r.m_HasScheme) {
        out += r.m_Scheme;
        out += u':';
    }
    if (r.m_HasAuthority) {
        out += u"//";
        out += r.m_Authority;
    }
    out += r.m_Path;
    if (r.m_HasQuery) {
        out += u'?';
        out += r.m_Query;
    }
    if (r.m_HasFragment) {
        out += u'#';
        out += r.m_Fragment;
    }
    return out;
}

std::u16string RemoveDotSegments(std::u16string_view path)
{
    // Segment by segment: "." drops itself, ".." drops the segment before it; either one at the
    // end leaves the path ending in "/". A leading "../" or "./" of a relative path goes away.
    const bool absolute = !path.empty() && path[0] == u'/';
    std::u16string_view rest = absolute ? path.substr(1) : path;
    std::vector<std::u16string_view> out;
    size_t start = 0;
    for (;;) {
        size_t slash = rest.find(u'/', start);
        bool last = slash == std::u16string_view::npos;
        std::u16string_view segment = rest.substr(start, last ? std::u16string_view::npos : slash - start);
        if (segment == u".") {
            if (last)
                out.push_back({});
        } else if (segment == u"..") {
            if (!out.empty())
                out.pop_back();
            if (last)
                out.push_back({});
        } else {
            out.push_back(segment);
        }
        if (last)
            break;
        start = slash + 1;
    }
    std::u16string result = absolute ? u"/" : u"";
    for (size_t i = 0; i < out.size(); ++i) {
        if (i)
            result += u'/';
        result += out[i];
    }
    return result;
}

UriReference ResolveUriReference(const UriReference& base, const UriReference& r)
{
    UriReference t;
    if (r.m_HasScheme) {
        t = r;
        t.m_Path = RemoveDotSegments(r.m_Path);
        return t;
    }
    t.m_HasScheme = true;
    t.m_Scheme = base.m_Scheme;
    t.m_HasFragment = r.m_HasFragment;
    t.m_Fragment = r.m_Fragment;
    if (r.m_HasAuthority) {
        t.m_HasAuthority = true;
        t.m_Authority = r.m_Authority;
        t.m_Path = RemoveDotSegments(r.m_Path);
        t.m_HasQuery = r.m_HasQuery;
        t.m_Query = r.m_Query;
        return t;
    }
    t.m_HasAuthority = base.m_HasAuthority;
    t.m_Authority = base.m_Authority;
    if (r.m_Path.empty()) {
        t.m_Path = base.m_Path;
        t.m_HasQuery = r.m_HasQuery || base.m_HasQuery;
        t.m_Query = r.m_HasQuery ? r.m_Query : base.m_Query;
        return t;
    }
    t.m_HasQuery = r.m_HasQuery;
    t.m_Query = r.m_Query;
    if (r.m_Path[0] == u'/') {
        t.m_Path = RemoveDotSegments(r.m_Path);
        return t;
    }
    std::u16string merged;
    if (base.m_HasAuthority && base.m_Path.empty()) {
        merged = u"/" + r.m_Path;
    } else {
        size_t slash = base.m_Path.rfind(u'/');
        merged = (slash == std::u16string::npos ? std::u16string() : base.m_Path.substr(0, slash + 1)) + r.m_Path;
    }
    t.m_Path = RemoveDotSegments(merged);
    return t;
}

}  // namespace mr
