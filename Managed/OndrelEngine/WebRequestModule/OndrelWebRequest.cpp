/*
 * Configures, sends and disposes a web request whose real state lives in an engine object. Every
 * change to the request passes through Guarded, which refuses it once the request has been sent
 * and turns an engine error code into an exception. The wrapper keeps references to both handlers
 * beside the engine's, so that disposal can reach them. SendRequest starts the transfer and links
 * the returned operation to this request. Dispose and the finalizer take the same course: handlers
 * first, then abort and release the engine request.
 */
#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequest.h"

#include "Managed/OndrelEngine/WebRequestModule/WebForm.h"
#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
#include "Managed/OndrelEngine/WebRequestModule/WebRequestUtils.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Comparers.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::Networking
{
namespace
{
using WebRequestRef = mr::Ref<OndrelWebRequest>;

constexpr const char* kLocalBaseUrl = "http://localhost/";
// The code whose text Guarded falls back on when the engine has no message for the code it
// returned.
constexpr int32_t kUnknownError = 2;
// What each guarded change says once the request has been sent.
constexpr const char* kSentMethod = "The method of a web request cannot change once it has been sent";
constexpr const char* kSentUrl = "The URL of a web request cannot change once it has been sent";
constexpr const char* kSentChunked = "The chunked transfer of a web request cannot change once it has been sent";
constexpr const char* kSentHeader = "The headers of a web request cannot change once it has been sent";
constexpr const char* kSentUploadHandler = "The upload handler of a web request cannot change once it has been sent";
constexpr const char* kSentDownloadHandler = "The download handler of a web request cannot change once it has been sent";
constexpr const char* kEmptyMethod = "A web request's method cannot be null or empty";
constexpr const char* kEmptyHeaderName = "A web request header's name cannot be null or empty";
constexpr const char* kNullHeaderValue = "A web request header's value cannot be null";

mr::String Text(const char* text)
{
    return mr::String::FromUtf8(text);
}
} // namespace

void OndrelWebRequest::cctor()
{
    StaticsStorage().localBaseUrl = Text(kLocalBaseUrl);
}

void OndrelWebRequest::ctor()
{
    Base::ctor();
    // The engine request must exist before any setter runs, which is why the other constructors
    // begin by calling this one.
    m_OwnedNativePtr = Create();
    // By default the request owns its handlers and disposes them with itself. A script that wants
    // to keep a handler longer must clear the matching flag before disposal.
    disposesDownloadHandler = true;
    disposesUploadHandler = true;
}

void OndrelWebRequest::ctor(mr::String url, mr::String method)
{
    // A rejected URL or method raises out of the constructor, by which time the engine request
    // already exists.
    ctor();
    set_targetUrl(url);
    SetVerb(method);
}

void OndrelWebRequest::ctor(mr::String url, mr::String method, mr::Ref<DownloadHandler> download, mr::Ref<UploadHandler> upload)
{
    ctor(url, method);
    // Attached last, after URL and method were accepted. A null handler is passed to the engine
    // like any other.
    set_attachedDownloadHandler(download);
    set_attachedUploadHandler(upload);
}

mr::Ref<OndrelWebRequest> OndrelWebRequest::NewGet(mr::String url)
{
    // A GET sends no body, so the upload handler is null; the buffer handler keeps the whole
    // response for the script.
    return mr::New<OndrelWebRequest>(url, Text("GET"), mr::Ref<DownloadHandler>(mr::New<DownloadHandlerBuffer>()), mr::Ref<UploadHandler>());
}

// Builds the request first and attaches handlers and headers through the guarded setters, all
// before sending. A null form still gives a POST with an upload handler, but without body bytes or
// form headers.
mr::Ref<OndrelWebRequest> OndrelWebRequest::NewFormPost(mr::String url, mr::Ref<WebForm> form)
{
    mr::Ref<OndrelWebRequest> request = mr::New<OndrelWebRequest>(url, Text("POST"));
    mr::Array<uint8_t> body;
    if (form)
    {
        // An empty form body is replaced by a null array, so the raw upload handler sees the same
        // argument for an empty form as for none.
        body = form->get_bodyBytes();
        if (body.get_Length() == 0)
            body = mr::Array<uint8_t>();
    }
    request->set_attachedUploadHandler(mr::Ref<UploadHandler>(mr::New<UploadHandlerRaw>(body)));
    request->set_attachedDownloadHandler(mr::Ref<DownloadHandler>(mr::New<DownloadHandlerBuffer>()));
    if (form)
    {
        mr::Ref<WebForm::HeaderMap> headers = form->get_bodyHeaders();
        // The form's headers go through SetHeader, so a null or empty name, or a null value,
        // raises here and no request is returned.
        for (auto entry : *headers)
            request->SetHeader(entry.get_Key(), entry.get_Value());
    }
    return request;
}

namespace
{
// The common path of the setters. The state is checked before the call, so a sent request is
// refused without touching the engine; the call then returns 0 for success or an error code. Both
// failures raise InvalidOperationException, the first with sentMessage, the second with the
// engine's text for the code.
template <class Call>
void Guarded(OndrelWebRequest& request, const char* sentMessage, Call&& call)
{
    if (!request.get_isModifiable())
        mr::Throw<System::InvalidOperationException>(Text(sentMessage));
    const int32_t code = call();
    if (code == 0)
        return;
    mr::String message = OndrelWebRequest::GetWebErrorString(code);
    // The engine may have no text for a code, so a null message is replaced by that of the unknown
    // error.
    mr::Throw<System::InvalidOperationException>(message ? message : OndrelWebRequest::GetWebErrorString(kUnknownError));
}
} // namespace

void OndrelWebRequest::set_targetUrl(mr::String url)
{
    // The URL is normalized before the sent check, so on a sent request the normalizer still runs
    // first. The engine receives the normalized text, not the script's.
    mr::String normalized = OndrelEngineInternal::WebRequestUtils::NormalizeTargetUrl(url, S().localBaseUrl);
    Guarded(*this, kSentUrl, [&] { return SetUrl(normalized); });
}

// Upper-cases the method, then sends the four known ones as codes and any other as text: "put"
// goes out as kMethodPut, "patch" as the custom method "PATCH".
void OndrelWebRequest::SetVerb(mr::String method)
{
    if (!method || method.get_Length() == 0)
        mr::Throw<System::ArgumentException>(Text(kEmptyMethod));
    mr::String upper = method.ToUpper();
    // -1 marks a method that is not one of the four. The test below relies on the four constants
    // being zero or greater.
    int32_t code = -1;
    if (upper.Equals(Text("GET")))
        code = kMethodGet;
    else if (upper.Equals(Text("POST")))
        code = kMethodPost;
    else if (upper.Equals(Text("PUT")))
        code = kMethodPut;
    else if (upper.Equals(Text("HEAD")))
        code = kMethodHead;
    if (code >= 0)
        Guarded(*this, kSentMethod, [&] { return SetMethod(code); });
    else
        Guarded(*this, kSentMethod, [&] { return SetCustomMethod(upper); });
}

void OndrelWebRequest::SetChunkedUpload(bool chunked)
{
    Guarded(*this, kSentChunked, [&] { return SetChunked(chunked); });
}

void OndrelWebRequest::SetHeader(mr::String name, mr::String value)
{
    // The arguments are checked before the request's state, so a bad name raises ArgumentException
    // even on a sent request. An empty value is allowed; a null one is not.
    if (!name || name.get_Length() == 0)
        mr::Throw<System::ArgumentException>(Text(kEmptyHeaderName));
    if (!value)
        mr::Throw<System::ArgumentException>(Text(kNullHeaderValue));
    Guarded(*this, kSentHeader, [&] { return InternalSetRequestHeader(name, value); });
}

void OndrelWebRequest::set_attachedDownloadHandler(mr::Ref<DownloadHandler> handler)
{
    Guarded(*this, kSentDownloadHandler, [&] { return SetDownloadHandler(handler); });
}

void OndrelWebRequest::set_attachedUploadHandler(mr::Ref<UploadHandler> handler)
{
    Guarded(*this, kSentUploadHandler, [&] { return SetUploadHandler(handler); });
}

mr::String OndrelWebRequest::get_errorText()
{
    // Null means no error. Network failures and HTTP error statuses both take their text from the
    // request's error code.
    if (get_isNetworkError() || get_isHttpError())
        return GetWebErrorString(GetError());
    return mr::String();
}

mr::Ref<OndrelWebRequest::HeaderMap> OndrelWebRequest::ReadResponseHeaders()
{
    // Returns null, not an empty map, when there are no headers, so callers must test for it. The
    // key count serves as the map's initial capacity.
    mr::Array<mr::String> keys = GetResponseHeaderKeys();
    if (!keys || keys.get_Length() == 0)
        return mr::Ref<HeaderMap>();
    // The comparer ignores letter case, so a script finds "Content-Type" under "content-type" too.
    mr::Ref<HeaderMap> headers = mr::New<HeaderMap>(keys.get_Length(),
        mr::Ref<System::Collections::Generic::IEqualityComparer<mr::String>>(System::StringComparer::get_OrdinalIgnoreCase()));
    // Keys that differ only in letter case are one entry here; the later one's value holds,
    // rather than a response's spelling raising in the script.
    for (int32_t i = 0; i < keys.get_Length(); ++i)
        headers->set_Item(keys[i], GetResponseHeader(keys[i]));
    return headers;
}

mr::Ref<OndrelWebRequestAsyncOperation> OndrelWebRequest::SendRequest()
{
    mr::Ref<OndrelWebRequestAsyncOperation> operation = BeginWebRequest();
    // The engine may return no operation, so the link is made only when there is one. Through it
    // the operation leads back to its request.
    if (operation)
        operation->originRequest = WebRequestRef(this);
    return operation;
}

void OndrelWebRequest::DisposeHandlers()
{
    // Each handler is disposed only if its flag is set and one is attached. Disposing a download
    // handler twice is harmless, so a script may already have done it.
    if (disposesDownloadHandler && attachedDownloadHandler)
        attachedDownloadHandler->Dispose();
    if (disposesUploadHandler && attachedUploadHandler)
        attachedUploadHandler->Dispose();
}

void OndrelWebRequest::ReleaseNative()
{
    // The release binding frees the engine request and clears the pointer.
    ReleaseOwnedNative([this] {
        // Abort comes first because it needs the engine request that Release frees.
        Abort();
        Release();
    });
}

void OndrelWebRequest::Dispose()
{
    // The handlers go before the engine request. On a second call the handlers are asked again,
    // while ReleaseOwnedNative finds nothing left to release.
    DisposeHandlers();
    ReleaseNative();
}

void OndrelWebRequest::Finalize()
{
    // The same two steps as Dispose, so a request that a script never disposed still gives back
    // its handlers and its engine object.
    FinalizeOwnedNative(*this, [this] {
        DisposeHandlers();
        ReleaseNative();
    });
}

mr::IntPtr OndrelWebRequest::Create()
{
    // Takes no wrapper, since it runs while the request is being constructed; the returned pointer
    // is stored by the constructor.
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::Create()", mr::IntPtr (*)())();
}

void OndrelWebRequest::Release()
{
    MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::Release()", void (*)(WebRequestRef))(WebRequestRef(this));
}

mr::String OndrelWebRequest::GetWebErrorString(int32_t code)
{
    // The signature text names the nested managed enum, while the C++ function type carries it as
    // int32_t. The two must be changed together.
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::GetWebErrorString(OndrelEngine.Networking.OndrelWebRequest/OndrelWebRequestError)", mr::String (*)(int32_t))(code);
}

mr::Ref<OndrelWebRequestAsyncOperation> OndrelWebRequest::BeginWebRequest()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::BeginWebRequest()", mr::Ref<OndrelWebRequestAsyncOperation> (*)(WebRequestRef))(
        WebRequestRef(this));
}

