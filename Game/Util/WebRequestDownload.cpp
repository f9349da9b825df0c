/*
 * Runs a single GET and exposes it as a download to be polled. Open sets the URL, method and
 * buffer handler, starts the request and returns the object, or returns null if a step is refused.
 * The getters use the request without a null check, so they rely on an object that came from Open.
 */
#include "Game/Util/WebRequestDownload.h"

namespace Brelloq
{
namespace
{
constexpr int32_t kMethodGet = 0;
constexpr int64_t kFirstFailingStatus = 400;
} // namespace

mr::Ref<IDownload> WebRequestDownload::Open(mr::String url)
{
    mr::Ref<WebRequestDownload> download = mr::New<WebRequestDownload>();
    download->request = mr::New<OndrelEngine::Networking::OndrelWebRequest>();
    download->body = mr::New<OndrelEngine::Networking::DownloadHandlerBuffer>();
    // The || chain stops at the first nonzero result, so a refused URL skips the later steps.
    if (download->request->SetUrl(url) != 0 || download->request->SetMethod(kMethodGet) != 0 ||
        download->request->SetDownloadHandler(download->body) != 0)
    {
        // Releases the request and handler here, because the caller receives null and has nothing
        // to dispose.
        download->Dispose();
        return nullptr;
    }
    download->request->BeginWebRequest();
    return download;
}

bool WebRequestDownload::get_isDone()
{
    return request->get_isDone();
}

mr::String WebRequestDownload::get_error()
{
    if (!request->get_isDone())
        return nullptr;
    if (request->get_isNetworkError())
        return OndrelEngine::Networking::OndrelWebRequest::GetWebErrorString(request->GetError());
    const int64_t status = request->get_responseCode();
    if (status < kFirstFailingStatus)
        return nullptr;
    const std::string code = std::to_string(status) + " ";
    return mr::String::Concat(mr::String::FromUtf8(code.c_str()),
        OndrelEngine::Networking::OndrelWebRequest::GetWebErrorString(request->GetError()));
}

mr::String WebRequestDownload::get_text()
{
    // The body is withheld for a failing status such as 404; a status below 400 still gives its
    // text.
    if (!request->get_isDone() || get_error())
        return nullptr;
    return body->get_contentText();
}

void WebRequestDownload::Dispose()
{
    // The constructor sets neither reference, so an instance not made by Open can reach this with
    // both missing.
    if (request)
        request->Dispose();
    if (body)
        body->Dispose();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WebRequestDownload, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WebRequestDownload");
    c.Implements<Brelloq::IDownload>();
    MR_FIELD(c, request, mr::Public);
    MR_FIELD(c, body, mr::Public);
    MR_FIELD(c, priority, mr::Public);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Open, mr::Public);
    MR_METHOD(c, get_isDone, mr::Public).Virtual();
    MR_METHOD(c, get_error, mr::Public).Virtual();
    MR_METHOD(c, SetPriority, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
}
