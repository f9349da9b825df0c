// OndrelEngine.Networking.OndrelWebRequest: the managed face of the engine's HTTP request. Its
// first field holds the engine request; each member below is one internal call (the setters
// answer the engine's error code). The handlers given to it are kept referenced here as well.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/WebRequestModule/DownloadHandler.h"
#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequestAsyncOperation.h"
#include "Managed/OndrelEngine/WebRequestModule/UploadHandler.h"

namespace OndrelEngine::Networking
{
class OndrelWebRequest : public mr::Object
{
    MR_CLASS(OndrelWebRequest, mr::Object)
public:
    mr::IntPtr m_Ptr; // the engine request
    mr::Ref<DownloadHandler> m_DownloadHandler;
    mr::Ref<UploadHandler> m_UploadHandler;

    void ctor();
    /// Gives the engine request back (once; later calls do nothing).
    void Dispose();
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
    int32_t SetUploadHandler(mr::Ref<UploadHandler> handler);
    int32_t SetDownloadHandler(mr::Ref<DownloadHandler> handler);

    // Internal calls (private to scripts: the class description says so).
    static mr::IntPtr Create();
    void Release();
};
} // namespace OndrelEngine::Networking
