#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

AsyncOperation::~AsyncOperation()
{
    m_ScriptingObject.Release();
}

void AsyncOperation::Release()
{
    // acq_rel: the destroying thread sees every write made by the threads that released before it.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelId label = m_Label;
        ONDREL_DELETE(this, label);
    }
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback callback, Object* object, void* userData, CleanupCallback cleanup)
{
    m_CoroutineCallback = callback;
    m_CallbackObjectID = object != nullptr ? object->GetInstanceID() : 0;
    m_UserData = userData;
    m_CleanupCallback = cleanup;
}

void AsyncOperation::CancelCoroutineCallback()
{
    if (m_CoroutineCallback == nullptr)
        return;
    CleanupCallback cleanup = m_CleanupCallback;
    void* userData = m_UserData;
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::SetScriptingObject(ScriptingObjectPtr wrapper)
{
    m_ScriptingObject.AcquireStrong(wrapper);
}

void AsyncOperation::ReleaseScriptingObject()
{
    m_ScriptingObject.Release();
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback != nullptr)
    {
        // The slot is emptied before anything runs, so a callback that starts a new wait on this
        // operation keeps it, and a re-entrant call delivers nothing twice.
        CoroutineCallback callback = m_CoroutineCallback;
        CleanupCallback cleanup = m_CleanupCallback;
        void* userData = m_UserData;
        const int32_t objectID = m_CallbackObjectID;
        SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        if (Object* object = PPtr<Object>(objectID).Dereference())
            callback(object, userData);
        if (cleanup != nullptr)
            cleanup(userData);
    }

    ScriptingObjectPtr wrapper = m_ScriptingObject.Resolve();
    if (wrapper == nullptr)
        return;
    ScriptingObjectPtr exception = nullptr; // logged by the invoker; completion goes on regardless
    Scripting::InvokeInstance(GetCoreScriptingClasses().invokeCompletionEvent, wrapper, nullptr, 0, &exception);
    m_ScriptingObject.Release();
}

void AsyncOperation::InternalDestroy(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    operation->ReleaseScriptingObject();
    operation->Release();
}
