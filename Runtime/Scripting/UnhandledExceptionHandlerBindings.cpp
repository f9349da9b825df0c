// The native of OndrelEngine.UnhandledExceptionHandler's internal call: on the main thread the
// exception's texts go into the crash record and the process stops with a trap, which the crash
// reporter records; other threads return at once. Any attached thread.
#include "PlatformDependent/iPhonePlayer/CrashReporting.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Threads/Thread.h"

namespace UnhandledExceptionHandlerBindings
{
void UnhandledExceptionHandler_NativeUnhandledExceptionHandler(ScriptingStringPtr type, ScriptingStringPtr message, ScriptingStringPtr stack)
{
    if (!CurrentThreadIsMainThread())
        return;
    RecordUnhandledManagedException(type, message, stack);
    __builtin_trap();
}
} // namespace UnhandledExceptionHandlerBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_UnhandledExceptionHandler_NativeUnhandledExceptionHandler,
    "OndrelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
    &UnhandledExceptionHandlerBindings::UnhandledExceptionHandler_NativeUnhandledExceptionHandler);