void OndrelWebRequest::Abort()
{
    MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::Abort()", void (*)(WebRequestRef))(WebRequestRef(this));
}

int32_t OndrelWebRequest::SetMethod(int32_t method)
{
    // Returns the engine's error code unexamined; SetVerb passes the call through Guarded, which
    // acts on it. The other int32_t setters below follow the same contract.
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetMethod(OndrelEngine.Networking.OndrelWebRequest/OndrelWebRequestMethod)", int32_t (*)(WebRequestRef, int32_t))(WebRequestRef(this), method);
}

int32_t OndrelWebRequest::SetCustomMethod(mr::String method)
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetCustomMethod(System.String)", int32_t (*)(WebRequestRef, mr::String))(WebRequestRef(this), method);
}

int32_t OndrelWebRequest::GetError()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::GetError()", int32_t (*)(WebRequestRef))(WebRequestRef(this));
}

mr::String OndrelWebRequest::GetUrl()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::GetUrl()", mr::String (*)(WebRequestRef))(WebRequestRef(this));
}

int32_t OndrelWebRequest::SetUrl(mr::String url)
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetUrl(System.String)", int32_t (*)(WebRequestRef, mr::String))(WebRequestRef(this), url);
}

int64_t OndrelWebRequest::get_responseCode()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::get_responseCode()", int64_t (*)(WebRequestRef))(WebRequestRef(this));
}

