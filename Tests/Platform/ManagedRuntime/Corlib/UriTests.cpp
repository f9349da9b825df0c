// System.Uri: resolution against RFC 3986's example base, properties and escapes, loopback forms,
// relative URIs, and malformed texts.
#include "Platform/ManagedRuntime/Corlib/Uri/Uri.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::Uri;
using System::UriKind;

// Builds URIs from UTF-8 literals and compares their normalised parts with expected text, mostly
// through tables whose rows are traced by their input. The helper parses as absolute unless told
// otherwise, so a text of the wrong form raises instead of giving a relative URI. Resolution
// starts from an absolute base and a reference, given as text or as a parsed URI, and the routes
// must agree. The remaining tests fix what is escaped, what counts as loopback, which members a
// relative URI supports, and how malformed text is reported.
mr::Ref<Uri> U(const char* text, UriKind kind = UriKind::Absolute)
{
    return mr::New<Uri>(Text(text), kind);
}

}  // namespace

// RFC 3986 5.4.1 and 5.4.2 against "http://a/b/c/d;p?q". An empty path with an authority is
// written "/" (syntax-based normalisation), so "//g" gives "http://g/".
TEST(Uri, Rfc3986ResolutionExamples)
{
    // Dot segments are removed from the path only; in a query or fragment they stay, as in
    // "g?y/../x". Surplus ".." segments stop at the root: "../../../g" merges to "/b/c/../../../g"
    // and ends as "/g". A reference with its own scheme is never merged, even when the scheme
    // equals the base's, so "http:g" stays as it is.
    const struct {
        const char* reference;
        const char* target;
    } cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g/"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // Abnormal examples.
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    mr::Ref<Uri> base = U("http://a/b/c/d;p?q");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(Utf8(mr::New<Uri>(base, Text(c.reference))->get_AbsoluteUri()), c.target);
        // Rows such as "g:h" are absolute on their own while the others are relative, so the kind
        // has to admit both. The already parsed reference must resolve to the same target as its
        // text.
        mr::Ref<Uri> relative = U(c.reference, UriKind::RelativeOrAbsolute);
        EXPECT_EQ(Utf8(mr::New<Uri>(base, relative)->get_AbsoluteUri()), c.target);
        mr::Ref<Uri> made;
        // A failure ends the test here, before the result is dereferenced below.
        ASSERT_TRUE(Uri::TryCreate(base, Text(c.reference), made));
        EXPECT_EQ(Utf8(made->ToString()), c.target);
    }
}

