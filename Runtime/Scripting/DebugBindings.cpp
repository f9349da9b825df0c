// The natives of OndrelEngine.DebugLogHandler, Debug and OndrelLogWriter: script messages become
// engine log entries (or console text). Any attached thread; the context object is read only on
// the main thread.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace DebugBindings
{
// Engine mode flags of the five script log types; every script message also carries 0x4000.
constexpr int32_t kScriptLogModes[] = {0x100, 0x200000, 0x200, 0x400, 0x20000};
constexpr int32_t kScriptMessageFlag = 0x4000;
constexpr int32_t kUnknownLevelMode = 0x200000 | kScriptMessageFlag;
// Where script messages say they come from.
constexpr const char* kBindingsFile = "DebugBindings.gen";
constexpr int kBindingsLine = 51;

int32_t ScriptLogMode(int32_t level)
{
    if (level < 0 || level > 4)
        return kUnknownLevelMode;
    return kScriptLogModes[level] | kScriptMessageFlag;
}

// Engine objects are only read on the main thread; a destroyed wrapper gives 0, not an exception.
int32_t ContextInstanceID(ScriptingObjectPtr context)
{
    if (context == nullptr || !Scripting::IsMainThreadForScripting())
        return 0;
    Object* object = Scripting::NativeOrNull<Object>(context);
    return object != nullptr ? object->GetInstanceID() : 0;
}

void DebugLogHandler_Internal_Log(int32_t level, ScriptingObjectPtr msg, ScriptingObjectPtr context)
{
    const core::string message = Scripting::StringArgument(msg);
    ReportLogMessage(message.c_str(), 0, kBindingsFile, kBindingsLine, ScriptLogMode(level), ContextInstanceID(context), 0, nullptr);
}

void DebugLogHandler_Internal_LogException(ScriptingObjectPtr exception, ScriptingObjectPtr context)
{
    Scripting::LogException(static_cast<ScriptingExceptionPtr>(exception), ContextInstanceID(context), nullptr, true);
}

// Lines are drawn only in the editor.
void Debug_INTERNAL_CALL_DrawLine(const void* /*start*/, const void* /*end*/, const void* /*color*/, float /*duration*/, bool /*depthTest*/)
{
}

void OndrelLogWriter_WriteStringToOndrelLog(ScriptingObjectPtr text)
{
    if (text == nullptr)
        return;
    PrintfConsole("%s", Scripting::StringArgument(text).c_str());
}
} // namespace DebugBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_DebugLogHandler_Internal_Log, "OndrelEngine.DebugLogHandler::Internal_Log",
    &DebugBindings::DebugLogHandler_Internal_Log);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_DebugLogHandler_Internal_LogException, "OndrelEngine.DebugLogHandler::Internal_LogException",
    &DebugBindings::DebugLogHandler_Internal_LogException);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Debug_INTERNAL_CALL_DrawLine, "OndrelEngine.Debug::INTERNAL_CALL_DrawLine",
    &DebugBindings::Debug_INTERNAL_CALL_DrawLine);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_OndrelLogWriter_WriteStringToOndrelLog, "OndrelEngine.OndrelLogWriter::WriteStringToOndrelLog",
    &DebugBindings::OndrelLogWriter_WriteStringToOndrelLog);