bool OndrelWebRequest::get_isModifiable()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::get_isModifiable()", bool (*)(WebRequestRef))(WebRequestRef(this));
}

bool OndrelWebRequest::get_isDone()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::get_isDone()", bool (*)(WebRequestRef))(WebRequestRef(this));
}

bool OndrelWebRequest::get_isNetworkError()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::get_isNetworkError()", bool (*)(WebRequestRef))(WebRequestRef(this));
}

bool OndrelWebRequest::get_isHttpError()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::get_isHttpError()", bool (*)(WebRequestRef))(WebRequestRef(this));
}

int32_t OndrelWebRequest::SetChunked(bool chunked)
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetChunked(System.Boolean)", int32_t (*)(WebRequestRef, bool))(WebRequestRef(this), chunked);
}

int32_t OndrelWebRequest::InternalSetRequestHeader(mr::String name, mr::String value)
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::InternalSetRequestHeader(System.String,System.String)",
        int32_t (*)(WebRequestRef, mr::String, mr::String))(WebRequestRef(this), name, value);
}

mr::String OndrelWebRequest::GetResponseHeader(mr::String name)
{
    // ReadResponseHeaders calls this once for each key it lists.
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::GetResponseHeader(System.String)", mr::String (*)(WebRequestRef, mr::String))(
        WebRequestRef(this), name);
}

