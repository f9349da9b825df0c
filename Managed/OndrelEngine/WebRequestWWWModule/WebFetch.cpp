/*
 * Runs one web request per fetch and reports how it ended. Each constructor builds the request and
 * sends it as its last step, so a fetch is already under way when the script gets it. The getters
 * then read that request: the failure text and the header map answer with null or an empty map
 * until it is done, while the body getter goes through WaitUntilDone, which blocks for file URLs
 * only. StatusPhrase supplies the wording for both the failure text and the status line.
 */
#include "Managed/OndrelEngine/WebRequestWWWModule/WebFetch.h"

#include <string>
#include <thread>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace OndrelEngine
{
namespace
{
using Networking::OndrelWebRequest;

constexpr const char* kStatusKey = "STATUS";
constexpr const char* kFilePrefix = "file://";
constexpr const char* kNotDone = "WebFetch: the body was read before the transfer finished; yield the fetch until it is done first";

mr::String Text(const char* text)
{
    return mr::String::FromUtf8(text);
}

struct Phrase
{
    int32_t status;
    const char* text;
};
// The reason phrases of HTTP/1.1.
constexpr Phrase kPhrases[] = {{200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"}, {204, "No Content"},
    {205, "Reset Content"}, {206, "Partial Content"}, {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"},
    {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {400, "Bad Request"},
    {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
    {406, "Not Acceptable"}, {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
    {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Request Entity Too Large"}, {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"}, {416, "Requested Range Not Satisfiable"}, {417, "Expectation Failed"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
    {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}};
} // namespace

void WebFetch::ctor(mr::String url)
{
    Base::ctor();
    fetchRequest = OndrelWebRequest::NewGet(url);
    fetchRequest->SendRequest();
}

void WebFetch::ctor(mr::String url, mr::Ref<Networking::WebForm> form)
{
    Base::ctor();
    fetchRequest = OndrelWebRequest::NewFormPost(url, form);
    // Has to come before SendRequest, which is the last thing the constructor does.
    fetchRequest->SetChunkedUpload(false);
    fetchRequest->SendRequest();
}

void WebFetch::ctor(mr::String url, mr::Array<uint8_t> body, mr::Ref<HeaderMap> headers)
{
    Base::ctor();
    // The array reference alone decides the verb. The upload handler below is attached in both
    // cases, so a GET made from a null body carries one too.
    fetchRequest = mr::New<OndrelWebRequest>(url, Text(body ? "POST" : "GET"));
    fetchRequest->SetChunkedUpload(false);
    mr::Ref<Networking::UploadHandlerRaw> upload = mr::New<Networking::UploadHandlerRaw>(body);
    upload->set_contentTypeText(Text(Networking::kFormContentType));
    fetchRequest->set_attachedUploadHandler(mr::Ref<Networking::UploadHandler>(upload));
    fetchRequest->set_attachedDownloadHandler(mr::Ref<Networking::DownloadHandler>(mr::New<Networking::DownloadHandlerBuffer>()));
    for (auto entry : *headers)
        fetchRequest->SetHeader(entry.get_Key(), entry.get_Value());
    fetchRequest->SendRequest();
}

// Searches the table from the front. A code it lacks, such as 418, gives an empty phrase, so the
// texts built from it end in a space: "418 ".
mr::String WebFetch::StatusPhrase(int64_t status)
{
    for (const Phrase& phrase : kPhrases)
        if (phrase.status == status)
            return Text(phrase.text);
    return Text("");
}

// The order of the tests matters: a network error is reported with its own text before the status
// code is looked at. A finished answer of 404 gives "404 Not Found".
mr::String WebFetch::get_failureText()
{
    if (!fetchRequest->get_isDone())
        return mr::String();
    if (fetchRequest->get_isNetworkError())
        return fetchRequest->get_errorText();
    const int64_t status = fetchRequest->get_responseCode();
    if (status < 400)
        return mr::String();
    const std::string text = std::to_string(status) + " " + StatusPhrase(status).ToUtf8();
    return Text(text.c_str());
}

mr::Ref<WebFetch::HeaderMap> WebFetch::get_responseHeaderMap()
{
    // This empty map is not kept in cachedHeaders, otherwise a read made too early would hide the
    // real headers for good.
    if (!fetchRequest->get_isDone())
        return mr::New<HeaderMap>();
    if (cachedHeaders)
        return cachedHeaders;
    cachedHeaders = fetchRequest->ReadResponseHeaders();
    if (!cachedHeaders)
    {
        // With no headers to read, the empty map is cached without a status entry, and later reads
        // return that same map.
        cachedHeaders = mr::New<HeaderMap>();
        return cachedHeaders;
    }
    const int64_t status = fetchRequest->get_responseCode();
    // The protocol version is fixed text and is not taken from the answer; status 200 gives
    // "HTTP/1.1 200 OK".
    const std::string line = "HTTP/1.1 " + std::to_string(status) + " " + StatusPhrase(status).ToUtf8();
    cachedHeaders->set_Item(Text(kStatusKey), Text(line.c_str()));
    return cachedHeaders;
}

bool WebFetch::WaitUntilDone()
{
    if (fetchRequest->get_isDone())
        return true;
    mr::String url = fetchRequest->get_targetUrl();
    if (!url || !url.StartsWith(Text(kFilePrefix), System::StringComparison::OrdinalIgnoreCase))
    {
        Debug::LogError(Text(kNotDone));
        return false;
    }
    // A local file is read by a background job that needs nothing of this thread.
    while (!fetchRequest->get_isDone())
        std::this_thread::yield();
    return true;
}

mr::String WebFetch::get_bodyText()
{
    if (!WaitUntilDone())
        return Text("");
    mr::Ref<Networking::DownloadHandler> download = fetchRequest->get_attachedDownloadHandler();
    // Only a network error blanks the text. An answer such as 404 still returns the body the
    // server sent with it.
    if (fetchRequest->get_isNetworkError() || !download)
        return Text("");
    return download->get_contentText();
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::WebFetch, c)
{
    using OndrelEngine::WebFetch;
    c.Name(OndrelEngine::kWebRequestWWWModuleAssembly, "OndrelEngine", "WebFetch");
    c.Implements<System::IDisposable>();
    MR_FIELD(c, fetchPriority, mr::Private);
    MR_FIELD(c, fetchRequest, mr::Private);
    MR_FIELD(c, cachedHeaders, mr::Private);
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::Ref<OndrelEngine::Networking::WebForm>));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::Array<uint8_t>, mr::Ref<WebFetch::HeaderMap>));
    MR_PROPERTY_GET(c, keepWaiting);
    MR_PROPERTY_GET(c, isDone);
    MR_PROPERTY_GET(c, targetUrl);
    MR_PROPERTY_GET(c, failureText);
    MR_PROPERTY_GET(c, responseHeaderMap);
    MR_PROPERTY_GET(c, bodyText);
    // The null in the getter's place makes this property write-only for scripts.
    c.Property("fetchPriority", nullptr, c.template Method<&WebFetch::set_fetchPriority>("set_fetchPriority", mr::Public).Info());
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    MR_STATIC_METHOD(c, StatusPhrase, mr::Public);
}
