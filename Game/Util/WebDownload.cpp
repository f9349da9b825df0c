/*
 * Builds and starts an HTTP request, then reports its outcome through getters meant to be polled.
 * Get is Post without a body, so both share one setup path in which the first refused step stops
 * the rest. A refused setup leaves no request object, and the getters test for that absence: the
 * download then counts as done and its error is the stored refusal. Otherwise they read the live
 * request, and text, error and headers stay null until it is done.
 */
#include "Game/Util/WebDownload.h"

#include <string>

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/WebRequestModule/UploadHandler.h"

namespace Brelloq
{
namespace
{
constexpr int32_t kWebDownloadGet = 0;
constexpr int32_t kWebDownloadPost = 1;
constexpr int64_t kWebDownloadFirstFailure = 400;
constexpr std::u16string_view kWebDownloadRefused = u"the request could not be made: ";

mr::String WebDownloadDecimal(int64_t value)
{
    return mr::String::FromUtf8(std::to_string(value).c_str());
}
} // namespace

// The returned views point at string literals, so they stay valid for the life of the program.
std::u16string_view WebDownload::StatusDescription(int64_t status)
{
    switch (status)
    {
    case 200: return u"OK";
    case 201: return u"Created";
    case 202: return u"Accepted";
    case 204: return u"No Content";
    case 301: return u"Moved Permanently";
    case 302: return u"Found";
    case 304: return u"Not Modified";
    case 400: return u"Bad Request";
    case 401: return u"Unauthorized";
    case 403: return u"Forbidden";
    case 404: return u"Not Found";
    case 409: return u"Conflict";
    case 413: return u"Payload Too Large";
    case 429: return u"Too Many Requests";
    case 500: return u"Internal Server Error";
    case 502: return u"Bad Gateway";
    case 503: return u"Service Unavailable";
    case 504: return u"Gateway Timeout";
    default: return u"";
    }
}

mr::Ref<WebDownload> WebDownload::Get(mr::String url)
{
    return Post(url, mr::Array<uint8_t>(), nullptr);
}

mr::Ref<WebDownload> WebDownload::Post(mr::String url, mr::Array<uint8_t> bytes, mr::Ref<HeaderMap> headers)
{
    using namespace OndrelEngine::Networking;
    mr::Ref<WebDownload> download = mr::New<WebDownload>();
    download->requestUrl = url;
    download->request = mr::New<OndrelWebRequest>();
    download->body = mr::New<DownloadHandlerBuffer>();
    // A null array selects GET. An empty but present array is still a POST, sent with the content
    // type but without an upload handler.
    const bool post = static_cast<bool>(bytes);
    // Zero means the engine accepted the step. Each later step runs only while refused is zero, so
    // the refusal text describes the first failure.
    int32_t refused = download->request->SetUrl(url);
    if (refused == 0)
        refused = download->request->SetMethod(post ? kWebDownloadPost : kWebDownloadGet);
    if (refused == 0)
        refused = download->request->SetDownloadHandler(download->body);
    if (refused == 0 && post && bytes.get_Length() > 0)
        refused = download->request->SetUploadHandler(mr::New<UploadHandlerRaw>(bytes));
    // The content type is set before the caller's headers, so an entry of the same name in headers
    // is applied after it.
    if (refused == 0 && post)
        refused = download->request->InternalSetRequestHeader(u"Content-Type"_ms, TextOf(kContentType));
    // The loop runs to the end even after a refusal; the inner test skips the remaining headers
    // and preserves the first code.
    if (refused == 0 && headers)
        for (auto header : mr::Foreach(headers))
            if (refused == 0)
                refused = download->request->InternalSetRequestHeader(header.get_Key(), header.get_Value());
    if (refused != 0)
    {
        download->refusal = mr::String::Concat(TextOf(kWebDownloadRefused), OndrelWebRequest::GetWebErrorString(refused));
        // Dispose works through both references, so it must run before they are cleared. Clearing
        // request is what makes get_isDone true and get_error return the refusal.
        download->Dispose();
        download->request = nullptr;
        download->body = nullptr;
        return download;
    }
    download->request->BeginWebRequest();
    return download;
}

bool WebDownload::get_isDone()
{
    return !request || request->get_isDone();
}

mr::String WebDownload::get_error()
{
    if (!request)
        return refusal;
    if (!request->get_isDone())
        return nullptr;
    if (request->get_isNetworkError())
        return OndrelEngine::Networking::OndrelWebRequest::GetWebErrorString(request->GetError());
    const int64_t status = request->get_responseCode();
    if (status < kWebDownloadFirstFailure)
        return nullptr;
    // A 404 gives "404 Not Found". A code without a description, such as 418, gives just the
    // number and the separating space.
    return mr::String::Concat(WebDownloadDecimal(status), u" "_ms, TextOf(StatusDescription(status)));
}

mr::String WebDownload::get_text()
{
    // Only completion is required here, so the body of a 404 answer can still be read, unlike in
    // WebRequestDownload, whose get_text returns null on any error.
    if (!request || !request->get_isDone())
        return nullptr;
    return body->get_contentText();
}

mr::Ref<IWebDownload::HeaderMap> WebDownload::get_responseHeaders()
{
    if (!request || !request->get_isDone() || request->get_isNetworkError())
        return nullptr;
    mr::Ref<HeaderMap> headers = request->ReadResponseHeaders();
    // An empty map stands in for a null one so that the status line can still be added.
    if (!headers)
        headers = mr::New<HeaderMap>();
    const int64_t status = request->get_responseCode();
    // The protocol version is fixed text, not read from the response. A status without a
    // description, such as 418, leaves the line at "HTTP/1.1 418".
    mr::String line = mr::String::Concat(u"HTTP/1.1 "_ms, WebDownloadDecimal(status));
    std::u16string_view description = StatusDescription(status);
    if (!description.empty())
        line = mr::String::Concat(line, u" "_ms, TextOf(description));
    headers->set_Item(TextOf(kStatusHeader), line);
    return headers;
}

void WebDownload::Dispose()
{
    // The null tests let a caller dispose a refused download, whose references Post has already
    // cleared.
    if (request)
        request->Dispose();
    if (body)
        body->Dispose();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WebDownload, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WebDownload");
    c.Implements<Brelloq::IDownload>();
    c.Implements<Brelloq::IWebDownload>();
    MR_FIELD(c, request, mr::Public);
    MR_FIELD(c, body, mr::Public);
    MR_FIELD(c, requestUrl, mr::Public);
    MR_FIELD(c, refusal, mr::Public);
    MR_FIELD(c, priority, mr::Public);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Get, mr::Public);
    MR_STATIC_METHOD(c, Post, mr::Public);
    MR_METHOD(c, get_isDone, mr::Public).Virtual();
    MR_METHOD(c, get_error, mr::Public).Virtual();
    MR_METHOD(c, get_text, mr::Public).Virtual();
    MR_METHOD(c, SetPriority, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    MR_METHOD(c, get_responseHeaders, mr::Public).Virtual();
    MR_METHOD(c, get_url, mr::Public).Virtual();
}