mr::Array<mr::String> OndrelWebRequest::GetResponseHeaderKeys()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::GetResponseHeaderKeys()", mr::Array<mr::String> (*)(WebRequestRef))(WebRequestRef(this));
}

int32_t OndrelWebRequest::SetUploadHandler(mr::Ref<UploadHandler> handler)
{
    const int32_t code = MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetUploadHandler(OndrelEngine.Networking.UploadHandler)",
        int32_t (*)(WebRequestRef, mr::Ref<UploadHandler>))(WebRequestRef(this), handler);
    // The field follows the engine: it changes only when the engine accepted the handler, so after
    // a failure the former one stays attached. DisposeHandlers sees the latest handler alone; one
    // that was replaced is not disposed here.
    if (code == 0)
        attachedUploadHandler = handler;
    return code;
}

int32_t OndrelWebRequest::SetDownloadHandler(mr::Ref<DownloadHandler> handler)
{
    const int32_t code = MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetDownloadHandler(OndrelEngine.Networking.DownloadHandler)",
        int32_t (*)(WebRequestRef, mr::Ref<DownloadHandler>))(WebRequestRef(this), handler);
    // The same rule as for the upload handler, so the field matches what the engine last accepted.
    if (code == 0)
        attachedDownloadHandler = handler;
    return code;
}
} // namespace OndrelEngine::Networking