TEST(Uri, PropertiesAndEscapes)
{
    // One text exercises each rule: scheme and host become lower case while the user info keeps
    // its case, "/./b/.." folds away, and a space becomes %20. The escape %7e only gets upper-case
    // digits and is not decoded to '~'. In "%zz" no hex digits follow, so the percent sign itself
    // is escaped to %25.
    mr::Ref<Uri> u = U("HTTP://User:Pw@Example.COM:8080/a/./b/../c%7e d?q=1 2#Frag%zz");
    EXPECT_EQ(Utf8(u->get_Scheme()), "http");
    EXPECT_EQ(Utf8(u->get_UserInfo()), "User:Pw");
    EXPECT_EQ(Utf8(u->get_Host()), "example.com");
    EXPECT_EQ(u->get_Port(), 8080);
    EXPECT_FALSE(u->get_IsDefaultPort());
    // The authority leaves out the user info, although the absolute URI below includes it.
    EXPECT_EQ(Utf8(u->get_Authority()), "example.com:8080");
    EXPECT_EQ(Utf8(u->get_AbsolutePath()), "/a/c%7E%20d");
    EXPECT_EQ(Utf8(u->get_Query()), "?q=1%202");
    EXPECT_EQ(Utf8(u->get_Fragment()), "#Frag%25zz");
    EXPECT_EQ(Utf8(u->get_PathAndQuery()), "/a/c%7E%20d?q=1%202");
    EXPECT_EQ(Utf8(u->get_AbsoluteUri()), "http://User:Pw@example.com:8080/a/c%7E%20d?q=1%202#Frag%25zz");
    // The original text is kept beside the normalised parts and shows none of the changes above.
    EXPECT_EQ(Utf8(u->get_OriginalString()), "HTTP://User:Pw@Example.COM:8080/a/./b/../c%7e d?q=1 2#Frag%zz");

    const struct {
        const char* text;
        const char* absolute;
        int port;
        bool defaultPort;
        const char* host;
    } table[] = {
        {"http://h", "http://h/", 80, true, "h"},
        {"https://h:443/x", "https://h/x", 443, true, "h"},
        {"ftp://h/", "ftp://h/", 21, true, "h"},
        {"http://h:/p", "http://h/p", 80, true, "h"},
        {"file:///tmp/a b.txt", "file:///tmp/a%20b.txt", -1, true, ""},
        {"file://server/share/f", "file://server/share/f", -1, true, "server"},
        {"mailto:a@b", "mailto:a@b", -1, true, ""},
        {"http://[::1]:81/", "http://[::1]:81/", 81, false, "[::1]"},
        {"http://[2001:DB8::7]/", "http://[2001:db8::7]/", 80, true, "[2001:db8::7]"},
        {"http://h/\xC3\xA9\xF0\x9F\x98\x80?\x01x", "http://h/%C3%A9%F0%9F%98%80?%01x", 80, true, "h"},
        {"http://h/100%", "http://h/100%25", 80, true, "h"},
        {"http://h/%41%2f", "http://h/%41%2F", 80, true, "h"},
        {"  http://h/trimmed  ", "http://h/trimmed", 80, true, "h"},
        {"custom+x://h/p", "custom+x://h/p", -1, true, "h"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        mr::Ref<Uri> v = U(c.text);
        EXPECT_EQ(Utf8(v->get_AbsoluteUri()), c.absolute);
        EXPECT_EQ(Utf8(v->ToString()), c.absolute);
        EXPECT_EQ(v->get_Port(), c.port);
        EXPECT_EQ(v->get_IsDefaultPort(), c.defaultPort);
        EXPECT_EQ(Utf8(v->get_Host()), c.host);
        EXPECT_TRUE(v->get_IsAbsoluteUri());
    }
    EXPECT_TRUE(U("file:///x")->get_IsFile());
    EXPECT_FALSE(U("http://x")->get_IsFile());
    // An unpaired surrogate is written as U+FFFD; a NUL as %00.
    std::u16string odd = u"http://h/";
    // The next unit is a NUL, not a low surrogate, so this one has no partner.
    odd += u'\xD800';
    odd += u'\0';
    odd += u'x';
    // The explicit size carries the text past the embedded NUL, which the helper's plain char
    // pointer could not do. EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(Utf8(mr::New<Uri>(mr::String::FromUtf16(odd.data(), odd.size()))->get_AbsolutePath()), "/%EF%BF%BD%00x");
}

TEST(Uri, LoopbackForms)
{
    const struct {
        const char* text;
        bool loopback;
    } cases[] = {
        {"http://localhost/", true},   {"http://LOCALHOST:8080/", true}, {"http://127.0.0.1/", true},
        {"http://127.255.3.9/", true}, {"http://[::1]/", true},          {"http://[0:0:0:0:0:0:0:1]/", true},
        {"file:///etc/hosts", true},   {"file://localhost/x", true},     {"http://128.0.0.1/", false},
        {"http://127.0.0/", false},    {"http://example.com/", false},   {"file://server/x", false},
        {"http://[::2]/", false},      {"http://127.0.0.256/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U(c.text)->get_IsLoopback(), c.loopback);
    }
}

// What the web-request module's URL rules read: a slash-prefixed path resolved on a base, "%"
// passing through the original text, the path of a local file URL, redirects.
TEST(Uri, RelativeReferencesAndOriginalText)
{
    mr::Ref<Uri> base = U("https://local.example/app/index");
    // A leading slash replaces the whole path of the base, so nothing of "/app/index" remains.
    mr::Ref<Uri> slash = mr::New<Uri>(base, Text("/data/x y"));
    EXPECT_EQ(Utf8(slash->get_AbsoluteUri()), "https://local.example/data/x%20y");
    mr::Ref<Uri> escaped = U("http://h/a%2Fb%zz");
    EXPECT_EQ(Utf8(escaped->get_OriginalString()), "http://h/a%2Fb%zz");
    // The existing %20 is kept as an escape; escaping its percent sign again would give %2520.
    mr::Ref<Uri> file = U("file://localhost/tmp/My%20File.txt");
    EXPECT_TRUE(file->get_IsLoopback());
    EXPECT_EQ(Utf8(file->get_AbsolutePath()), "/tmp/My%20File.txt");

    // A relative URI offers its text through get_OriginalString and ToString; the members below
    // that need a scheme or host raise instead of returning empty values.
    mr::Ref<Uri> rel = U("/only/path?x", UriKind::Relative);
    EXPECT_FALSE(rel->get_IsAbsoluteUri());
    EXPECT_EQ(Utf8(rel->get_OriginalString()), "/only/path?x");
    EXPECT_EQ(Utf8(rel->ToString()), "/only/path?x");
    EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { rel->get_Host(); }));
    EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { rel->get_AbsoluteUri(); }));
    EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { rel->get_IsLoopback(); }));
    EXPECT_TRUE(U("http://x/", UriKind::RelativeOrAbsolute)->get_IsAbsoluteUri());
    EXPECT_FALSE(U("x/y", UriKind::RelativeOrAbsolute)->get_IsAbsoluteUri());
    // The kind is a requirement, not a hint: absolute text is refused as Relative, and relative
    // text as Absolute.
    EXPECT_TRUE(Raises<System::UriFormatException>([] { U("http://x/", UriKind::Relative); }));
    EXPECT_TRUE(Raises<System::UriFormatException>([] { U("x/y", UriKind::Absolute); }));
    // The base must be absolute, and here it is the relative URI from above.
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { mr::New<Uri>(rel, Text("g")); }));
    // A redirect that is itself absolute replaces the base.
    EXPECT_EQ(Utf8(mr::New<Uri>(base, U("HTTP://Other/", UriKind::RelativeOrAbsolute))->get_AbsoluteUri()), "http://other/");
}

