#include "Managed/OndrelEngine/WebRequestModule/WebRequestUtils.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/WebRequestModule/FormTextCodec.h"
#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngineInternal
{
namespace
{
using System::StringComparison;
using System::Uri;
using System::UriKind;

// A host name, dotted or "localhost", with an optional port and path, written without a scheme.
constexpr const char* kBareHostPattern = "^(localhost|[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+)(:[0-9]+)?([/?#].*)?$";
constexpr const char* kFilePrefix = "file://";
// The scheme whose opaque texts keep their decoded path.
constexpr const char* kDecodedPathScheme = "jar";

mr::String Text(const char* text)
{
    return mr::String::FromUtf8(text);
}

bool IsWebScheme(mr::String scheme)
{
    return scheme.Equals(Text("http"), StringComparison::OrdinalIgnoreCase) || scheme.Equals(Text("https"), StringComparison::OrdinalIgnoreCase);
}

mr::String DecodedPath(mr::Ref<Uri> uri)
{
    mr::String path = uri->get_AbsolutePath();
    return path.Contains(Text("%")) ? WebRequestUtils::UrlDecodeText(path) : path;
}
} // namespace

void WebRequestUtils::cctor()
{
    StaticsStorage().bareHostPattern = mr::New<System::Text::RegularExpressions::Regex>(Text(kBareHostPattern));
}

mr::String WebRequestUtils::NormalizeTargetUrl(mr::String target, mr::String baseUrl)
{
    mr::Ref<Uri> base = mr::New<Uri>(baseUrl);
    mr::Ref<Uri> uri;
    bool prefixed = false;
    if (target.get_Chars(0) == u'/')
    {
        uri = mr::New<Uri>(base, target);
        prefixed = true;
    }
    if (!uri && S().bareHostPattern->IsMatch(target))
    {
        target = mr::String::Concat(base->get_Scheme(), Text("://"), target);
        prefixed = true;
    }
    // A parse failure here is raised only when resolving against the base fails as well.
    mr::Ref<System::Exception> absoluteFailure;
    if (!uri && target.get_Chars(0) != u'.')
    {
        try
        {
            uri = mr::New<Uri>(target);
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            if (!e.Is<System::FormatException>())
                throw;
            absoluteFailure = mr::Ref<System::Exception>(static_cast<System::Exception*>(static_cast<mr::Object*>(e.Object())));
        }
    }
    if (!uri)
    {
        try
        {
            uri = mr::New<Uri>(base, target);
            prefixed = true;
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            if (!e.Is<System::FormatException>() || !absoluteFailure)
                throw;
            mr::Throw(absoluteFailure);
        }
    }
    return ComposeUriText(uri, target, prefixed);
}

mr::String WebRequestUtils::ComposeUriText(mr::Ref<Uri> uri, mr::String target, bool prefixed)
{
    if (target.StartsWith(Text(kFilePrefix), StringComparison::OrdinalIgnoreCase))
    {
        if (!uri->get_IsLoopback())
            return uri->get_OriginalString();
        mr::String path = DecodedPath(uri);
        if (path.get_Length() > 0 && path.get_Chars(0) != u'/')
            path = mr::String::Concat(Text("/"), path);
        return mr::String::Concat(Text(kFilePrefix), path);
    }
    if (target.Contains(Text("%")))
        return uri->get_OriginalString();
    mr::String scheme = uri->get_Scheme();
    const int32_t schemeLength = scheme.get_Length();
    if (!prefixed && target.get_Length() >= schemeLength + 2 && target.get_Chars(schemeLength + 1) != u'/')
    {
        mr::String rest = scheme.Equals(Text(kDecodedPathScheme))
                              ? DecodedPath(uri)
                              : mr::String::Concat(uri->get_PathAndQuery(), uri->get_Fragment());
        return mr::String::Concat(scheme, Text(":"), rest);
    }
    return uri->get_AbsoluteUri();
}

mr::String WebRequestUtils::RedirectTo(mr::String baseUrl, mr::String redirect)
{
    mr::Ref<Uri> target = mr::New<Uri>(redirect, redirect.get_Chars(0) == u'/' ? UriKind::Relative : UriKind::RelativeOrAbsolute);
    if (!target->get_IsAbsoluteUri())
        target = mr::New<Uri>(mr::New<Uri>(baseUrl), target);
    // A server may only send a request on to the web: a local file, or any other scheme that a
    // script's own URL may reach, is never opened on a server's word.
    if (!IsWebScheme(target->get_Scheme()))
    {
        const std::string line = "OndrelWebRequest: a redirect from " + LoggableUrl(baseUrl).ToUtf8() + " to a " +
                                 target->get_Scheme().ToUtf8() + " URL was refused; only http and https are followed";
        OndrelEngine::Debug::LogError(Text(line.c_str()));
        return Text("");
    }
    return target->get_AbsoluteUri();
}

mr::String WebRequestUtils::UrlDecodeText(mr::String text)
{
    mr::Ref<System::Text::Encoding> utf8 = System::Text::Encoding::get_UTF8();
    return utf8->GetString(OndrelEngine::Networking::FormTextCodec::UrlDecodeBytes(utf8->GetBytes(text)));
}

mr::String WebRequestUtils::LoggableUrl(mr::String url)
{
    if (!url)
        return Text("");
    const int32_t schemeEnd = url.IndexOf(Text("://"));
    if (schemeEnd < 0)
        return url;
    const int32_t authority = schemeEnd + 3;
    if (authority >= url.get_Length())
        return url;
    int32_t authorityEnd = url.get_Length();
    for (int32_t i = authority; i < url.get_Length(); ++i)
    {
        const char16_t c = url.get_Chars(i);
        if (c == u'/' || c == u'?' || c == u'#')
        {
            authorityEnd = i;
            break;
        }
    }
    if (authorityEnd <= authority)
        return url;
    const int32_t at = url.LastIndexOf(u'@', authorityEnd - 1, authorityEnd - authority);
    if (at < 0)
        return url;
    return mr::String::Concat(url.Substring(0, authority), url.Substring(at + 1, url.get_Length() - at - 1));
}
} // namespace OndrelEngineInternal

MR_DESCRIBE(OndrelEngineInternal::WebRequestUtils, c)
{
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngineInternal", "WebRequestUtils").Sealed();
    MR_STATIC_FIELD(c, bareHostPattern, mr::Private);
    MR_STATIC_METHOD(c, NormalizeTargetUrl, mr::Public);
    MR_STATIC_METHOD(c, ComposeUriText, mr::Public);
    MR_STATIC_METHOD(c, RedirectTo, mr::Public);
    MR_STATIC_METHOD(c, UrlDecodeText, mr::Public);
    MR_STATIC_METHOD(c, LoggableUrl, mr::Public);
}
