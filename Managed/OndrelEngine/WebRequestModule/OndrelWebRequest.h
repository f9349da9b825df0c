// OndrelEngine.Networking.OndrelWebRequest: the managed face of the engine's HTTP request. Its
// first field holds the engine request. While the request is unsent its URL, method, chunked
// flag, headers and handlers may change, each through a guarded call that raises
// InvalidOperationException once it was sent (or with the engine's error text when the engine
// refuses); after SendRequest the transfer runs in the background and is observed through the
// state accessors. Disposing gives the engine request back and, by default, the handlers' too.
// Main thread (finalizer: its own).
#pragma once

#include "Managed/OndrelEngine/CoreModule/OwnedNativeWrapper.h"
#include "Managed/OndrelEngine/WebRequestModule/DownloadHandler.h"
#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequestAsyncOperation.h"
#include "Managed/OndrelEngine/WebRequestModule/UploadHandler.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace OndrelEngine::Networking
{
class WebForm;

class OndrelWebRequest : public OwnedNativeBase, public System::IDisposable
{
    MR_CLASS(OndrelWebRequest, mr::Object)
    struct Statics
    {
        mr::String localBaseUrl; // the base of relative target texts
    };
    MR_STATICS(Statics)
public:
    using HeaderMap = System::Collections::Generic::Dictionary<mr::String, mr::String>;

    // Method codes as the engine reads them.
    static constexpr int32_t kMethodGet = 0;
    static constexpr int32_t kMethodPost = 1;
    static constexpr int32_t kMethodPut = 2;
    static constexpr int32_t kMethodHead = 3;
    static constexpr int32_t kMethodCustom = 4;
    static constexpr int32_t kErrorAborted = 17;

    mr::Ref<DownloadHandler> attachedDownloadHandler; // last accepted by the engine request
    mr::Ref<UploadHandler> attachedUploadHandler;
    bool disposesDownloadHandler; // Dispose also disposes the attached handler
    bool disposesUploadHandler;

    static void cctor();
    /// An unsent request without URL or handlers (the engine's defaults: GET).
    void ctor();
    void ctor(mr::String url, mr::String method);
    void ctor(mr::String url, mr::String method, mr::Ref<DownloadHandler> download, mr::Ref<UploadHandler> upload);
    /// A GET into a new buffer.
    static mr::Ref<OndrelWebRequest> NewGet(mr::String url);
    /// A POST of the form's body and content type (an empty body without a form).
    static mr::Ref<OndrelWebRequest> NewFormPost(mr::String url, mr::Ref<WebForm> form);

    mr::String get_targetUrl() { return GetUrl(); }
    /// Made absolute against the module's base first.
    void set_targetUrl(mr::String url);
    /// "GET", "POST", "PUT" and "HEAD" (any letter case) select their codes; other texts are
    /// sent upper-cased as a custom method.
    void SetVerb(mr::String method);
    void SetChunkedUpload(bool chunked);
    void SetHeader(mr::String name, mr::String value);
    mr::Ref<DownloadHandler> get_attachedDownloadHandler() { return attachedDownloadHandler; }
    void set_attachedDownloadHandler(mr::Ref<DownloadHandler> handler);
    mr::Ref<UploadHandler> get_attachedUploadHandler() { return attachedUploadHandler; }
    void set_attachedUploadHandler(mr::Ref<UploadHandler> handler);
    bool get_disposesDownloadHandler() { return disposesDownloadHandler; }
    void set_disposesDownloadHandler(bool value) { disposesDownloadHandler = value; }
    bool get_disposesUploadHandler() { return disposesUploadHandler; }
    void set_disposesUploadHandler(bool value) { disposesUploadHandler = value; }
    /// The engine's text for a finished request's network or HTTP error; null otherwise.
    mr::String get_errorText();
    /// The response's headers (keys compared ignoring case); null before any response.
    mr::Ref<HeaderMap> ReadResponseHeaders();
    /// Starts the transfer; null when the request was aborted before.
    mr::Ref<OndrelWebRequestAsyncOperation> SendRequest();

    /// Gives the engine request back (once; later calls do nothing), after the handlers.
    void Dispose() override;
    void Finalize() override;

    static mr::String GetWebErrorString(int32_t code);
    mr::Ref<OndrelWebRequestAsyncOperation> BeginWebRequest();
    void Abort();
    int32_t SetMethod(int32_t method);
    int32_t SetCustomMethod(mr::String method);
    int32_t GetError();
    mr::String GetUrl();
    int32_t SetUrl(mr::String url);
    int64_t get_responseCode();
    bool get_isModifiable();
    bool get_isDone();
    bool get_isNetworkError();
    bool get_isHttpError();
    int32_t SetChunked(bool chunked);
    int32_t InternalSetRequestHeader(mr::String name, mr::String value);
    mr::String GetResponseHeader(mr::String name);
    mr::Array<mr::String> GetResponseHeaderKeys();
    /// The bindings; the handler is remembered when the engine accepts it.
    int32_t SetUploadHandler(mr::Ref<UploadHandler> handler);
    int32_t SetDownloadHandler(mr::Ref<DownloadHandler> handler);

    // Internal calls (private to scripts: the class description says so).
    static mr::IntPtr Create();
    void Release();

private:
    void DisposeHandlers();
    void ReleaseNative();
};
} // namespace OndrelEngine::Networking
