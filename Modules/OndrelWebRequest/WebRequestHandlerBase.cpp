/*
 * Keeps the handlers' shared state consistent: an atomic count decides who deletes, binding swaps
 * the weak handle, and a mutex covers the content type.
 */
#include "Modules/OndrelWebRequest/WebRequestHandlerBase.h"

#include "Runtime/Memory/MemoryManager.h"

WebRequestHandlerBase::WebRequestHandlerBase() : m_ContentType(kMemWebRequest)
{
}

WebRequestHandlerBase::~WebRequestHandlerBase()
{
    // Derived parts are already destroyed, so the base's empty hook runs here, not an override.
    SetScriptObject(nullptr);
}

void WebRequestHandlerBase::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ONDREL_DELETE(this, kMemWebRequest);
}

void WebRequestHandlerBase::SetScriptObject(ScriptingObjectPtr object)
{
    if (m_ScriptObject.HasHandle())
    {
        // The hook is given the object from the old handle, so it comes before the release.
        OnScriptObjectUnbound(m_ScriptObject.Resolve());
        m_ScriptObject.Release();
    }
    if (object != nullptr)
    {
        m_ScriptObject.AcquireWeak(object);
        OnScriptObjectBound(object);
    }
}

void WebRequestHandlerBase::SetContentType(const char* type, size_t length)
{
    std::lock_guard<std::mutex> lock(m_ContentTypeMutex);
    m_ContentType.assign(type, length);
}

core::string WebRequestHandlerBase::GetContentType() const
{
    std::lock_guard<std::mutex> lock(m_ContentTypeMutex);
    return core::string(m_ContentType.c_str(), m_ContentType.size(), kMemWebRequest);
}
