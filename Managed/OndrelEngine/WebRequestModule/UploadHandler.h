// OndrelEngine.Networking.UploadHandler and UploadHandlerRaw: the managed faces of a web
// request's body sources; the raw one sends a copy of a byte array. The first field holds the
// engine handler, which the request shares by a counted reference. Main thread (finalizer: its
// own).
#pragma once

#include "Managed/OndrelEngine/CoreModule/OwnedNativeWrapper.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine::Networking
{
class UploadHandler : public OwnedNativeBase, public System::IDisposable
{
    MR_CLASS(UploadHandler, mr::Object)
public:
    /// Gives the engine handler back (once; later calls do nothing).
    void Dispose() override;
    void Finalize() override;
    /// The body's media type, as the kind of handler applies it.
    void set_contentTypeText(mr::String type) { ApplyContentType(type); }
    virtual void ApplyContentType(mr::String type) {}

    // Internal calls (private to scripts: the class description says so).
    void Release();
};

class UploadHandlerRaw : public UploadHandler
{
    MR_CLASS(UploadHandlerRaw, UploadHandler)
public:
    /// A copy of the bytes; null sends an empty body, an empty array raises ArgumentException.
    void ctor(mr::Array<uint8_t> data);
    void ApplyContentType(mr::String type) override { InternalSetContentType(type); }

    // Internal calls (private to scripts: the class description says so).
    static mr::IntPtr Create(mr::Ref<UploadHandlerRaw> self, mr::Array<uint8_t> data);
    void InternalSetContentType(mr::String type);
};
} // namespace OndrelEngine::Networking
