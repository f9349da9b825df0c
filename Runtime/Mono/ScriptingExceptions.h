// Managed exceptions from native code: creating and raising the exceptions the script API
// throws, and turning managed exceptions into log entries with managed stack traces (also the
// log's stack-trace callback). Raising ends the native routine at once: control goes to the
// nearest managed handler. Attached threads; the log callback runs on whichever thread logs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace Scripting
{
// Messages are formatted into a buffer of this size; longer ones are cut to one byte less.
inline constexpr size_t kExceptionMessageBufferSize = 5120;
inline constexpr const char* kExceptionFileUnavailable = "currently not available on mirrak";

struct ExceptionInfo
{
    core::string message;
    core::string processedStackTrace;
    core::string stackTrace; // as extracted
    int32_t errorNum = 0;
    core::string file;
    int32_t line = -1;
};

// The exception objects, not thrown. Formats are printf-style.
ScriptingExceptionPtr CreateArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateEmptyNullReferenceException();
ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName);

// These do not return.
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
// OndrelEngine.OndrelException from the image of assembly 1 (the core module).
[[noreturn]] void RaiseOndrelException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseException(ScriptingExceptionPtr exception);
// For a null or destroyed engine object: a NullReferenceException with an empty message.
[[noreturn]] void RaiseNullExceptionObject(const void* object);
// The value when it is not null; otherwise a NullReferenceException "(null)".
ScriptingObjectPtr RaiseIfNull(ScriptingObjectPtr value);

// One exception entry (mode 0x20100) with the managed message (prefix directly before it) and both
// traces; forward: the entry also reaches the registered log handlers.
void LogException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix = nullptr, bool forward = true);
void ExtractExceptionInfo(ScriptingExceptionPtr exception, ExceptionInfo& info);
// The log's stack-trace callback: the managed stack of the logging thread, post-processed.
void ExtractStackTraceForLog(const char* message, core::string* stackTrace, core::string* fullStackTrace, int errorNum,
    core::string* file, int* line, int mode, int instanceID);
// Leaves out unchanged when the post-processor is missing or throws.
void PostprocessStacktrace(const char* trace, core::string& out);
} // namespace Scripting
