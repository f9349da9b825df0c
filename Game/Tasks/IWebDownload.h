// IWebDownload: a web download with what the analytics transport reads of its answer besides the
// body: the response headers (the status line among them, under "STATUS") and the URL asked for.
// The engine's web download implements it; the tests script it.
#pragma once

#include "Game/Tasks/IDownload.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace Brelloq
{
class IWebDownload : public virtual IDownload
{
public:
    using HeaderMap = System::Collections::Generic::Dictionary<mr::String, mr::String>;
    // Null before any answer.
    virtual mr::Ref<HeaderMap> get_responseHeaders() = 0;
    virtual mr::String get_url() = 0;
};
} // namespace Brelloq
