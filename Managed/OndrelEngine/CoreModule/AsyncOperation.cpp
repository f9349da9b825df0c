/*
 * Forwards release, state and progress to the engine through internal calls looked up by signature
 * text, passing the handle itself. Finalize releases the engine side through InternalDestroy,
 * while InvokeCompletionEvent works on the managed callback field alone.
 */
#include "Managed/OndrelEngine/CoreModule/AsyncOperation.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine
{
void AsyncOperation::InternalDestroy()
{
    MR_ICALL("OndrelEngine.AsyncOperation::InternalDestroy()", void (*)(mr::Ref<AsyncOperation>))(mr::Ref<AsyncOperation>(this));
}

bool AsyncOperation::get_isDone()
{
    return MR_ICALL("OndrelEngine.AsyncOperation::get_isDone()", bool (*)(mr::Ref<AsyncOperation>))(mr::Ref<AsyncOperation>(this));
}

float AsyncOperation::get_progress()
{
    return MR_ICALL("OndrelEngine.AsyncOperation::get_progress()", float (*)(mr::Ref<AsyncOperation>))(mr::Ref<AsyncOperation>(this));
}

void AsyncOperation::Finalize()
{
    // The base finaliser must run on both paths: before the rethrow when the release raises a
    // managed exception, after the block otherwise.
    try
    {
        InternalDestroy();
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        Base::Finalize();
        throw;
    }
    Base::Finalize();
}

void AsyncOperation::InvokeCompletionEvent()
{
    mr::Ref<Callback> callback = m_completeCallback;
    if (callback.ObjectStart() == nullptr)
        return;
    // Cleared before the call, so a completion raised from inside the callback finds null and
    // returns, and a callback set during the call is not wiped afterwards.
    m_completeCallback = nullptr;
    callback->Invoke(mr::Ref<AsyncOperation>(this));
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::AsyncOperation, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "AsyncOperation").HasFinalizer();
    MR_FIELD(c, m_Ptr, mr::Private);
    MR_FIELD(c, m_completeCallback, mr::Private);
    MR_METHOD(c, InternalDestroy, mr::Private);
    MR_PROPERTY_GET(c, isDone);
    MR_PROPERTY_GET(c, progress);
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_METHOD(c, InvokeCompletionEvent, mr::Private);
}
