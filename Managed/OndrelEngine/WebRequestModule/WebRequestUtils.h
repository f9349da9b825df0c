// OndrelEngineInternal.WebRequestUtils: the URL rules of managed web requests: a script's target
// text made absolute against the module's base (bare host names get the base's scheme, local file
// URLs have their path unescaped, escaped texts pass unchanged), the redirect target the engine
// asks for when it follows a response's Location, and the text-level URL decoder. Main thread,
// and the engine's request threads for RedirectTo (the tables are read only after the static
// constructor).
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Corlib/RegularExpressions/Regex.h"
#include "Platform/ManagedRuntime/Corlib/Uri/Uri.h"

namespace OndrelEngineInternal
{
class WebRequestUtils : public mr::Object
{
    MR_CLASS(WebRequestUtils, mr::Object)
    struct Statics
    {
        mr::Ref<System::Text::RegularExpressions::Regex> bareHostPattern;
    };
    MR_STATICS(Statics)
public:
    static void cctor();

    /// The absolute URL text a request is sent to; `baseUrl` must be absolute. An empty target
    /// raises IndexOutOfRangeException, an unparsable one UriFormatException.
    static mr::String NormalizeTargetUrl(mr::String target, mr::String baseUrl);
    static mr::String ComposeUriText(mr::Ref<System::Uri> uri, mr::String target, bool prefixed);
    /// Where a redirect from `baseUrl` to the server's `redirect` leads. Called by the engine; a
    /// parse failure raises, and a target that is not http or https is refused with the empty text.
    static mr::String RedirectTo(mr::String baseUrl, mr::String redirect);
    /// The UTF-8 text of the URL-decoded UTF-8 bytes of `text`.
    static mr::String UrlDecodeText(mr::String text);
    /// The URL without its user information, for log lines.
    static mr::String LoggableUrl(mr::String url);
};
} // namespace OndrelEngineInternal
