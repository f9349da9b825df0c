#include "Managed/OndrelEngine/WebRequestModule/UploadHandler.h"

#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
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
    if (m_Ptr.m_Value != 0)
        Release();
}

void UploadHandler::Finalize()
{
    try
    {
        Dispose();
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        Base::Finalize();
        throw;
    }
    Base::Finalize();
}

void UploadHandlerRaw::ctor(mr::Array<uint8_t> data)
{
    Base::ctor();
    m_Ptr = Create(mr::Ref<UploadHandlerRaw>(this), data);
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

void UploadHandlerRaw::set_contentType(mr::String type)
{
    InternalSetContentType(type);
}
} // namespace OndrelEngine::Networking

MR_DESCRIBE(OndrelEngine::Networking::UploadHandler, c)
{
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "UploadHandler").HasFinalizer();
    MR_FIELD(c, m_Ptr, mr::Internal);
    MR_METHOD(c, Dispose, mr::Public);
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_METHOD(c, Release, mr::Private);
}
MR_DESCRIBE(OndrelEngine::Networking::UploadHandlerRaw, c)
{
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "UploadHandlerRaw");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Create, mr::Private);
    MR_METHOD(c, InternalSetContentType, mr::Private);
    c.Property("contentType", nullptr, c.template Method<&OndrelEngine::Networking::UploadHandlerRaw::set_contentType>("set_contentType", mr::Public).Info());
}
