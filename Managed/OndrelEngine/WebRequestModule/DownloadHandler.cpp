#include "Managed/OndrelEngine/WebRequestModule/DownloadHandler.h"

#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::Networking
{
void DownloadHandler::Release()
{
    MR_ICALL("OndrelEngine.Networking.DownloadHandler::Release()", void (*)(mr::Ref<DownloadHandler>))(mr::Ref<DownloadHandler>(this));
}

mr::String DownloadHandler::GetContentType()
{
    return MR_ICALL("OndrelEngine.Networking.DownloadHandler::GetContentType()", mr::String (*)(mr::Ref<DownloadHandler>))(
        mr::Ref<DownloadHandler>(this));
}

mr::Array<uint8_t> DownloadHandler::InternalGetByteArray()
{
    return MR_ICALL("OndrelEngine.Networking.DownloadHandler::InternalGetByteArray()", mr::Array<uint8_t> (*)(mr::Ref<DownloadHandler>))(
        mr::Ref<DownloadHandler>(this));
}

void DownloadHandler::Dispose()
{
    if (m_Ptr.m_Value != 0)
        Release();
}

void DownloadHandler::Finalize()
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

mr::String DownloadHandler::get_contentType()
{
    return GetContentType();
}

mr::Array<uint8_t> DownloadHandler::get_data()
{
    return InternalGetByteArray();
}

void DownloadHandlerBuffer::ctor()
{
    Base::ctor();
    m_Ptr = Create(mr::Ref<DownloadHandlerBuffer>(this));
}

mr::IntPtr DownloadHandlerBuffer::Create(mr::Ref<DownloadHandlerBuffer> obj)
{
    return MR_ICALL("OndrelEngine.Networking.DownloadHandlerBuffer::Create(OndrelEngine.Networking.DownloadHandlerBuffer)",
        mr::IntPtr (*)(mr::Ref<DownloadHandlerBuffer>))(obj);
}
} // namespace OndrelEngine::Networking

MR_DESCRIBE(OndrelEngine::Networking::DownloadHandler, c)
{
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "DownloadHandler").HasFinalizer();
    MR_FIELD(c, m_Ptr, mr::Internal);
    MR_METHOD(c, Dispose, mr::Public);
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_PROPERTY_GET(c, contentType);
    MR_PROPERTY_GET(c, data);
    MR_METHOD(c, ReceiveData, mr::Protected).Virtual();
    MR_METHOD(c, ReceiveContentLength, mr::Protected).Virtual();
    MR_METHOD(c, CompleteContent, mr::Protected).Virtual();
    MR_METHOD(c, GetProgress, mr::Protected).Virtual();
    MR_METHOD(c, Release, mr::Private);
    MR_METHOD(c, GetContentType, mr::Private);
    MR_METHOD(c, InternalGetByteArray, mr::Private);
}
MR_DESCRIBE(OndrelEngine::Networking::DownloadHandlerBuffer, c)
{
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "DownloadHandlerBuffer");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Create, mr::Private);
}
