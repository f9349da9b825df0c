#include "Managed/OndrelEngine/WebRequestModule/UploadHandler.h"

#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::Networking
{
void UploadHandler::Release()
{
    MR_ICALL("OndrelEngine.Networking.UploadHandler::Release()", void (*)(mr::Ref<UploadHandler>))(mr::Ref<UploadHandler>(this));
}

void UploadHandler::Dispose()
{
    // The release binding frees the engine handler and clears the pointer.
    ReleaseOwnedNative([this] { Release(); });
}

void UploadHandler::Finalize()
{
    FinalizeOwnedNative(*this, [this] { Dispose(); });
}

void UploadHandlerRaw::ctor(mr::Array<uint8_t> data)
{
    Base::ctor();
    if (data && data.get_Length() == 0)
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8("Cannot send an empty upload body: pass null for no body"));
    m_OwnedNativePtr = Create(mr::Ref<UploadHandlerRaw>(this), data);
}

mr::IntPtr UploadHandlerRaw::Create(mr::Ref<UploadHandlerRaw> self, mr::Array<uint8_t> data)
{
    return MR_ICALL("OndrelEngine.Networking.UploadHandlerRaw::Create(OndrelEngine.Networking.UploadHandlerRaw,System.Byte[])",
        mr::IntPtr (*)(mr::Ref<UploadHandlerRaw>, mr::Array<uint8_t>))(self, data);
}

void UploadHandlerRaw::InternalSetContentType(mr::String type)
{
    MR_ICALL("OndrelEngine.Networking.UploadHandlerRaw::InternalSetContentType(System.String)",
        void (*)(mr::Ref<UploadHandlerRaw>, mr::String))(mr::Ref<UploadHandlerRaw>(this), type);
}
} // namespace OndrelEngine::Networking

MR_DESCRIBE(OndrelEngine::Networking::UploadHandler, c)
{
    using OndrelEngine::Networking::UploadHandler;
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "UploadHandler").HasFinalizer();
    c.Implements<System::IDisposable>();
    MR_FIELD(c, m_OwnedNativePtr, mr::Internal);
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_METHOD(c, ApplyContentType, mr::Protected).Virtual();
    c.Property("contentTypeText", nullptr, c.template Method<&UploadHandler::set_contentTypeText>("set_contentTypeText", mr::Public).Info());
    MR_METHOD(c, Release, mr::Private);
}
MR_DESCRIBE(OndrelEngine::Networking::UploadHandlerRaw, c)
{
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "UploadHandlerRaw");
    MR_CTOR(c, ctor);
    MR_METHOD(c, ApplyContentType, mr::Protected).Virtual();
    MR_STATIC_METHOD(c, Create, mr::Private);
    MR_METHOD(c, InternalSetContentType, mr::Private);
}
