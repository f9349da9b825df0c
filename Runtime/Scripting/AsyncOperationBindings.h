// The managed face of engine operations: wrapping an operation in a new OndrelEngine.AsyncOperation
// (made without a constructor and held strongly by the operation until it completes), and the
// native of its InternalDestroy, which the finaliser thread calls. Wrapping: main thread.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

class AsyncOperation;

namespace AsyncOperationBindings
{
// Takes over the caller's reference to the operation; null for null (or without the class).
ScriptingObjectPtr WrapOperation(AsyncOperation* operation);
// Drops the wrapper's handle and its reference; the thread that drops the last one destroys it.
void AsyncOperation_InternalDestroy(ScriptingObjectPtr self);
} // namespace AsyncOperationBindings
