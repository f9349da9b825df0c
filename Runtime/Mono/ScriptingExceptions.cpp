/*
 * Creates and raises managed exceptions from native code, and turns managed exceptions and stack
 * traces into text for the log. The Create functions only build an exception object, while the
 * Raise functions build one and pass it to RaiseException. For logging, LogException gets message
 * and trace from ExtractExceptionInfo, and ExtractStackTraceForLog supplies a trace for entries
 * that have none; both shorten traces through PostprocessStacktrace. A per-thread depth count,
 * raised while managed extraction code runs, keeps errors met on the way from starting another
 * extraction.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cstdarg>
#include <cstdio>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// While a thread extracts a managed trace or exception text, what it logs gets no managed trace
// and nested exceptions get no managed text: the extraction cannot recurse.
thread_local int t_TraceExtractionDepth = 0;

// Ties the depth to a block, so each early return lowers it again. It is a count and not a flag,
// so an inner scope that ends does not clear an outer one.
class TraceExtractionScope
{
public:
    TraceExtractionScope() { ++t_TraceExtractionDepth; }
    ~TraceExtractionScope() { --t_TraceExtractionDepth; }
    // A copy would lower the depth a second time when destroyed.
    TraceExtractionScope(const TraceExtractionScope&) = delete;
    TraceExtractionScope& operator=(const TraceExtractionScope&) = delete;
};

// Wrapping the array keeps its size in the type: sizeof(message.text) is the buffer size even
// through a reference, where a bare char pointer would give the pointer's size.
struct ExceptionMessage
{
    char text[Scripting::kExceptionMessageBufferSize];
};

// A null format gives an empty message. Text too long for the buffer is cut, and vsnprintf still
// ends it with a zero.
void FormatExceptionMessage(ExceptionMessage& message, const char* format, va_list args)
{
    if (format == nullptr)
    {
        message.text[0] = 0;
        return;
    }
    std::vsnprintf(message.text, sizeof(message.text), format, args);
}

ScriptingExceptionPtr CorlibException(const char* name, const char* message)
{
    return mirrak_exception_from_name_msg(mirrak_get_corlib(), "System", name, message);
}

// A macro because va_start has to run in the variadic function itself. It declares both the
// message and args in the caller's scope, so it can be used once per block.
#define ONDREL_FORMAT_EXCEPTION_MESSAGE(message, format) \
    ExceptionMessage message;                            \
    va_list args;                                        \
    va_start(args, format);                              \
    FormatExceptionMessage(message, format, args);       \
    va_end(args)

// "Class: message" without managed code, for exceptions met while extracting.
core::string NativeExceptionText(ScriptingExceptionPtr exception)
{
    mr::Object* object = static_cast<mr::Object*>(exception);
    core::string result(kMemString);
    if (object == nullptr)
        return result;
    result = object->GetClass()->m_FullName.c_str();
    // The message field exists only in System.Exception and its subclasses, so the class is
    // checked before the unchecked cast. Any other object, or an empty message, gives the class
    // name alone.
    if (object->GetClass()->IsSubclassOf(mr::ClassOf<System::Exception>(), false))
    {
        const std::string message = static_cast<System::Exception*>(object)->message.ToUtf8();
        if (!message.empty())
            result.append(": ").append(message.c_str());
    }
    return result;
}

// Mode bit of log entries whose managed trace goes without the "[file line n]" suffix.
constexpr int kLogModeNoFileAndLineSuffix = 0x4000;
} // namespace

// The object is only returned; nothing is thrown until it is handed to RaiseException.
ScriptingExceptionPtr Scripting::CreateArgumentException(const char* format, ...)
{
    ONDREL_FORMAT_EXCEPTION_MESSAGE(message, format);
    return CorlibException("ArgumentException", message.text);
}

ScriptingExceptionPtr Scripting::CreateNullReferenceException(const char* format, ...)
{
    ONDREL_FORMAT_EXCEPTION_MESSAGE(message, format);
    return CorlibException("NullReferenceException", message.text);
}

ScriptingExceptionPtr Scripting::CreateInvalidOperationException(const char* format, ...)
{
    ONDREL_FORMAT_EXCEPTION_MESSAGE(message, format);
    return CorlibException("InvalidOperationException", message.text);
}

ScriptingExceptionPtr Scripting::CreateEmptyNullReferenceException()
{
    return CorlibException("NullReferenceException", "");
}

ScriptingExceptionPtr Scripting::CreateArgumentNullException(const char* parameterName)
{
    return mirrak_get_exception_argument_null(parameterName);
}

void Scripting::RaiseNullException(const char* format, ...)
{
    ONDREL_FORMAT_EXCEPTION_MESSAGE(message, format);
    RaiseException(CorlibException("NullReferenceException", message.text));
}

void Scripting::RaiseArgumentException(const char* format, ...)
{
    ONDREL_FORMAT_EXCEPTION_MESSAGE(message, format);
    RaiseException(CorlibException("ArgumentException", message.text));
}

void Scripting::RaiseInvalidOperationException(const char* format, ...)
{
    ONDREL_FORMAT_EXCEPTION_MESSAGE(message, format);
    RaiseException(CorlibException("InvalidOperationException", message.text));
}

void Scripting::RaiseArgumentNullException(const char* parameterName)
{
    RaiseException(CreateArgumentNullException(parameterName));
}

void Scripting::RaiseOndrelException(const char* format, ...)
{
    ONDREL_FORMAT_EXCEPTION_MESSAGE(message, format);
    // The manager may not exist yet or any more. The image is then null, and a lookup that yields
    // no exception falls back to the corlib one below.
    MonoManager* manager = GetMonoManagerPtr();
    ScriptingImagePtr image = manager != nullptr ? manager->GetAssemblyImage(1) : nullptr;
    ScriptingExceptionPtr exception = mirrak_exception_from_name_msg(image, "OndrelEngine", "OndrelException", message.text);
    // Without the core module the message still reaches the script, as a plain exception.
    if (exception == nullptr)
        exception = CorlibException("Exception", message.text);
    RaiseException(exception);
}

// The Raise functions here all end in this call, directly or through one another.
void Scripting::RaiseException(ScriptingExceptionPtr exception)
{
    mirrak_raise_exception(static_cast<MirrakException*>(exception));
}

void Scripting::RaiseNullExceptionObject(const void*)
{
    RaiseException(CreateEmptyNullReferenceException());
}

// Hands the value back unchanged, so the check can be wrapped around an expression.
ScriptingObjectPtr Scripting::RaiseIfNull(ScriptingObjectPtr value)
{
    if (value == nullptr)
        RaiseNullException("(null)");
    return value;
}

// Resets every field first, so each early return leaves a consistent result: empty texts, error 0,
// line -1. A null exception stops there; without the managed helper, or inside another extraction,
// only the native message is filled in.
void Scripting::ExtractExceptionInfo(ScriptingExceptionPtr exception, ExceptionInfo& info)
{
    info.message.clear();
    info.processedStackTrace.clear();
    info.stackTrace.clear();
    info.errorNum = 0;
    info.file = kExceptionFileUnavailable;
    info.line = -1;
    if (exception == nullptr)
        return;
    ScriptingMethodPtr extract = GetCoreScriptingClasses().extractStringFromExceptionInternal;
    if (extract == nullptr || t_TraceExtractionDepth > 0)
    {
        info.message = NativeExceptionText(exception);
        return;
    }
    // Opened after the depth test; one line earlier it would make the depth at least 1 and the
    // managed path could never run.
    TraceExtractionScope scope;
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr trace = nullptr;
    ScriptingMethodCall call(extract);
    call.AddObject(exception);
    // The helper writes its results into these two locals through their addresses, so they must
    // outlive Invoke.
    call.AddOutArgument(&message);
    call.AddOutArgument(&trace);
    ScriptingExceptionPtr thrown = nullptr;
    call.Invoke(&thrown);
    // The texts stay empty in this case. The scope is still open, so this error is logged without
    // a managed trace of its own.
    if (thrown != nullptr)
    {
        ErrorString(core::string("Couldn't extract exception string from exception (another exception of class '") +
                    static_cast<mr::Object*>(thrown)->GetClass()->m_FullName.c_str() + "' was thrown while processing the stack trace)");
        return;
    }
    if (message != nullptr)
        info.message = StringToCoreString(message);
    if (trace != nullptr)
    {
        info.stackTrace = StringToCoreString(trace);
        PostprocessStacktrace(info.stackTrace.c_str(), info.processedStackTrace);
    }
}

// The prefix is joined without a separator: "Load: " and "X: bad" give "Load: X: bad". The entry
// takes the processed trace as its stack trace and the raw one as its full trace.
void Scripting::LogException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix, bool forward)
{
    ExceptionInfo info;
    ExtractExceptionInfo(exception, info);
    core::string message(kMemString);
    if (prefix != nullptr)
        message = prefix;
    message += info.message;
    LogEntry entry;
    entry.message = message.c_str();
    entry.stackTrace = info.processedStackTrace;
    entry.fullStackTrace = info.stackTrace;
    entry.errorNum = 0;
    entry.file = info.file;
    entry.line = info.line;
    entry.mode = kLogModeException | kLogModeScriptingError;
    entry.instanceID = instanceID;
    entry.sendToCallbacks = forward;
    LogEntryDispatch(entry);
}

void Scripting::ExtractStackTraceForLog(const char*, core::string* stackTrace, core::string* fullStackTrace, int, core::string* file, int* line,
    int mode, int)
{
    // A thread not attached to the runtime cannot run the managed extractor.
    if ((mode & kLogModeNoStackTrace) != 0 || mirrak_thread_current() == nullptr || t_TraceExtractionDepth > 0)
        return;
    // An entry that already carries a trace (a managed exception) keeps it.
    if (stackTrace == nullptr || fullStackTrace == nullptr || !stackTrace->empty() || !fullStackTrace->empty())
        return;
    // If the class is missing, the null passes through FindMethod and ends at the check below.
    ScriptingClassPtr utility = ClassFromAssembly("OndrelEngine.dll", "OndrelEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = FindMethod(utility, "ExtractStackTrace", 0);
    if (extract == nullptr)
        return;
    TraceExtractionScope scope;
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingMethodCall call(extract);
    ScriptingStringPtr result = call.InvokeString(&thrown);
    if (thrown != nullptr)
    {
        PrintfConsole("Failed to extract mirrak stacktrace from Log message\n");
        return;
    }
    core::string raw = StringToCoreString(result);
    if (raw.empty())
        return;
    if ((mode & kLogModeNoFileAndLineSuffix) == 0)
        raw = Format("%s\n[%s line %d]", raw.c_str(), file != nullptr ? file->c_str() : "", line != nullptr ? *line : 0);
    *fullStackTrace = raw;
    // Reads the raw text, suffix included. If processing fails, the full trace is kept and the
    // short one stays empty.
    PostprocessStacktrace(raw.c_str(), *stackTrace);
}

// On a missing helper or a thrown exception out is left untouched, so callers pass in a string
// that is already empty. No depth scope is opened here, as both callers in this code hold one.
void Scripting::PostprocessStacktrace(const char* trace, core::string& out)
{
    ScriptingMethodPtr postprocess = GetCoreScriptingClasses().postprocessStacktrace;
    if (postprocess == nullptr)
        return;
    ScriptingMethodCall call(postprocess);
    call.AddString(trace);
    call.AddBoolean(true);
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingStringPtr result = call.InvokeString(&thrown);
    if (thrown != nullptr)
    {
        PrintfConsole("Failed to postprocess stacktrace\n");
        return;
    }
    out = StringToCoreString(result);
}