TEST(Uri, MalformedTexts)
{
    // The prefix is nine characters, so the text is nine over the limit.
    std::string tooLong = "http://h/" + std::string(static_cast<size_t>(Uri::kMaxLength), 'a');
    std::string dots = "http://h";
    // A path of 20000 ".." segments must still parse, and each of them stops at the root, leaving
    // "/".
    for (int i = 0; i < 20000; ++i)
        dots += "/..";
    EXPECT_EQ(Utf8(U(dots.c_str())->get_AbsolutePath()), "/");
    // Each row breaks one part of the syntax: the scheme, the port (65536 is one above the
    // largest), the bracketed IPv6 address (nine groups, two "::", a five-digit group), the
    // characters of the host, or the host that http and https require.
    const char* bad[] = {
        "",
        "no scheme here",
        "1http://h/",
        "ht tp://h/",
        "http://h:65536/",
        "http://h:8a/",
        "http://h:-1/",
        "http://[::1/",
        "http://[1:2:3:4:5:6:7:8:9]/",
        "http://[1::2::3]/",
        "http://[12345::]/",
        "http://[::1]x/",
        "http://h st/",
        "http://h<t/",
        "http://h%zz/",
        "http:///path",
        "https://:80/",
        tooLong.c_str(),
    };
    for (const char* text : bad) {
        // Cut to 40 characters, so the over-long row does not flood the trace.
        SCOPED_TRACE(std::string(text).substr(0, 40));
        EXPECT_TRUE(Raises<System::UriFormatException>([&] { U(text); }));
        // The same failure also satisfies a check for FormatException, so callers that handle the
        // general type catch it too.
        EXPECT_TRUE(Raises<System::FormatException>([&] { U(text); }));
        // Starts out non-null, so the check after the call shows that a failed TryCreate clears
        // its output instead of leaving the old value.
        mr::Ref<Uri> none = U("http://placeholder/");
        EXPECT_FALSE(Uri::TryCreate(Text(text), UriKind::Absolute, none));
        EXPECT_FALSE(static_cast<bool>(none));
    }
    try {
        U("http://h:99999/");
    } catch (const mr::MirrakExceptionWrapper& e) {
        // The message has to name the part that was refused, here the port.
        EXPECT_NE(Utf8(e.Get()->get_Message()).find("port"), std::string::npos);
    }
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { mr::New<Uri>(mr::String()); }));
    mr::Ref<Uri> none;
    // Null text makes TryCreate return false, while the constructor above raises for it.
    EXPECT_FALSE(Uri::TryCreate(mr::String(), UriKind::Absolute, none));
}
