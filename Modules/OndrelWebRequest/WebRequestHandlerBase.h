// What upload and download handlers share: a reference count any thread may change, the weak
// handle of a managed wrapper (bound and unbound on the main thread, with hooks), and the content
// type, set and read from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Core/String.h"

class WebRequestHandlerBase
{
public:
    WebRequestHandlerBase();
    WebRequestHandlerBase(const WebRequestHandlerBase&) = delete;
    WebRequestHandlerBase& operator=(const WebRequestHandlerBase&) = delete;
    /// Unbinds the managed wrapper.
    virtual ~WebRequestHandlerBase();

    virtual void OnScriptObjectUnbound(ScriptingObjectPtr) {}
    virtual void OnScriptObjectBound(ScriptingObjectPtr) {}

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// The last release destroys the handler.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    /// Binds the managed wrapper (null unbinds), calling the hooks.
    void SetScriptObject(ScriptingObjectPtr object);
    ScriptingObjectPtr GetScriptObject() const { return m_ScriptObject.Resolve(); }

    void SetContentType(const char* type, size_t length);
    core::string GetContentType() const;

private:
    std::atomic<int32_t> m_RefCount{1};
    ScriptingObjectHandle m_ScriptObject;
    mutable std::mutex m_ContentTypeMutex;
    core::string m_ContentType;
};
