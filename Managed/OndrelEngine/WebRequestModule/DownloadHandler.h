// OndrelEngine.Networking.DownloadHandler and DownloadHandlerBuffer: the managed faces of a web
// request's body sinks. The first field holds the engine handler. The engine calls the four
// virtual methods of a script-defined handler on the main thread (the announced length, each
// received piece, the progress and the end). The buffer keeps the body for `data`. Main thread.
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine::Networking
{
class DownloadHandler : public mr::Object
{
    MR_CLASS(DownloadHandler, mr::Object)
public:
    mr::IntPtr m_Ptr; // the engine handler

    /// Gives the engine handler back (once; later calls do nothing).
    void Dispose();
    void Finalize() override;
    mr::String get_contentType();
    /// The received body; throws NullReferenceException once the handler is disposed.
    mr::Array<uint8_t> get_data();

    /// A piece of the body (the first `dataLength` bytes of `data`); false stops the download.
    virtual bool ReceiveData(mr::Array<uint8_t> data, int32_t dataLength) { return true; }
    /// The length the response announced.
    virtual bool ReceiveContentLength(int32_t contentLength) { return true; }
    virtual void CompleteContent() {}
    virtual float GetProgress() { return 0.0f; }

    // Internal calls (private to scripts: the class description says so).
    void Release();
    mr::String GetContentType();
    mr::Array<uint8_t> InternalGetByteArray();
};

class DownloadHandlerBuffer : public DownloadHandler
{
    MR_CLASS(DownloadHandlerBuffer, DownloadHandler)
public:
    void ctor();

    // Internal calls (private to scripts: the class description says so).
    static mr::IntPtr Create(mr::Ref<DownloadHandlerBuffer> obj);
};
} // namespace OndrelEngine::Networking
