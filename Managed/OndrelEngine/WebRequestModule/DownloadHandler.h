// OndrelEngine.Networking.DownloadHandler and DownloadHandlerBuffer: the managed faces of a web
// request's body sinks. The first field holds the engine handler, which the request shares by a
// counted reference. The engine calls the four virtual methods of a script-defined handler on
// the main thread (the announced length, each received piece, the progress and the end). The
// buffer keeps the whole body for `data` and `contentText`. Main thread (finalizer: its own).
#pragma once

#include "Managed/OndrelEngine/CoreModule/OwnedNativeWrapper.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"

namespace OndrelEngine::Networking
{
class DownloadHandler : public OwnedNativeBase, public System::IDisposable
{
    MR_CLASS(DownloadHandler, mr::Object)
public:
    /// Gives the engine handler back (once; later calls do nothing).
    void Dispose() override;
    void Finalize() override;
    mr::String get_contentType();
    /// The received body; throws NullReferenceException once the handler is disposed.
    mr::Array<uint8_t> get_data();
    /// The body as text, in the charset the response's content type names (UTF-8 otherwise).
    mr::String get_contentText() { return ReadText(); }

    /// The body bytes a kind of handler keeps; none here.
    virtual mr::Array<uint8_t> ReadData() { return mr::Array<uint8_t>(); }
    virtual mr::String ReadText();

    /// A piece of the body (the first `dataLength` bytes of `data`); false stops the download.
    virtual bool ReceiveData(mr::Array<uint8_t> data, int32_t dataLength) { return true; }
    /// The length the response announced.
    virtual bool ReceiveContentLength(int32_t contentLength) { return true; }
    virtual void CompleteContent() {}
    virtual float GetProgress() { return 0.0f; }

    /// The encoding a content type's charset parameter names: UTF-8 when it names none, and
    /// after one warning when the runtime does not know the name.
    static mr::Ref<System::Text::Encoding> EncodingOfContentType(mr::String contentType);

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
    mr::Array<uint8_t> ReadData() override { return InternalGetByteArray(); }

    // Internal calls (private to scripts: the class description says so).
    static mr::IntPtr Create(mr::Ref<DownloadHandlerBuffer> obj);
};
} // namespace OndrelEngine::Networking