MR_DESCRIBE(OndrelEngine::Networking::OndrelWebRequest, c)
{
    using OndrelEngine::Networking::OndrelWebRequest;
    using OndrelEngine::Networking::DownloadHandler;
    using OndrelEngine::Networking::UploadHandler;
    // This description decides what scripts can reach. The raw setters that return error codes are
    // private here, which leaves scripts the guarded forms that raise.
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "OndrelWebRequest").HasFinalizer();
    c.Implements<System::IDisposable>();
    MR_FIELD(c, m_OwnedNativePtr, mr::Internal);
    MR_FIELD(c, attachedDownloadHandler, mr::Private);
    MR_FIELD(c, attachedUploadHandler, mr::Private);
    MR_FIELD(c, disposesDownloadHandler, mr::Private);
    MR_FIELD(c, disposesUploadHandler, mr::Private);
    MR_STATIC_FIELD(c, localBaseUrl, mr::Private);
    // The constructors share one C++ name, so each entry states its signature to pick the
    // overload; a new overload needs its own entry.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::String, mr::Ref<DownloadHandler>, mr::Ref<UploadHandler>));
    MR_STATIC_METHOD(c, NewGet, mr::Public);
    MR_STATIC_METHOD(c, NewFormPost, mr::Public);
    MR_PROPERTY(c, targetUrl);
    MR_METHOD(c, SetVerb, mr::Public);
    MR_METHOD(c, SetChunkedUpload, mr::Public);
    MR_METHOD(c, SetHeader, mr::Public);
    MR_PROPERTY(c, attachedDownloadHandler);
    MR_PROPERTY(c, attachedUploadHandler);
    MR_PROPERTY(c, disposesDownloadHandler);
    MR_PROPERTY(c, disposesUploadHandler);
    MR_PROPERTY_GET(c, errorText);
    MR_METHOD(c, ReadResponseHeaders, mr::Public);
    MR_METHOD(c, SendRequest, mr::Public);
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_STATIC_METHOD(c, GetWebErrorString, mr::Private);
    MR_STATIC_METHOD(c, Create, mr::Private);
    MR_METHOD(c, Release, mr::Private);
    MR_METHOD(c, BeginWebRequest, mr::Private);
    // Public, unlike the calls around it: scripts may stop a transfer without disposing the
    // request.
    MR_METHOD(c, Abort, mr::Public);
    MR_METHOD(c, SetMethod, mr::Private);
    MR_METHOD(c, SetCustomMethod, mr::Private);
    MR_METHOD(c, GetError, mr::Private);
    MR_METHOD(c, GetUrl, mr::Private);
    MR_METHOD(c, SetUrl, mr::Private);
    MR_PROPERTY_GET(c, responseCode);
    MR_PROPERTY_GET(c, isModifiable);
    MR_PROPERTY_GET(c, isDone);
    MR_PROPERTY_GET(c, isNetworkError);
    MR_PROPERTY_GET(c, isHttpError);
    MR_METHOD(c, SetChunked, mr::Private);
    MR_METHOD(c, InternalSetRequestHeader, mr::Private);
    MR_METHOD(c, GetResponseHeader, mr::Public);
    MR_METHOD(c, GetResponseHeaderKeys, mr::Private);
    MR_METHOD(c, SetUploadHandler, mr::Private);
    MR_METHOD(c, SetDownloadHandler, mr::Private);
}
