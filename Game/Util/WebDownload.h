// WebDownload: the game's web download over the engine's managed web request: a GET, or a POST of
// a body under a fixed content type with extra headers, with a buffer download handler, sent when
// made. Its error text is null while it runs and for a status below 400, the network error's text
// on a network error, and "<status> <description>" otherwise (beginning with the three digits).
// The response headers carry the status line under "STATUS" ("HTTP/1.1 204 No Content"). A
// request the engine refuses (a bad URL) is done at once with its error text. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Game/Tasks/IWebDownload.h"
#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequest.h"

namespace Brelloq
{
class WebDownload : public mr::Object, public IWebDownload
{
    MR_CLASS(WebDownload, mr::Object)
public:
    static constexpr std::u16string_view kStatusHeader = u"STATUS";
    static constexpr std::u16string_view kContentType = u"application/json";

    mr::Ref<OndrelEngine::Networking::OndrelWebRequest> request;
    mr::Ref<OndrelEngine::Networking::DownloadHandlerBuffer> body;
    mr::String requestUrl;
    mr::String refusal; // the engine refused the request: it is done with this error
    int32_t priority;

    void ctor() { Base::ctor(); }
    // A GET of url.
    static mr::Ref<WebDownload> Get(mr::String url);
    // A POST of bytes with every header of headers (a GET when bytes is null).
    static mr::Ref<WebDownload> Post(mr::String url, mr::Array<uint8_t> bytes, mr::Ref<HeaderMap> headers);

    bool get_isDone() override;
    mr::String get_error() override;
    mr::String get_text() override;
    void SetPriority(int32_t value) override { priority = value; }
    void Dispose() override;
    mr::Ref<HeaderMap> get_responseHeaders() override;
    mr::String get_url() override { return requestUrl; }

    // "OK", "No Content", … for the statuses a service answers; empty for others.
    static std::u16string_view StatusDescription(int64_t status);
};
} // namespace Brelloq
