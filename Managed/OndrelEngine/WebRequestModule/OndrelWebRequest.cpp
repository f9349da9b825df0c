#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequest.h"

#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::Networking
{
namespace
{
using WebRequestRef = mr::Ref<OndrelWebRequest>;
}

void OndrelWebRequest::ctor()
{
    Base::ctor();
    m_Ptr = Create();
}

mr::IntPtr OndrelWebRequest::Create()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::Create()", mr::IntPtr (*)())();
}

void OndrelWebRequest::Release()
{
    MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::Release()", void (*)(WebRequestRef))(WebRequestRef(this));
}

void OndrelWebRequest::Dispose()
{
    if (m_Ptr.m_Value != 0)
        Release();
}

void OndrelWebRequest::Finalize()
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

mr::String OndrelWebRequest::GetWebErrorString(int32_t code)
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::GetWebErrorString(System.Int32)", mr::String (*)(int32_t))(code);
}

mr::Ref<OndrelWebRequestAsyncOperation> OndrelWebRequest::BeginWebRequest()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::BeginWebRequest()", mr::Ref<OndrelWebRequestAsyncOperation> (*)(WebRequestRef))(
        WebRequestRef(this));
}

void OndrelWebRequest::Abort()
{
    MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::Abort()", void (*)(WebRequestRef))(WebRequestRef(this));
}

int32_t OndrelWebRequest::SetMethod(int32_t method)
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetMethod(System.Int32)", int32_t (*)(WebRequestRef, int32_t))(WebRequestRef(this), method);
}

int32_t OndrelWebRequest::SetCustomMethod(mr::String method)
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetCustomMethod(System.String)", int32_t (*)(WebRequestRef, mr::String))(WebRequestRef(this), method);
}

int32_t OndrelWebRequest::GetError()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::GetError()", int32_t (*)(WebRequestRef))(WebRequestRef(this));
}

mr::String OndrelWebRequest::GetUrl()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::GetUrl()", mr::String (*)(WebRequestRef))(WebRequestRef(this));
}

int32_t OndrelWebRequest::SetUrl(mr::String url)
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetUrl(System.String)", int32_t (*)(WebRequestRef, mr::String))(WebRequestRef(this), url);
}

int64_t OndrelWebRequest::get_responseCode()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::get_responseCode()", int64_t (*)(WebRequestRef))(WebRequestRef(this));
}

bool OndrelWebRequest::get_isModifiable()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::get_isModifiable()", bool (*)(WebRequestRef))(WebRequestRef(this));
}

bool OndrelWebRequest::get_isDone()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::get_isDone()", bool (*)(WebRequestRef))(WebRequestRef(this));
}

bool OndrelWebRequest::get_isNetworkError()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::get_isNetworkError()", bool (*)(WebRequestRef))(WebRequestRef(this));
}

bool OndrelWebRequest::get_isHttpError()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::get_isHttpError()", bool (*)(WebRequestRef))(WebRequestRef(this));
}

int32_t OndrelWebRequest::SetChunked(bool chunked)
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetChunked(System.Boolean)", int32_t (*)(WebRequestRef, bool))(WebRequestRef(this), chunked);
}

int32_t OndrelWebRequest::InternalSetRequestHeader(mr::String name, mr::String value)
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::InternalSetRequestHeader(System.String,System.String)",
        int32_t (*)(WebRequestRef, mr::String, mr::String))(WebRequestRef(this), name, value);
}

mr::String OndrelWebRequest::GetResponseHeader(mr::String name)
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::GetResponseHeader(System.String)", mr::String (*)(WebRequestRef, mr::String))(
        WebRequestRef(this), name);
}

mr::Array<mr::String> OndrelWebRequest::GetResponseHeaderKeys()
{
    return MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::GetResponseHeaderKeys()", mr::Array<mr::String> (*)(WebRequestRef))(WebRequestRef(this));
}

int32_t OndrelWebRequest::SetUploadHandler(mr::Ref<UploadHandler> handler)
{
    const int32_t code = MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetUploadHandler(OndrelEngine.Networking.UploadHandler)",
        int32_t (*)(WebRequestRef, mr::Ref<UploadHandler>))(WebRequestRef(this), handler);
    if (code == 0)
        m_UploadHandler = handler;
    return code;
}

int32_t OndrelWebRequest::SetDownloadHandler(mr::Ref<DownloadHandler> handler)
{
    const int32_t code = MR_ICALL("OndrelEngine.Networking.OndrelWebRequest::SetDownloadHandler(OndrelEngine.Networking.DownloadHandler)",
        int32_t (*)(WebRequestRef, mr::Ref<DownloadHandler>))(WebRequestRef(this), handler);
    if (code == 0)
        m_DownloadHandler = handler;
    return code;
}
} // namespace OndrelEngine::Networking

MR_DESCRIBE(OndrelEngine::Networking::OndrelWebRequest, c)
{
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "OndrelWebRequest").HasFinalizer();
    MR_FIELD(c, m_Ptr, mr::Internal);
    MR_FIELD(c, m_DownloadHandler, mr::Private);
    MR_FIELD(c, m_UploadHandler, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Dispose, mr::Public);
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_STATIC_METHOD(c, GetWebErrorString, mr::Public);
    MR_STATIC_METHOD(c, Create, mr::Private);
    MR_METHOD(c, Release, mr::Private);
    MR_METHOD(c, BeginWebRequest, mr::Public);
    MR_METHOD(c, Abort, mr::Public);
    MR_METHOD(c, SetMethod, mr::Public);
    MR_METHOD(c, SetCustomMethod, mr::Public);
    MR_METHOD(c, GetError, mr::Public);
    MR_METHOD(c, GetUrl, mr::Public);
    MR_METHOD(c, SetUrl, mr::Public);
    MR_PROPERTY_GET(c, responseCode);
    MR_PROPERTY_GET(c, isModifiable);
    MR_PROPERTY_GET(c, isDone);
    MR_PROPERTY_GET(c, isNetworkError);
    MR_PROPERTY_GET(c, isHttpError);
    MR_METHOD(c, SetChunked, mr::Public);
    MR_METHOD(c, InternalSetRequestHeader, mr::Public);
    MR_METHOD(c, GetResponseHeader, mr::Public);
    MR_METHOD(c, GetResponseHeaderKeys, mr::Public);
    MR_METHOD(c, SetUploadHandler, mr::Public);
    MR_METHOD(c, SetDownloadHandler, mr::Public);
}
