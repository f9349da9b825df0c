// System.Uri: RFC 3986 references. An absolute URI is parsed into its components once, with the
// syntax normalisation of RFC 3986 6.2.2 (scheme and host in lower case, dot segments removed,
// characters outside the unreserved and reserved sets percent-encoded as UTF-8, existing escapes
// kept with upper-case digits); a relative reference keeps its text and is resolved against an
// absolute base by RFC 3986 5.2. Immutable once made: any attached thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

#include <string>
#include <string_view>

namespace System {

enum class UriKind : int32_t { RelativeOrAbsolute = 0, Absolute = 1, Relative = 2 };

// A URI text that does not parse; the message says why.
class UriFormatException : public FormatException {
    MR_CLASS(UriFormatException, FormatException)
};

class Uri : public mr::Object {
    MR_CLASS(Uri, mr::Object)
public:
    static constexpr int32_t kMaxLength = 65519;  // longer texts are refused

    mr::String originalString;
    bool isAbsolute;
    bool hasAuthority;
    int32_t port;  // -1: the scheme's default (or none)
    mr::String scheme;
    mr::String userInfo;
    mr::String host;
    mr::String path;  // escaped, without dot segments
    mr::String query;     // with "?", or ""
    mr::String fragment;  // with "#", or ""

    // Absolute only. Null: ArgumentNullException; any failure: UriFormatException.
    void ctor(mr::String text);
    // Absolute when a valid scheme is present (RelativeOrAbsolute); an absolute text asked as
    // Relative, or a relative one asked as Absolute: UriFormatException.
    void ctor(mr::String text, UriKind kind);
    // RFC 3986 5.2.2 resolution; a relative base: ArgumentOutOfRangeException.
    void ctor(mr::Ref<Uri> baseUri, mr::String relative);
    void ctor(mr::Ref<Uri> baseUri, mr::Ref<Uri> relative);
    static bool TryCreate(mr::String text, UriKind kind, mr::Ref<Uri>& result);
    static bool TryCreate(mr::Ref<Uri> baseUri, mr::String relative, mr::Ref<Uri>& result);
    static bool TryCreate(mr::Ref<Uri> baseUri, mr::Ref<Uri> relative, mr::Ref<Uri>& result);

    // These work on every URI.
    mr::String get_OriginalString() { return originalString; }
    bool get_IsAbsoluteUri() { return isAbsolute; }
    // These throw InvalidOperationException on a relative URI.
    mr::String get_Scheme();
    mr::String get_UserInfo();
    mr::String get_Host();  // lower case; IPv6 literals in brackets
    int32_t get_Port();     // the given port, else 80 http, 443 https, 21 ftp, -1 otherwise
    bool get_IsDefaultPort();
    mr::String get_Authority();  // host, and ":port" when it is not the default
    mr::String get_AbsolutePath();
    mr::String get_Query();
    mr::String get_Fragment();
    mr::String get_PathAndQuery();
    mr::String get_AbsoluteUri();
    bool get_IsFile();
    bool get_IsLoopback();  // "localhost", 127.0.0.0/8, [::1], or a file URI without host
    // AbsoluteUri; the original text for a relative URI.
    mr::String ToString() override;

    // The default port of a scheme (lower case), or -1.
    static int32_t DefaultPort(std::u16string_view scheme);

private:
    void CheckAbsolute();
};

}  // namespace System

namespace mr {

// The five components of a URI reference (RFC 3986 Appendix B), undefined ones marked.
struct UriReference {
    bool m_HasScheme = false;
    bool m_HasAuthority = false;
    bool m_HasQuery = false;
    bool m_HasFragment = false;
    std::u16string m_Scheme;
    std::u16string m_Authority;
    std::u16string m_Path;
    std::u16string m_Query;     // without "?"
    std::u16string m_Fragment;  // without "#"
};

// Splits a reference; a scheme counts only when it is valid (ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )).
UriReference SplitUriReference(std::u16string_view text);
std::u16string ComposeUriReference(const UriReference& r);
// RFC 3986 5.2.4, in one pass (linear in the path's length).
std::u16string RemoveDotSegments(std::u16string_view path);
// RFC 3986 5.2.2 (strict: a reference with a scheme is taken whole).
UriReference ResolveUriReference(const UriReference& base, const UriReference& reference);

}  // namespace mr
