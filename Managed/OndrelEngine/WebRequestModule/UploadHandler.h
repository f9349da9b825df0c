// OndrelEngine.Networking.UploadHandler and UploadHandlerRaw: the managed faces of a web
// request's body sources; the raw one sends a copy of a byte array. The first field holds the
// engine handler. Main thread.
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine::Networking
{
class UploadHandler : public mr::Object
{
    MR_CLASS(UploadHandler, mr::Object)
public:
    mr::IntPtr m_Ptr; // the engine handler

    /// Gives the engine handler back (once; later calls do nothing).
    void Dispose();
    void Finalize() override;

    // Internal calls (private to scripts: the class description says so).
    void Release();
};

class UploadHandlerRaw : public UploadHandler
{
    MR_CLASS(UploadHandlerRaw, UploadHandler)
public:
    void ctor(mr::Array<uint8_t> data);
    void set_contentType(mr::String type);

    // Internal calls (private to scripts: the class description says so).
    static mr::IntPtr Create(mr::Ref<UploadHandlerRaw> self, mr::Array<uint8_t> data);
    void InternalSetContentType(mr::String type);
};
} // namespace OndrelEngine::Networking
