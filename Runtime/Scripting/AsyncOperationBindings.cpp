/*
 * Links an engine operation and its managed object by pointers in both directions. Wrapping stores
 * the operation in the new object and the object in the operation; the property natives later find
 * the operation through that stored pointer. Destruction clears the pointer before letting the
 * operation go, so a later lookup finds null instead of a stale address.
 */
#include "Runtime/Scripting/AsyncOperationBindings.h"

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

ScriptingObjectPtr AsyncOperationBindings::WrapOperation(AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = Scripting::NewObject(GetCoreScriptingClasses().asyncOperation);
    if (wrapper == nullptr)
    {
        // The caller has already given up its reference, so it must be released here or the
        // operation would leak.
        operation->Release();
        return nullptr;
    }
    Scripting::SetCachedNativePtr(wrapper, operation);
    operation->SetScriptingObject(wrapper);
    return wrapper;
}

void AsyncOperationBindings::AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    AsyncOperation* operation = static_cast<AsyncOperation*>(Scripting::GetNativePtrFromWrapper(self));
    if (operation == nullptr)
        return;
    // A second finaliser run finds nothing to drop.
    Scripting::SetCachedNativePtr(self, nullptr);
    // Works from the local pointer, as the wrapper's own was cleared just above.
    AsyncOperation::InternalDestroy(operation);
}

ONDREL_INTERNAL_CALL_REGISTRATION(Register_AsyncOperation_InternalDestroy, "OndrelEngine.AsyncOperation::InternalDestroy",
    &AsyncOperationBindings::AsyncOperation_InternalDestroy);

namespace
{
// The property natives dereference the result untested, so a null pointer becomes a managed
// exception here.
AsyncOperation* AsyncOperationOfWrapper(ScriptingObjectPtr self)
{
    AsyncOperation* operation = static_cast<AsyncOperation*>(Scripting::GetNativePtrFromWrapper(self));
    if (operation == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    return operation;
}

bool AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    return AsyncOperationOfWrapper(self)->IsDone();
}

float AsyncOperation_get_progress(ScriptingObjectPtr self)
{
    return AsyncOperationOfWrapper(self)->GetProgress();
}
} // namespace

ONDREL_INTERNAL_CALL_REGISTRATION(Register_AsyncOperation_get_isDone, "OndrelEngine.AsyncOperation::get_isDone", &AsyncOperation_get_isDone);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AsyncOperation_get_progress, "OndrelEngine.AsyncOperation::get_progress", &AsyncOperation_get_progress);
