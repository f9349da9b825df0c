// OndrelEngine.Networking.DownloadHandler: the managed face of a web request's body sink. Its
// first field holds the engine handler. The engine calls the four virtual methods of a
// script-defined handler on the main thread: the announced length, each received piece, the
// progress and the end. Main thread.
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

    /// A piece of the body (the first `dataLength` bytes of `data`); false stops the download.
    virtual bool ReceiveData(mr::Array<uint8_t> data, int32_t dataLength) { return true; }
    /// The length the response announced.
    virtual bool ReceiveContentLength(int32_t contentLength) { return true; }
    virtual void CompleteContent() {}
    virtual float GetProgress() { return 0.0f; }
};
} // namespace OndrelEngine::Networking
